/*
 * Converts between the checker's places (lines ended by LF, from 1, byte columns) and LSP
 * positions (lines ended by LF, CR LF or lone CR, from 0, columns in UTF-8 or UTF-16 code units).
 * LineIndex records both sets of line starts in one pass over the text. Each conversion finds a
 * line by binary search, then walks its characters counting units. The index holds no text, so
 * callers must pass the text it was built from.
 */
#include "check/lsp/positions.h"

#include <algorithm>

#include "check/reports/columns.h"

namespace lsp {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kReturn = '\r';

// The bytes and code units of the character at text[i]; a byte of no valid
// UTF-8 character (which JSON text cannot hold) counts as one unit.
struct Character {
  std::size_t bytes;
  std::size_t units;
};

// In UTF-16 a 4-byte character is a surrogate pair, so it takes two units. U+1F600, for example,
// is 4 bytes and 4 units in UTF-8 but 2 in UTF-16.
Character CharacterAt(std::string_view text, std::size_t i, Encoding encoding) {
  const std::size_t length = Utf8Length(text, i);
  if (length == 0) return {1, 1};
  if (encoding == Encoding::kUtf8) return {length, length};
  return {length, length == 4 ? 2u : 1u};
}

// The index of the line in starts that holds offset.
std::size_t LineHolding(const std::vector<std::size_t>& starts, std::size_t offset) {
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<std::size_t>(after - starts.begin()) - 1;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) {
  m_lineFeedStarts.push_back(0);
  m_clientStarts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kLineFeed) {
      m_lineFeedStarts.push_back(i + 1);
      m_clientStarts.push_back(i + 1);
    } else if (text[i] == kReturn && (i + 1 == text.size() || text[i + 1] != kLineFeed)) {
      m_clientStarts.push_back(i + 1);
    }
  }
}

std::string_view LineIndex::CheckerLine(std::string_view text, std::size_t line) const {
  if (line == 0 || line > m_lineFeedStarts.size()) return {};
  const std::size_t start = m_lineFeedStarts[line - 1];
  // The last line runs to the text's end; the others stop before their line feed.
  std::size_t end = line < m_lineFeedStarts.size() ? m_lineFeedStarts[line] - 1 : text.size();
  if (start > text.size()) return {};
  end = std::min(end, text.size());
  return text.substr(start, end - start);
}

std::size_t LineIndex::OffsetOf(std::string_view text, std::size_t line, std::size_t column) const {
  if (line == 0) return 0;
  if (line > m_lineFeedStarts.size()) return text.size();
  const std::string_view content = CheckerLine(text, line);
  // The column is kept within the line, so it never reaches the next line.
  return m_lineFeedStarts[line - 1] + std::min(column, content.size());
}

Position LineIndex::PositionOf(std::string_view text, std::size_t offset, Encoding encoding,
                               bool end) const {
  offset = std::min(offset, text.size());
  // The line feed of a CR LF belongs to the break the CR begins.
  if (offset > 0 && offset < text.size() && text[offset] == kLineFeed &&
      text[offset - 1] == kReturn) {
    --offset;
  }
  const std::size_t line = LineHolding(m_clientStarts, offset);
  std::size_t units = 0;
  for (std::size_t i = m_clientStarts[line]; i < offset;) {
    const Character c = CharacterAt(text, i, encoding);
    // An offset inside a character counts as its start, or in end mode as the position after it.
    if (i + c.bytes > offset) {
      if (end) units += c.units;
      break;
    }
    units += c.units;
    i += c.bytes;
  }
  return {line, units};
}

std::size_t LineIndex::OffsetAt(std::string_view text, Position position, Encoding encoding) const {
  if (position.line >= m_clientStarts.size()) return text.size();
  const std::size_t start = m_clientStarts[position.line];
  std::size_t end =
      position.line + 1 < m_clientStarts.size() ? m_clientStarts[position.line + 1] : text.size();
  // The line break is stripped, so a character past the line's end lands before CR LF, not inside
  // it.
  if (end > start && text[end - 1] == kLineFeed) --end;
  if (end > start && text[end - 1] == kReturn) --end;
  std::size_t i = start;
  for (std::size_t units = 0; i < end;) {
    const Character c = CharacterAt(text, i, encoding);
    // A position inside a surrogate pair resolves to the pair's first byte.
    if (units + c.units > position.character) break;
    units += c.units;
    i += c.bytes;
  }
  return i;
}

CheckerPlace LineIndex::PlaceOf(std::size_t offset) const {
  const std::size_t line = LineHolding(m_lineFeedStarts, offset);
  return {line + 1, offset - m_lineFeedStarts[line]};
}

}  // namespace lsp
