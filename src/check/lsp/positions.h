// Places in a document as the checker counts them (lines ended by LF, from
// 1, and byte columns) and as an LSP client counts them (lines ended by LF,
// CR LF or CR, from 0, and characters in UTF-8 or UTF-16 code units).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lsp {

/// The unit of a Position's character, as agreed at initialisation.
enum class Encoding { kUtf16, kUtf8 };

struct Position {
  std::size_t line;       // from 0
  std::size_t character;  // code units from the line's start
};

/// A place as the checker names it.
struct CheckerPlace {
  std::size_t line;    // from 1
  std::size_t column;  // bytes, from 0
};

/// The line starts of one text. It keeps no reference to the text: each
/// call is given the text it was built from.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  /// The byte offset of the checker's line (from 1; 0 for the file as a
  /// whole, its start) and byte column, kept within that line.
  std::size_t OffsetOf(std::string_view text, std::size_t line, std::size_t column) const;

  /// The client's position of the byte at offset; inside a character, of
  /// its start, or for an end (exclusive) of the character after it.
  Position PositionOf(std::string_view text, std::size_t offset, Encoding encoding,
                      bool end = false) const;

  /// The byte offset of a client's position, kept within its line.
  std::size_t OffsetAt(std::string_view text, Position position, Encoding encoding) const;

  /// The checker's line and column of the byte at offset.
  CheckerPlace PlaceOf(std::size_t offset) const;

  /// The checker's line (from 1) without its line feed; empty past the end.
  std::string_view CheckerLine(std::string_view text, std::size_t line) const;

 private:
  std::vector<std::size_t> m_lineFeedStarts;  // the checker's lines
  std::vector<std::size_t> m_clientStarts;    // the client's lines
};

}  // namespace lsp
