// The checker's command line, GNU style.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check/findings/diagnostic.h"

struct CheckOptions {
  std::optional<unsigned> codePage;  // none: the system's
  bool quiet = false;
  bool list = false;
  bool warningsFail = false;
  bool fix = false;            // --fix: apply the fixes to each file, then report what is left
  std::set<Finding> excluded;  // warning kinds turned off by -e
  enum class Format { kGcc, kJson, kSarif, kDiff, kDot } format = Format::kGcc;
  std::string stdinName = "-";  // standard input's name in messages
  bool source = true;           // the source line and caret under a finding
  bool verbose = false;         // every finding, none only counted
  enum class Color { kAuto, kAlways, kNever } color = Color::kAuto;
  std::optional<std::size_t> maxErrors;  // none: the checker's default
  bool help = false;
  bool version = false;
  bool listIds = false;                 // --list-ids: every ID, its severity and help
  std::optional<Finding> explain;       // --explain ID: what the finding means
  bool lsp = false;                     // --lsp: serve editors on the standard streams
  std::vector<std::string> expand;      // --expand: names whose recipients are shown
  std::vector<std::string> required;    // --require: aliases that must be defined
  std::optional<std::string> accounts;  // --accounts: a passwd(5) file, "-" the system's
  std::vector<const char*> files;
};

/// Reads argv[1..argc); on bad usage returns none and sets *problem to say why.
std::optional<CheckOptions> ParseCheckOptions(int argc, const char* const* argv,
                                              std::string* problem);
