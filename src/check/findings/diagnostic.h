// One finding of the checker, on a line of the old file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// An edit of one line that a finding proposes: the bytes [column,
/// column + length) of the line (from 0) replaced by text.
struct Fix {
  std::size_t column;
  std::size_t length;
  std::string text;
};

/// The kinds of finding, one for each row of findings.def: each has an ID
/// of its own and a severity (finding_ids.h), and a fix must remove its own
/// finding.
enum class Finding {
  kOther,  // a note that ends the check, which has no ID
#define FINDING(name, ...) name,
#include "check/findings/findings.def"
};

/// Another place a finding points to, such as the first definition of a
/// name defined again.
struct RelatedPlace {
  std::size_t line;    // from 1
  std::size_t column;  // from 0
  std::string text;
};

struct Diagnostic {
  enum class Kind { kError, kWarning, kNote };

  std::size_t line;  // from 1; 0 for the file as a whole
  Kind kind;
  std::string headline;  // what was found, without the ID
  Finding finding = Finding::kOther;
  std::size_t column = 0;                 // of what it names on the line, from 0
  std::optional<Fix> fix = std::nullopt;  // set only when it was checked to work
  std::size_t length = 0;                 // bytes of what it names, 0 when unknown
  std::vector<RelatedPlace> related = {};
  std::string source = {};               // the line as kept for quoting, when told
  std::vector<std::string> advice = {};  // what to do, a line each; the fix not repeated
};
