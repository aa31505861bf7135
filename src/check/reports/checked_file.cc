/*
 * Helpers the machine-readable reports share: bytes that are not valid UTF-8 are escaped, a
 * finding's end is worked out from its length or its fix, and its advice is joined into one line.
 */
#include "check/reports/checked_file.h"

#include "check/findings/quoted.h"
#include "check/reports/columns.h"
#include "check/reports/text_report.h"

std::string Utf8Text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    // A byte that starts no valid character, such as a lone 0xE9, becomes "\x" and its hex digits,
    // and the scan moves on by one byte.
    if (length == 0) {
      out += "\\x" + HexDigits(static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::size_t EndByte(const Diagnostic& d) {
  // A finding with neither a length nor a fix length spans one byte, so one at byte 4 ends at byte
  // 5.
  const std::size_t length = d.length != 0                 ? d.length
                             : d.fix && d.fix->length != 0 ? d.fix->length
                                                           : 1;
  return d.column + length;
}

std::size_t EndColumn(const Diagnostic& d) { return EndByte(d) + 1; }

std::string MessageText(const Diagnostic& d) {
  std::string text = d.headline;
  for (const std::string& piece : d.advice) text += "; " + piece;
  return text;
}
