// The text-mode rules of the input, applied the same on every platform: a
// carriage return before a line feed is dropped (also across blocks), a lone
// carriage return stays, and the first 0x1A ends the input.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "oldformat/format_bytes.h"
#include "oldformat/normaliser.h"

/// Bytes read from the old file at a time.
constexpr std::size_t kReadBlockSize = 64 * 1024;

template <class Normaliser>
class BasicTextModeInput {
 public:
  explicit BasicTextModeInput(Normaliser& out) : m_out(out) {}

  /// Passes the next block of raw file bytes on. False when the normaliser
  /// overflows.
  bool Feed(std::string_view raw);

  /// True once a 0x1A has ended the input; later blocks are ignored.
  bool Ended() const { return m_ended; }

  /// Ends the input: a carriage return held back from the last block is
  /// passed on, then the normaliser finishes.
  bool Finish();

 private:
  static constexpr std::string_view kLoneCarriageReturn{&oldformat::kCarriageReturn, 1};

  static std::size_t CarriageReturnToDrop(std::string_view raw, std::size_t start);

  Normaliser& m_out;
  bool m_pendingCarriageReturn = false;
  bool m_ended = false;
};

using TextModeInput = BasicTextModeInput<TextNormaliser>;

template <class Normaliser>
bool BasicTextModeInput<Normaliser>::Feed(std::string_view raw) {
  if (m_ended) return true;
  if (const void* eof = std::memchr(raw.data(), oldformat::kEndOfFile, raw.size())) {
    raw = raw.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - raw.data()));
    m_ended = true;
  }
  if (m_pendingCarriageReturn) {
    if (raw.empty() && !m_ended) return true;
    m_pendingCarriageReturn = false;
    if ((raw.empty() || raw.front() != oldformat::kLineFeed) && !m_out.Feed(kLoneCarriageReturn)) {
      return false;
    }
  }
  std::size_t start = 0;
  while (true) {
    // Runs of dropped lines pass in one go, CR LF ends and all; the rest
    // goes through the rules piece by piece, up to each CR LF.
    start += m_out.SkipDroppedRun(raw.substr(start));
    const std::size_t i = CarriageReturnToDrop(raw, start);
    if (i == std::string_view::npos) return m_out.Feed(raw.substr(start));
    if (!m_out.Feed(raw.substr(start, i - start))) return false;
    if (i + 1 == raw.size()) {
      // Whether this one is dropped depends on the next block.
      if (m_ended) return m_out.Feed(kLoneCarriageReturn);
      m_pendingCarriageReturn = true;
      return true;
    }
    start = i + 1;
  }
}

// The first carriage return from start on that comes before a line feed or
// ends raw; npos when there is none.
template <class Normaliser>
std::size_t BasicTextModeInput<Normaliser>::CarriageReturnToDrop(std::string_view raw,
                                                                 std::size_t start) {
  for (std::size_t i = raw.find(oldformat::kCarriageReturn, start); i != std::string_view::npos;
       i = raw.find(oldformat::kCarriageReturn, i + 1)) {
    if (i + 1 == raw.size() || raw[i + 1] == oldformat::kLineFeed) return i;
  }
  return std::string_view::npos;
}

template <class Normaliser>
bool BasicTextModeInput<Normaliser>::Finish() {
  if (m_pendingCarriageReturn) {
    m_pendingCarriageReturn = false;
    if (!m_out.Feed(kLoneCarriageReturn)) return false;
  }
  return m_out.Finish();
}
