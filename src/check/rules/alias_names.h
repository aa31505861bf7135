// The names a file defines, as far as the converter would write them: a name
// defined again, or one that differs from another only in case, which every
// mail system folds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "check/findings/diagnostic.h"

class AliasNames {
 public:
  /// Takes the name of the alias defined on lines line to lastLine, whose
  /// normalised text is definition; the warning it gives, if any, pointing
  /// to the definition it repeats (only counted unless worded).
  std::optional<Diagnostic> Add(std::string_view name, std::size_t line, std::size_t lastLine,
                                std::string_view definition, bool worded = true);

  /// True when name, or one that differs from it only in case, was taken.
  bool Taken(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>>
      m_firstLines;  // line, hash of the normalised text
  std::unordered_map<std::string, std::pair<std::string, std::size_t>>
      m_folded;  // first spelling, line
};
