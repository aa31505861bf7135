// Bytes of the old file inside a message: in single quotes, as compilers
// quote, with control bytes shown as \xNN so that they cannot act on a
// terminal; a byte on its own as 0xNN.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The two hexadecimal digits of b, upper case.
inline std::string HexDigits(unsigned char b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 15]};
}

/// b as 0xNN.
inline std::string Hex(unsigned char b) { return "0x" + HexDigits(b); }

/// text in single quotes, whole.
inline std::string QuotedWhole(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\t') || b == 0x7F) {
      quoted += "\\x" + HexDigits(b);
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

/// Quoted text longer than this is shortened in the middle, so that a
/// message stays one readable line.
constexpr std::size_t kLongestQuote = 60;

/// text in single quotes; when longer than kLongestQuote bytes, its start
/// and end with "..." between (no UTF-8 character is cut).
inline std::string Quoted(std::string_view text) {
  if (text.size() <= kLongestQuote) return QuotedWhole(text);
  constexpr std::size_t kPart = (kLongestQuote - 3) / 2;
  const auto continuation = [&](std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  std::size_t headEnd = kPart;
  while (headEnd > 0 && continuation(headEnd)) --headEnd;
  std::size_t tailStart = text.size() - kPart;
  while (tailStart < text.size() && continuation(tailStart)) ++tailStart;
  std::string head = QuotedWhole(text.substr(0, headEnd));
  std::string tail = QuotedWhole(text.substr(tailStart));
  head.pop_back();
  return head + "..." + tail.substr(1);
}
