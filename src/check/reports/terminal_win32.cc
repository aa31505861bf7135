#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "check/reports/terminal.h"

// A Windows console takes SGR sequences only once asked to: colours are
// left to --color=always there.
bool ColorsWanted(std::FILE* out) {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  (void)out;
  return false;
}

std::FILE* BinaryStandardInput() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

void WriteBytesAsTheyAre(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

// Windows has no SIGPIPE: a write to a closed pipe fails already.
void IgnoreBrokenPipe() {}

// The process's ANSI code page is UTF-8 only where a manifest or the system
// setting makes it so.
bool LocaleIsUtf8() { return GetACP() == CP_UTF8; }
