// What the reading recorder saw that rules judge: every surprise of the
// normaliser's rules, with the line and columns it stands on. The recorder
// makes no finding; the rules in check/rules/ make them of this.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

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

/// What the recorder saw since it was last taken.
struct ReadingRecord {
  std::vector<Seen> seen;         // in the order they were read
  std::vector<TokenSeen> tokens;  // in the order of their lines
};
