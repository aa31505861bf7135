// What a file held, by its length and a 64-bit hash: enough to tell later
// whether it still holds those bytes without keeping them, whatever their
// size. It tells an edit from no edit, not a forgery from the real bytes;
// whoever may forge the file may as well write it.
#pragma once

#include <cstdint>
#include <string_view>

/// The length and hash (the journal's FNV-1a) of some bytes.
struct ContentDigest {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const ContentDigest&) const = default;
};

/// Takes bytes in pieces, in order, and gives the digest of them all.
class ContentDigester {
 public:
  void Add(std::string_view bytes);
  /// The digest of every byte added so far; more may be added afterwards.
  ContentDigest Digest() const { return m_digest; }

 private:
  ContentDigest m_digest = Start();
  static ContentDigest Start();
};

/// What a file holds, compared with the bytes expected of it.
enum class Holding {
  kExpected,
  kOther,
  kUnreadable,  // a read failed: which, nobody knows
};

/// The digest of bytes given at once.
ContentDigest DigestOf(std::string_view bytes);
