/*
 * Turns a byte offset on a line into the column a reader counts. ColumnOf walks the line one
 * character at a time and sums the columns each character takes. Each public function gives it its
 * own step rule: one for display columns with tabs and UTF-8, one for UTF-16 units under UTF-8 or
 * a two-byte code page. Utf8Length decides where a character starts and ends for both rules.
 */
#include "check/reports/columns.h"

namespace {

constexpr std::size_t kTabWidth = 8;
constexpr char kTab = '\t';

// One character of a line: its bytes and the columns it takes.
struct Step {
  std::size_t bytes;
  std::size_t columns;
};

// Counts the columns before byteColumn, a character at a time; a character
// that holds byteColumn is passed only for an end (exclusive).
template <typename StepAt>
std::size_t ColumnOf(std::string_view line, std::size_t byteColumn, StepAt stepAt,
                     bool end = false) {
  std::size_t i = 0;
  std::size_t columns = 0;
  while (i < byteColumn && i < line.size()) {
    const Step step = stepAt(i, columns);
    // A character that straddles byteColumn adds its columns only for an end, so a start inside it
    // gets the character's column and an end gets the column after it.
    if (i + step.bytes > byteColumn) {
      if (end) columns += step.columns;
      break;
    }
    i += step.bytes;
    columns += step.columns;
  }
  // Past the line's end, each missing byte counts one column: byteColumn 10 on the 6-byte line
  // "abcdef" sums 6, adds 4, and returns 11.
  if (i >= line.size() && byteColumn > i) columns += byteColumn - i;
  return columns + 1;
}

}  // namespace

std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return 1;
  std::size_t length = 0;
  unsigned min = 0;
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
  // The lead byte keeps its payload bits: 0x7F >> length leaves 5 bits for length 2, 4 for length
  // 3 and 3 for length 4.
  unsigned code = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  // Overlong forms below min are refused, as are values past U+10FFFF and surrogates; E0 80 80,
  // for example, decodes to 0, which is below 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::size_t DisplayColumn(std::string_view line, std::size_t byteColumn, bool utf8) {
  return ColumnOf(line, byteColumn, [&](std::size_t i, std::size_t columns) -> Step {
    // A tab after 3 columns takes 8 - 3 = 5, reaching column 8.
    if (line[i] == kTab) return {1, kTabWidth - columns % kTabWidth};
    const std::size_t length = utf8 ? Utf8Length(line, i) : 1;
    return {length == 0 ? 1 : length, 1};
  });
}

std::size_t Utf16Column(std::string_view line, std::size_t byteColumn, const LeadByteSet& leads,
                        bool end) {
  const bool twoByte = !leads.IsEmpty();
  return ColumnOf(
      line, byteColumn,
      [&](std::size_t i, std::size_t) -> Step {
        // Every character of the five two-byte code pages lies below U+10000.
        if (twoByte) return {leads.Contains(line[i]) && i + 1 < line.size() ? 2u : 1u, 1};
        const std::size_t length = Utf8Length(line, i);
        if (length == 0) return {1, 1};
        // A four-byte character lies above U+FFFF and takes a surrogate pair, which is two units.
        return {length, length == 4 ? 2u : 1u};
      },
      end);
}
