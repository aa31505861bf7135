/*
 * Parses the checker's arguments, GNU style, into CheckOptions. Plain flags are matched in one
 * if-chain. Options that take a value are described in kValueOptions, each with a setter that
 * validates and stores the value, and are found by long name through LongValueOption or by letter
 * through ShortValueOption. The setValue lambda takes the value joined to the option or from the
 * next argument. After the loop, rules across options are applied: a file is required unless a
 * mode that exits is asked for, --fix cannot be combined with -f diff, --expand needs gcc or json,
 * and -f diff refuses standard input.
 */
#include "check/command_line/check_options.h"

#include <string_view>

#include "check/findings/finding_ids.h"

namespace {

// 0 stands for no code page; the others are the two-byte code pages the -c option accepts.
constexpr unsigned kCodePages[] = {0, 932, 936, 949, 950, 1361};

// Matches the exact decimal text, so "0932" or " 932" is refused.
std::optional<unsigned> CodePage(std::string_view text) {
  for (const unsigned codePage : kCodePages) {
    if (text == std::to_string(codePage)) return codePage;
  }
  return std::nullopt;
}

// A count of errors: digits only, 0 for no limit.
std::optional<std::size_t> Count(std::string_view text) {
  // At most 9 digits, so the value is below 10^9 and fits a 32-bit unsigned long; with digits
  // only, stoul cannot throw.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoul(std::string(text)));
}

// Each sets the option that takes a value; false, with *problem set, on a bad
// value.
using SetOption = bool (*)(std::string_view value, CheckOptions* options, std::string* problem);

// Stops at the first bad ID with false, and the whole parse then fails. Repeated IDs and repeated
// -e options just add to the set.
bool SetExcluded(std::string_view ids, CheckOptions* options, std::string* problem) {
  while (true) {
    const std::size_t comma = ids.find(',');
    const std::string_view id = ids.substr(0, comma);
    const std::optional<Finding> finding = FindingOfId(id);
    if (!finding) {
      *problem = "unknown ID '" + std::string(id) + "' (the manual page lists them)";
      return false;
    }
    // Only warnings can be excluded; naming an error is a usage error rather than being ignored.
    if (SeverityOf(*finding) == Diagnostic::Kind::kError) {
      *problem = std::string(1, '\'');
      *problem += id;
      *problem += "' is an error, which fails the conversion: it cannot be turned off";
      return false;
    }
    options->excluded.insert(*finding);
    if (comma == std::string_view::npos) return true;
    // Drops the ID and its comma, so "a,b" continues with "b".
    ids.remove_prefix(comma + 1);
  }
}

// "dot" is accepted as well, setting Format::kDot.
bool SetFormat(std::string_view value, CheckOptions* options, std::string* problem) {
  if (value == "gcc") {
    options->format = CheckOptions::Format::kGcc;
  } else if (value == "json") {
    options->format = CheckOptions::Format::kJson;
  } else if (value == "sarif") {
    options->format = CheckOptions::Format::kSarif;
  } else if (value == "diff") {
    options->format = CheckOptions::Format::kDiff;
  } else if (value == "dot") {
    options->format = CheckOptions::Format::kDot;
  } else {
    *problem = "unknown format '" + std::string(value) + "' (use gcc, json, sarif or diff)";
    return false;
  }
  return true;
}

// A bad value leaves codePage empty, and that emptiness is also what is returned as failure.
bool SetCodePage(std::string_view value, CheckOptions* options, std::string* problem) {
  options->codePage = CodePage(value);
  if (!options->codePage) {
    *problem = "unknown code page '" + std::string(value) + "' (use 0, 932, 936, 949, 950 or 1361)";
  }
  return options->codePage.has_value();
}

// A valid 0 is stored as a count of 0 and passed on to the checker.
bool SetMaxErrors(std::string_view value, CheckOptions* options, std::string* problem) {
  options->maxErrors = Count(value);
  if (!options->maxErrors) {
    *problem = "'--max-errors' needs a count of errors, not '" + std::string(value) + "'";
  }
  return options->maxErrors.has_value();
}

// On success explain is set, which later makes RunAliasCheck print the explanation and exit.
bool SetExplained(std::string_view value, CheckOptions* options, std::string* problem) {
  options->explain = FindingOfId(value);
  if (!options->explain) {
    *problem = "unknown ID '" + std::string(value) + "' (aliascheck --list-ids lists them)";
  }
  return options->explain.has_value();
}

// Names given as NAME[,NAME]..., none of them empty.
bool SetNames(std::string_view value, std::vector<std::string>* names, std::string_view option,
              std::string* problem) {
  // Empty pieces fail, as in "", "a,,b" or "a,". Names are appended, so repeated --expand or
  // --require options add up.
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view name = value.substr(0, comma);
    if (name.empty()) {
      *problem = std::string(1, '\'');
      *problem += option;
      *problem += "' needs names given as NAME[,NAME]...";
      return false;
    }
    names->emplace_back(name);
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

bool SetExpanded(std::string_view value, CheckOptions* options, std::string* problem) {
  return SetNames(value, &options->expand, "--expand", problem);
}

bool SetRequired(std::string_view value, CheckOptions* options, std::string* problem) {
  return SetNames(value, &options->required, "--require", problem);
}

// "-" is stored as it is; RunAliasCheck takes it to mean the system's accounts.
bool SetAccounts(std::string_view value, CheckOptions* options, std::string* problem) {
  if (value.empty()) {
    *problem = "'--accounts' needs a passwd file, or '-' for the system's accounts";
    return false;
  }
  options->accounts = std::string(value);
  return true;
}

// Any value is taken, including an empty one.
bool SetStdinName(std::string_view value, CheckOptions* options, std::string*) {
  options->stdinName = std::string(value);
  return true;
}

// An option that takes a value: joined to it (-fjson, --format=json) or as
// the next argument (-f json, --format json).
struct ValueOption {
  // A single letter for the short form, or '\0' when the option has none.
  char letter;             // '\0': long form only
  std::string_view name;   // the long form
  std::string_view needs;  // what the value is, for the message when it is missing
  // Called with the value; on false it has already set the problem text.
  SetOption set;
};

// LongValueOption takes the first entry whose name begins the argument, and ShortValueOption the
// first with the same letter.
constexpr ValueOption kValueOptions[] = {
    {'e', "--exclude", "IDs", SetExcluded},
    {'f', "--format", "a format", SetFormat},
    {'c', "--code-page", "a code page", SetCodePage},
    {'\0', "--max-errors", "a count", SetMaxErrors},
    {'\0', "--stdin-name", "a name", SetStdinName},
    {'\0', "--explain", "an ID", SetExplained},
    {'x', "--expand", "names", SetExpanded},
    {'\0', "--require", "names", SetRequired},
    {'\0', "--accounts", "a file", SetAccounts},
};

// The option that takes a value written as arg, a long option alone or with
// '=' and its value, which goes to *joined.
const ValueOption* LongValueOption(std::string_view arg, std::optional<std::string_view>* joined) {
  // Example: "--format=json" returns the --format entry with joined set to "json". "--formats"
  // matches the prefix, but its rest is neither empty nor starts with '=', so the search continues
  // and finds nothing.
  for (const ValueOption& option : kValueOptions) {
    if (arg.substr(0, option.name.size()) != option.name) continue;
    const std::string_view rest = arg.substr(option.name.size());
    if (rest.empty()) return &option;
    if (rest[0] == '=') {
      *joined = rest.substr(1);
      return &option;
    }
  }
  return nullptr;
}

// Flag letters q, l, v and h are handled before this lookup, so it sees only letters that take a
// value or are unknown.
const ValueOption* ShortValueOption(char letter) {
  for (const ValueOption& option : kValueOptions) {
    if (option.letter == letter) return &option;
  }
  return nullptr;
}

}  // namespace

std::optional<CheckOptions> ParseCheckOptions(int argc, const char* const* argv,
                                              std::string* problem) {
  CheckOptions options;
  // Shared with setValue, which moves it onto a value taken from the next argument, so the main
  // loop's ++i then steps past that value.
  int i = 1;
  // Gives option its value: joined, else the next argument. written is the
  // option as the user wrote it, for the message when the value is missing.
  auto setValue = [&](const ValueOption& option, std::string_view written,
                      std::optional<std::string_view> joined) {
    if (!joined) {
      // No argument follows, as in "aliascheck -f", so the value is missing.
      if (i + 1 == argc) {
        *problem = "option '" + std::string(written) + "' needs " + std::string(option.needs);
        return false;
      }
      // Example: for "-f json", i moves to "json", and the loop's ++i then moves past it.
      joined = argv[++i];
    }
    return option.set(*joined, &options, problem);
  };
  bool optionsEnded = false;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<std::string_view> joined;
    // A lone "-" (standard input) and every argument after "--" are files, even if they begin with
    // '-'.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(argv[i]);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (const ValueOption* option = LongValueOption(arg, &joined)) {
      // Named by its long form in the missing-value message, even when given some other way.
      if (!setValue(*option, option->name, joined)) return std::nullopt;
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
    } else if (arg == "--fix") {
      options.fix = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--list-ids") {
      options.listIds = true;
    } else if (arg == "--lsp") {
      options.lsp = true;
    } else if (arg[1] == '-') {
      *problem = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    } else {
      // Short options, several in one word as GNU tools allow: -ql, -c932.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        // Flag letters continue to the next letter of the word, so "-qlv" sets three flags.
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
        }
        // A letter that takes a value ends the word. Example: in "-qc932", q sets quiet and c
        // takes "932"; in "-qc", c takes the next argument.
        const ValueOption* option = ShortValueOption(arg[k]);
        if (!option) {
          *problem = std::string("unknown option '-") + arg[k] + "'";
          return std::nullopt;
        }
        // The rest of the word, if any, is its value.
        if (k + 1 < arg.size()) joined = arg.substr(k + 1);
        if (!setValue(*option, std::string{'-', arg[k]}, joined)) return std::nullopt;
        break;
      }
    }
  }
  // A file is required unless a mode that needs none is asked for.
  if (options.files.empty() && !options.help && !options.version && !options.listIds &&
      !options.explain && !options.lsp) {
    *problem = "no old alias file given";
    return std::nullopt;
  }
  if (options.fix && options.format == CheckOptions::Format::kDiff && !options.help &&
      !options.version) {
    *problem = "'--fix' applies the fixes that '-f diff' shows; give one of them";
    return std::nullopt;
  }
  if (!options.expand.empty() && options.format != CheckOptions::Format::kGcc &&
      options.format != CheckOptions::Format::kJson) {
    *problem = "'--expand' writes its recipients as gcc or json only";
    return std::nullopt;
  }
  // A diff shows the lines its fixes change, read again from the file.
  if (options.format == CheckOptions::Format::kDiff && !options.help && !options.version) {
    // Any "-" among the files makes -f diff a usage error.
    for (const char* file : options.files) {
      if (std::string_view(file) == "-") {
        *problem =
            "'-f diff' cannot read standard input again for the lines it changes; name a file";
        return std::nullopt;
      }
    }
  }
  // Returned only after every rule above has passed.
  return options;
}
