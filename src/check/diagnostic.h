// One finding of the checker, on a line of the old file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

/// An edit of one line that a finding proposes: the bytes [column,
/// column + length) of the line (from 0) replaced by text.
struct Fix {
  std::size_t column;
  std::size_t length;
  std::string text;
};

/// The kinds of finding, for telling one from another (a fix must remove
/// its own finding).
enum class Finding {
  kOther,
  kDroppedBlanks,
  kCommentAfterToken,
  kCutMember,
  kUnclosedQuote,
  kSecondColon,
  kIndentedLine,
  kSwallowedLine,
};

struct Diagnostic {
  enum class Kind { kError, kWarning, kNote };

  std::size_t line;  // from 1; 0 for the file as a whole
  Kind kind;
  std::string text;
  Finding finding = Finding::kOther;
  std::size_t column = 0;                 // of what it names on the line, from 0
  std::optional<Fix> fix = std::nullopt;  // set only when it was checked to work
};
