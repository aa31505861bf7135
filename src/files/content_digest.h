// What a file held, by its length and SHA-256: enough to tell later whether
// it still holds those bytes without keeping them, whatever their size.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

/// The length and SHA-256 of some bytes.
struct ContentDigest {
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> sha256{};
  bool operator==(const ContentDigest&) const = default;
};

/// Takes bytes in pieces, in order, and gives the digest of them all.
class ContentDigester {
 public:
  ContentDigester();
  void Add(std::string_view bytes);
  /// The digest of every byte added so far; more may be added afterwards.
  ContentDigest Digest() const;

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<std::uint8_t, 64> m_block{};
  std::uint64_t m_size = 0;
};

/// What a file holds, compared with the bytes expected of it.
enum class Holding {
  kExpected,
  kOther,
  kUnreadable,  // a read failed: which, nobody knows
};

/// The digest of bytes given at once.
ContentDigest DigestOf(std::string_view bytes);
