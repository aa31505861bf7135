// One finding of the checker, on a line of the old file.
#pragma once

#include <cstddef>
#include <string>

struct Diagnostic {
  enum class Kind { kError, kWarning };

  std::size_t line;  // from 1; 0 for the file as a whole
  Kind kind;
  std::string text;
  // Blanks dropped inside a token: beside a definition error on the same
  // line, only a distraction from it.
  bool aboutDroppedBlanks = false;
};
