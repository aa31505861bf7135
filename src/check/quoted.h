// Bytes of the old file inside a message: in single quotes, as compilers
// quote, with control bytes shown as \xNN so that they cannot act on a
// terminal; a byte on its own as 0xNN.
#pragma once

#include <string>
#include <string_view>

/// The two hexadecimal digits of b, upper case.
inline std::string HexDigits(unsigned char b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 15]};
}

/// b as 0xNN.
inline std::string Hex(unsigned char b) { return "0x" + HexDigits(b); }

inline std::string Quoted(std::string_view text) {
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
