/*
 * Gives the POSIX answers to the report's terminal and stream questions; reading input and writing
 * output as bytes need no setting here.
 */
#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/reports/terminal.h"

bool ColorsWanted(std::FILE* out) {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return isatty(fileno(out)) == 1;
}

std::FILE* BinaryStandardInput() { return stdin; }

void WriteBytesAsTheyAre(std::FILE*) {}

// With SIGPIPE ignored, a write to a closed pipe fails with EPIPE instead of ending the process.
void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

bool LocaleIsUtf8() {
  // Matched as the C library names it: UTF-8, utf8, ...
  std::string name;
  for (const char* c = nl_langinfo(CODESET); *c != '\0'; ++c) {
    // Dashes and underscores are dropped and letters are upper-cased, so utf-8 and UTF_8 both
    // become UTF8.
    if (*c != '-' && *c != '_')
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  return name == "UTF8";
}
