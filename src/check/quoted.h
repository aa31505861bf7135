// Text of the old file inside a message: in single quotes, as compilers
// quote, with control bytes shown as \xNN so that they cannot act on a
// terminal.
#pragma once

#include <string>
#include <string_view>

inline std::string Quoted(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string quoted = "'";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\t') || b == 0x7F) {
      quoted += "\\x";
      quoted += kDigits[b >> 4];
      quoted += kDigits[b & 15];
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}
