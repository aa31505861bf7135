/*
 * Helpers for the machine-readable reports. Utf8Text keeps well-formed UTF-8 sequences and writes
 * any other byte as \x followed by its hex digits. EndColumn works out the exclusive end column of
 * a diagnostic's span.
 */
#include "check/checked_file.h"

#include "check/quoted.h"

namespace {

// The length of the UTF-8 character at text[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return 1;
  std::size_t length = 0;
  unsigned min = 0;
  // Lead bytes 0xC0 and 0xC1 are left out because they could start only overlong two-byte forms.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  // 0x7F >> length keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, and 0x07 for
  // 4.
  unsigned code = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  // Rejects overlong forms (for example, E0 80 80 decodes to 0, below 0x800), values above
  // U+10FFFF, and the surrogates.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Utf8Text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      // Only the one bad byte is escaped; the next byte is tried afresh as the start of a
      // character.
      out += "\\x" + HexDigits(static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::size_t EndColumn(const Diagnostic& d) {
  // The span's length is the diagnostic's own length, else its fix's length, else 1.
  const std::size_t length = d.length != 0                 ? d.length
                             : d.fix && d.fix->length != 0 ? d.fix->length
                                                           : 1;
  // Example: column 5 with length 3 gives 9; a length of 0 and no fix gives 7.
  return d.column + length + 1;
}
