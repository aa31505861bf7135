/*
 * POSIX versions of the colour check and of the standard input stream.
 */
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "check/terminal.h"

bool ColorsWanted(std::FILE* out) {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  const char* term = std::getenv("TERM");
  // A terminal that calls itself dumb gets no colours.
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return isatty(fileno(out)) == 1;
}

std::FILE* BinaryStandardInput() { return stdin; }
