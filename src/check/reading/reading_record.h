// What the reading recorder saw that rules judge: every surprise of the
// normaliser's rules, with the line and columns it stands on, handed over
// one definition at a time. The recorder makes no finding; the rules in
// check/rules/ make them of this.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "table/definition.h"

/// The first zero byte outside a comment on a line.
struct ZeroByteSeen {
  std::size_t line;    // from 1
  std::size_t column;  // from 0
};

/// A carriage return not followed by a line feed, which stays in a token.
struct CarriageReturnSeen {
  std::size_t line;
  std::size_t column;  // the first in the token
  std::string token;
};

/// A line that a comma or colon at the end of the line before read into
/// the definition above, seen once the line shows its own colon.
struct JoinSeen {
  std::size_t line;            // the line read in
  std::size_t definitionLine;  // where the definition it joins begins
  std::string name;            // that definition's first token
  std::size_t byLine;          // the line that ends in the comma or colon
  char by;                     // ',' or ':'
};

/// A token whose bytes as written differ from what it converts as, to be
/// judged once its whole line is kept.
struct TokenSeen {
  enum class Kind {
    kCommentSign,       // a '#' right after it starts a comment
    kDroppedBlanks,     // blanks between two of its bytes are dropped
    kEscapedDelimiter,  // a backslash before ',' or ':' that still separates
  } kind;
  std::string token;  // as stored (an escaped delimiter's with the delimiter)
  std::size_t line;
  std::size_t start;  // its first column
  std::size_t end;    // its last column, the number sign's or the delimiter's
};

/// What can be judged as soon as it is seen.
using Seen = std::variant<ZeroByteSeen, CarriageReturnSeen, JoinSeen>;

/// What the recorder saw on some lines.
struct ReadingRecord {
  std::vector<Seen> seen;         // in the order they were read
  std::vector<TokenSeen> tokens;  // in the order of their lines
};

/// A lead byte that ends a definition's text with no second byte.
struct LoneLeadSeen {
  std::size_t line;    // where it stands in the old file
  std::size_t column;  // from 0, in that line
  std::size_t at;      // in the definition's text
};

/// One definition as the converter reads it, with everything the reader saw
/// on its lines: what the rules of a definition judge. A check that stopped
/// leaves lines no definition was parsed of: their record has no verdict,
/// text or tokens, and only the lines it has kept.
struct DefinitionRecord {
  std::optional<Definition> verdict;  // whether the converter takes it; none: not parsed
  std::string_view text;              // normalised, without its line feed
  const CStringArray& tokens;         // as the converter splits the text
  std::string_view name;              // an alias's name as the text holds it; else empty
  std::size_t firstLine;
  std::size_t lastLine;
  bool comparable;                      // within what the converter holds: its name can be compared
  std::vector<std::string_view> lines;  // its source lines as kept (none kept: empty)
  bool linesWhole;                      // no line of it is kept only in part
  ReadingRecord read;                   // what the reader saw on its lines
  std::optional<LoneLeadSeen> loneLead;
};

/// The record of lines no definition was parsed of, with what the reader saw
/// on them; no line kept yet.
inline DefinitionRecord UnparsedRecord(ReadingRecord read) {
  static const CStringArray kNoTokens;
  return {std::nullopt, {}, kNoTokens, {}, 0, 0, false, {}, false, std::move(read), std::nullopt};
}
