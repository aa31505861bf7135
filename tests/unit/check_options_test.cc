/*
 * Tests the aliascheck command-line parser by feeding it argument lists and comparing one summary
 * string per outcome. Outcome prints each option that differs from its default and then the files,
 * or returns the usage problem when parsing fails. The single table test covers each way an option
 * takes its value, missing or bad values, the options that need no file, and the clash between
 * --fix and -f diff.
 */
#include "check/command_line/check_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "check/findings/finding_ids.h"

namespace {

// What the options that take a value were set to, and the files; or the
// usage problem.
std::string Outcome(const std::vector<std::string>& args) {
  // argv[0] is the program name, as main would pass it; the c_str pointers stay valid because args
  // outlives the call.
  std::vector<const char*> argv = {"aliascheck"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::string problem;
  // A failed parse gives an empty result and leaves its reason in problem, which is returned as
  // the outcome.
  const std::optional<CheckOptions> options =
      ParseCheckOptions(static_cast<int>(argv.size()), argv.data(), &problem);
  if (!options) return problem;
  std::ostringstream shown;
  if (options->quiet) shown << "quiet; ";
  for (const Finding finding : options->excluded) shown << "exclude " << IdOf(finding) << "; ";
  // Indexed by the Format value, so this order must follow the enumeration; gcc, the default, is
  // never printed.
  constexpr const char* kFormats[] = {"gcc", "json", "sarif", "diff"};
  if (options->format != CheckOptions::Format::kGcc) {
    shown << "format " << kFormats[static_cast<int>(options->format)] << "; ";
  }
  // Only values set away from their defaults are shown, so an option left alone leaves no trace;
  // '-' is the stdin name when none is given.
  if (options->codePage) shown << "code page " << *options->codePage << "; ";
  if (options->maxErrors) shown << "max errors " << *options->maxErrors << "; ";
  if (options->stdinName != "-") shown << "stdin name " << options->stdinName << "; ";
  // fix, listIds, explain and lsp are separate flags, so one case can show several of them, as
  // --lsp together with -c and -e.
  if (options->fix) shown << "fix; ";
  if (options->listIds) shown << "list IDs; ";
  if (options->explain) shown << "explain " << IdOf(*options->explain) << "; ";
  if (options->lsp) shown << "lsp; ";
  shown << "files:";
  for (const char* file : options->files) shown << ' ' << file;
  return shown.str();
}

struct ValueCase {
  std::vector<std::string> args;
  std::string outcome;
};

// Every way of giving an option its value: joined to a short letter (also
// after others in one word), as the next argument, after '=', or left out.
TEST(CheckOptions, ValuesInEveryForm) {
  // The cases show that -e takes a comma list, that a short option can take its value after other
  // letters (-qe), that a value is taken even when it looks like an option (--stdin-name -q), and
  // that '--' ends the options so -fjson becomes a file. An empty value after '=' reaches the
  // value check, whereas a missing value at the end reports that the option needs one. --list-ids,
  // --explain and --lsp need no file, while --fix without one fails.
  const std::vector<ValueCase> cases = {
      {{"-esplit-member", "a"}, "exclude split-member; files: a"},
      {{"-e", "split-member,self-member", "a"},
       "exclude split-member; exclude self-member; files: a"},
      {{"-qe", "second-colon", "a"}, "quiet; exclude second-colon; files: a"},
      {{"--exclude=second-colon", "a"}, "exclude second-colon; files: a"},
      {{"--exclude", "second-colon", "a"}, "exclude second-colon; files: a"},
      {{"-e"}, "option '-e' needs IDs"},
      {{"a", "-qe"}, "option '-e' needs IDs"},
      {{"a", "--exclude"}, "option '--exclude' needs IDs"},
      {{"--exclude=", "a"}, "unknown ID '' (the manual page lists them)"},
      {{"-e", "missing-colon", "a"},
       "'missing-colon' is an error, which fails the conversion: it cannot be turned off"},
      {{"-fjson", "a"}, "format json; files: a"},
      {{"-qfsarif", "a"}, "quiet; format sarif; files: a"},
      {{"-f", "diff", "a"}, "format diff; files: a"},
      {{"--format=json", "a"}, "format json; files: a"},
      {{"--format", "sarif", "a"}, "format sarif; files: a"},
      {{"a", "-f"}, "option '-f' needs a format"},
      {{"a", "--format"}, "option '--format' needs a format"},
      {{"--format=", "a"}, "unknown format '' (use gcc, json, sarif or diff)"},
      {{"-f", "-q", "a"}, "unknown format '-q' (use gcc, json, sarif or diff)"},
      {{"-c932", "a"}, "code page 932; files: a"},
      {{"-qc", "0", "a"}, "quiet; code page 0; files: a"},
      {{"--code-page=949", "a"}, "code page 949; files: a"},
      {{"--code-page", "1361", "a"}, "code page 1361; files: a"},
      {{"a", "-c"}, "option '-c' needs a code page"},
      {{"a", "--code-page"}, "option '--code-page' needs a code page"},
      {{"-c", "850", "a"}, "unknown code page '850' (use 0, 932, 936, 949, 950 or 1361)"},
      {{"--max-errors=3", "a"}, "max errors 3; files: a"},
      {{"--max-errors", "0", "a"}, "max errors 0; files: a"},
      {{"a", "--max-errors"}, "option '--max-errors' needs a count"},
      {{"--max-errors=", "a"}, "'--max-errors' needs a count of errors, not ''"},
      {{"--stdin-name=x.old", "-"}, "stdin name x.old; files: -"},
      {{"--stdin-name", "-q", "-"}, "stdin name -q; files: -"},
      {{"-", "--stdin-name"}, "option '--stdin-name' needs a name"},
      {{"--formats=json", "a"}, "unknown option '--formats=json'"},
      {{"--", "-fjson"}, "files: -fjson"},
      // The list of findings needs no file, and takes none.
      {{"--list-ids"}, "list IDs; files:"},
      {{"--list-ids", "a"}, "list IDs; files: a"},
      {{"--list-id"}, "unknown option '--list-id'"},
      {{"--explain", "ctrl-z"}, "explain ctrl-z; files:"},
      {{"--explain=code-page"}, "explain code-page; files:"},
      {{"--explain", "missing-colon", "a"}, "explain missing-colon; files: a"},
      {{"--explain"}, "option '--explain' needs an ID"},
      // The language server reads its documents from the editor.
      {{"--lsp"}, "lsp; files:"},
      {{"--lsp", "-c932", "-e", "blanks-dropped"},
       "exclude blanks-dropped; code page 932; lsp; files:"},
      {{"--lsp=x"}, "unknown option '--lsp=x'"},
      {{"--explain="}, "unknown ID '' (aliascheck --list-ids lists them)"},
      {{"--explain", "disabel"}, "unknown ID 'disabel' (aliascheck --list-ids lists them)"},
      {{"--explain", "Ctrl-Z"}, "unknown ID 'Ctrl-Z' (aliascheck --list-ids lists them)"},
      {{"--explainctrl-z"}, "unknown option '--explainctrl-z'"},
      // --fix writes what -f diff shows: both at once is a mistake, in any order.
      {{"--fix", "a"}, "fix; files: a"},
      {{"--fix", "-"}, "fix; files: -"},
      {{"--fix", "-fjson", "a"}, "format json; fix; files: a"},
      {{"--fix", "-f", "diff", "a"},
       "'--fix' applies the fixes that '-f diff' shows; give one of them"},
      {{"-fdiff", "a", "--fix"},
       "'--fix' applies the fixes that '-f diff' shows; give one of them"},
      {{"--fix"}, "no old alias file given"},
      {{"--fixes", "a"}, "unknown option '--fixes'"},
  };
  // The arguments are joined only to name the failing case in the message.
  for (const ValueCase& c : cases) {
    std::string args;
    for (const std::string& arg : c.args) args += arg + ' ';
    EXPECT_EQ(Outcome(c.args), c.outcome) << args;
  }
}

}  // namespace
