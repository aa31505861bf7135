/*
 * Turns the check command's arguments into CheckOptions in one pass from left to right: long
 * options with the value after '=' or in the next word, bundled short options, "--" to end
 * options, and every other word taken as a file. Each value goes through a small validator that
 * sets *problem and returns false, and the first failure returns nullopt at once. A later option
 * of the same kind overwrites an earlier one, except the exclusions, which add to the set.
 */
#include "check/check_options.h"

#include <string_view>

#include "check/finding_ids.h"

namespace {

// Code pages are compared as decimal text, so "0932" or "932 " is rejected.
constexpr unsigned kCodePages[] = {0, 932, 936, 949, 950, 1361};

std::optional<unsigned> CodePage(std::string_view text) {
  for (const unsigned codePage : kCodePages) {
    if (text == std::to_string(codePage)) return codePage;
  }
  return std::nullopt;
}

// A count of errors: digits only, 0 for no limit.
std::optional<std::size_t> Count(std::string_view text) {
  // Nine digits at most keep the value under one billion, within any unsigned long, so stoul
  // cannot throw here.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoul(std::string(text)));
}

}  // namespace

std::optional<CheckOptions> ParseCheckOptions(int argc, const char* const* argv,
                                              std::string* problem) {
  CheckOptions options;
  auto setCodePage = [&](std::string_view value) {
    options.codePage = CodePage(value);
    if (!options.codePage) {
      *problem =
          "unknown code page '" + std::string(value) + "' (use 0, 932, 936, 949, 950 or 1361)";
    }
    return options.codePage.has_value();
  };
  auto setMaxErrors = [&](std::string_view value) {
    options.maxErrors = Count(value);
    if (!options.maxErrors)
      *problem = "'--max-errors' needs a count of errors, not '" + std::string(value) + "'";
    return options.maxErrors.has_value();
  };
  // Splits a comma list and checks each ID in turn; IDs before a failing one stay in
  // options.excluded, but the whole parse then fails. An empty piece, as from a trailing comma, is
  // looked up like any other ID.
  auto exclude = [&](std::string_view ids) {
    while (true) {
      const std::size_t comma = ids.find(',');
      const std::string_view id = ids.substr(0, comma);
      const std::optional<Finding> finding = FindingOfId(id);
      if (!finding) {
        *problem = "unknown ID '" + std::string(id) + "' (the manual page lists them)";
        return false;
      }
      // Errors always fail the conversion, so only findings that are not errors can be excluded.
      if (IsErrorKind(*finding)) {
        *problem = std::string(1, '\'');
        *problem += id;
        *problem += "' is an error, which fails the conversion: it cannot be turned off";
        return false;
      }
      options.excluded.insert(*finding);
      if (comma == std::string_view::npos) return true;
      ids.remove_prefix(comma + 1);
    }
  };
  auto setFormat = [&](std::string_view value) {
    if (value == "gcc") {
      options.format = CheckOptions::Format::kGcc;
    } else if (value == "json") {
      options.format = CheckOptions::Format::kJson;
    } else if (value == "sarif") {
      options.format = CheckOptions::Format::kSarif;
    } else if (value == "diff") {
      options.format = CheckOptions::Format::kDiff;
    } else {
      *problem = "unknown format '" + std::string(value) + "' (use gcc, json, sarif or diff)";
      return false;
    }
    return true;
  };
  // After "--" every word is a file, even one that begins with '-'.
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" is shorter than two bytes, so it is taken as a file.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(argv[i]);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--exclude") {
      if (i + 1 == argc) {
        *problem = "option '--exclude' needs IDs";
        return std::nullopt;
      }
      if (!exclude(argv[++i])) return std::nullopt;
    } else if (arg.substr(0, 10) == "--exclude=") {
      if (!exclude(arg.substr(10))) return std::nullopt;
    } else if (arg == "--format") {
      if (i + 1 == argc) {
        *problem = "option '--format' needs a format";
        return std::nullopt;
      }
      if (!setFormat(argv[++i])) return std::nullopt;
    } else if (arg.substr(0, 9) == "--format=") {
      if (!setFormat(arg.substr(9))) return std::nullopt;
    } else if (arg.substr(0, 13) == "--stdin-name=") {
      // "--stdin-name=" with nothing after it sets an empty name.
      options.stdinName = std::string(arg.substr(13));
    } else if (arg == "--stdin-name") {
      if (i + 1 == argc) {
        *problem = "option '--stdin-name' needs a name";
        return std::nullopt;
      }
      options.stdinName = argv[++i];
    } else if (arg == "--no-source") {
      options.source = false;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--color" || arg == "--color=always") {
      options.color = CheckOptions::Color::kAlways;
    } else if (arg == "--color=never") {
      options.color = CheckOptions::Color::kNever;
    } else if (arg == "--color=auto") {
      options.color = CheckOptions::Color::kAuto;
    } else if (arg.substr(0, 8) == "--color=") {
      *problem = "'--color' takes auto, always or never, not '" + std::string(arg.substr(8)) + "'";
      return std::nullopt;
    } else if (arg == "--werror") {
      options.warningsFail = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--code-page") {
      if (i + 1 == argc) {
        *problem = "option '--code-page' needs a code page";
        return std::nullopt;
      }
      if (!setCodePage(argv[++i])) return std::nullopt;
    } else if (arg.substr(0, 12) == "--code-page=") {
      if (!setCodePage(arg.substr(12))) return std::nullopt;
    } else if (arg == "--max-errors") {
      if (i + 1 == argc) {
        *problem = "option '--max-errors' needs a count";
        return std::nullopt;
      }
      if (!setMaxErrors(argv[++i])) return std::nullopt;
    } else if (arg.substr(0, 13) == "--max-errors=") {
      if (!setMaxErrors(arg.substr(13))) return std::nullopt;
    } else if (arg[1] == '-') {
      *problem = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    } else {
      // Short options, several in one word as GNU tools allow: -ql, -c932.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        switch (arg[k]) {
          case 'q':
            options.quiet = true;
            continue;
          case 'l':
            options.list = true;
            continue;
          case 'v':
            options.verbose = true;
            continue;
          case 'h':
            options.help = true;
            continue;
          case 'e':
            // A letter that takes a value uses the rest of the word, or else the next word:
            // "-c932" and "-c 932" are the same, and "-qe X" sets quiet and excludes X.
            if (k + 1 < arg.size()) {
              if (!exclude(arg.substr(k + 1))) return std::nullopt;
            } else if (i + 1 < argc) {
              if (!exclude(argv[++i])) return std::nullopt;
            } else {
              *problem = "option '-e' needs IDs";
              return std::nullopt;
            }
            // Setting k to the word's length ends the scan, so letters after the value are not
            // read as options.
            k = arg.size();
            continue;
          case 'f':
            if (k + 1 < arg.size()) {
              if (!setFormat(arg.substr(k + 1))) return std::nullopt;
            } else if (i + 1 < argc) {
              if (!setFormat(argv[++i])) return std::nullopt;
            } else {
              *problem = "option '-f' needs a format";
              return std::nullopt;
            }
            k = arg.size();
            continue;
          case 'c':
            if (k + 1 < arg.size()) {
              if (!setCodePage(arg.substr(k + 1))) return std::nullopt;
            } else if (i + 1 < argc) {
              if (!setCodePage(argv[++i])) return std::nullopt;
            } else {
              *problem = "option '-c' needs a code page";
              return std::nullopt;
            }
            k = arg.size();
            continue;
          default:
            *problem = std::string("unknown option '-") + arg[k] + "'";
            return std::nullopt;
        }
      }
    }
  }
  // Help or version needs no file; any other run needs at least one.
  if (options.files.empty() && !options.help && !options.version) {
    *problem = "no old alias file given";
    return std::nullopt;
  }
  return options;
}
