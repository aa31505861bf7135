#include "check/check_run.h"

#include <string>
#include <string_view>

#include "check/check_options.h"
#include "check/file_check.h"

#ifndef ALIASCHECK_VERSION
#define ALIASCHECK_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "aliascheck";

constexpr std::string_view kHelp =
    "Usage: aliascheck [OPTION]... OLD...\n"
    "Check old alias files the way aliasconv reads them: report every error that\n"
    "makes the conversion fail and every warning about what it would change\n"
    "silently, as FILE:LINE: error|warning: TEXT, then a summary of each file.\n"
    "\n"
    "  -c, --code-page N  read two-byte characters of code page N (0 for none,\n"
    "                     932, 936, 949, 950, 1361) instead of the locale's\n"
    "  -l, --list         list each alias as FILE:LINE: NAME: MEMBER, ...\n"
    "  -q, --quiet        show errors and summaries only\n"
    "      --werror       fail on warnings as well\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every file would convert, 1 otherwise, 2 for bad usage.\n";

void Write(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

// Writes what the options ask for about one file; true when it passes.
bool Report(std::FILE* out, const char* path, const FileCheck& check, const CheckOptions& options) {
  const std::string file = path;
  for (const Diagnostic& d : check.diagnostics) {
    const bool error = d.kind == Diagnostic::Kind::kError;
    // Under --werror a warning fails the file: it is shown as an error is.
    if (!error && options.quiet && !options.warningsFail) continue;
    std::string line = file;
    if (d.line != 0) line += ':' + std::to_string(d.line);
    line += error ? ": error: " : ": warning: ";
    line += d.text;
    line += '\n';
    Write(out, line);
  }
  const bool passes = check.errors == 0 && !(options.warningsFail && check.warnings > 0);
  if (options.list && check.errors == 0) {
    for (const CheckedAlias& alias : check.aliases) {
      std::string line = file + ':' + std::to_string(alias.line) + ": " + alias.name + ": ";
      for (std::size_t m = 0; m < alias.members.size(); ++m) {
        if (m > 0) line += ", ";
        line += alias.members[m];
      }
      line += '\n';
      Write(out, line);
    }
  }
  if (passes) {
    Write(out, file + ": " + Counted(check.aliasCount, "alias", "aliases") + ", " +
                   Counted(check.memberCount, "member", "members") + ", " +
                   std::to_string(check.textBytes) + " of 31999 bytes\n");
  } else {
    Write(out, file + ": " + Counted(check.errors, "error", "errors") + ", " +
                   Counted(check.warnings, "warning", "warnings") + '\n');
  }
  return passes;
}

}  // namespace

int RunAliasCheck(int argc, const char* const* argv, const LeadByteSet& systemLeads,
                  std::FILE* out, std::FILE* err) {
  std::string problem;
  const std::optional<CheckOptions> options = ParseCheckOptions(argc, argv, &problem);
  if (!options) {
    Write(err, std::string(kProgram) + ": " + problem + "\nTry 'aliascheck --help' for more information.\n");
    return 2;
  }
  if (options->help) {
    Write(out, kHelp);
    return 0;
  }
  if (options->version) {
    Write(out, std::string(kProgram) + ' ' + ALIASCHECK_VERSION + '\n');
    return 0;
  }
  const LeadByteSet leads = options->codePage ? CodePageLeadBytes(*options->codePage) : systemLeads;
  CheckSettings settings;
  settings.keepAliases = options->list;
  settings.warningTexts = !options->quiet || options->warningsFail;
  bool allPass = true;
  for (const char* path : options->files) {
    if (!Report(out, path, CheckOldFile(path, leads, settings), *options)) allPass = false;
  }
  return allPass ? 0 : 1;
}
