// The checker's command line, GNU style.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct CheckOptions {
  std::optional<unsigned> codePage;  // none: the system's
  bool quiet = false;
  bool list = false;
  bool warningsFail = false;
  std::optional<std::size_t> maxErrors;  // none: the checker's default
  bool help = false;
  bool version = false;
  std::vector<const char*> files;
};

/// Reads argv[1..argc); on bad usage returns none and sets *problem to say why.
std::optional<CheckOptions> ParseCheckOptions(int argc, const char* const* argv,
                                              std::string* problem);
