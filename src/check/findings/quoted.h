// Bytes of the old file inside a message: in single quotes, as compilers
// quote, with control bytes shown as \xNN so that they cannot act on a
// terminal; a byte on its own as 0xNN.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

/// What a headline quotes before its first ": " is shortened past this,
/// so that the first line of a finding fits a wide terminal with a file
/// name of some 30 bytes; the caret line and the fix still show it whole.
constexpr std::size_t kHeadlineQuote = 20;

/// The same for each of two quotes in a headline's first clause.
constexpr std::size_t kHeadlinePairQuote = 14;

/// Where the characters of text begin, and its end: UTF-8 characters when
/// text is UTF-8, else a byte from 0x81 up and the byte after it as one
/// pair, as the two-byte code pages write them. Either way no cut at one of
/// these splits a character or a pair.
inline std::vector<std::size_t> CharacterStarts(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const auto utf8Length = [&](std::size_t at) -> std::size_t {
    const unsigned char b = byte(at);
    const std::size_t length = b < 0x80                ? 1
                               : b >= 0xC2 && b < 0xE0 ? 2
                               : b >= 0xE0 && b < 0xF0 ? 3
                               : b >= 0xF0 && b < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(at + k) & 0xC0) != 0x80) return 0;
    }
    return length;
  };
  bool utf8 = true;
  for (std::size_t at = 0; at < text.size() && utf8;) {
    const std::size_t length = utf8Length(at);
    utf8 = length != 0;
    at += length;
  }
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    at += utf8 ? utf8Length(at) : byte(at) >= 0x81 && at + 1 < text.size() ? 2 : 1;
  }
  starts.push_back(text.size());
  return starts;
}

/// text in single quotes; when longer than longest bytes, its start and
/// end with "..." between, cut between characters (CharacterStarts).
inline std::string Quoted(std::string_view text, std::size_t longest = kLongestQuote) {
  if (text.size() <= longest) return QuotedWhole(text);
  const std::size_t part = longest > 3 ? (longest - 3) / 2 : 0;
  const std::vector<std::size_t> starts = CharacterStarts(text);
  std::size_t headEnd = 0;
  std::size_t tailStart = text.size();
  for (const std::size_t at : starts) {
    if (at <= part) headEnd = at;
    if (at >= text.size() - part && at < tailStart) tailStart = at;
  }
  std::string head = QuotedWhole(text.substr(0, headEnd));
  std::string tail = QuotedWhole(text.substr(tailStart));
  head.pop_back();
  return head + "..." + tail.substr(1);
}

/// text in single quotes as a headline names it before its first ": ".
inline std::string Named(std::string_view text) { return Quoted(text, kHeadlineQuote); }

/// Each of two names in a headline's first clause, in single quotes.
inline std::string NamedOfTwo(std::string_view text) { return Quoted(text, kHeadlinePairQuote); }
