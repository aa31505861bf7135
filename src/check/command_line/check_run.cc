#include "check/command_line/check_run.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/accounts/accounts.h"
#include "check/command_line/check_options.h"
#include "check/engine/file_check.h"
#include "check/engine/file_reading.h"
#include "check/findings/explain.h"
#include "check/fixes/file_fixing.h"
#include "check/lsp/server.h"
#include "check/reports/diff_sink.h"
#include "check/reports/dot_sink.h"
#include "check/reports/expand_sink.h"
#include "check/reports/json_sink.h"
#include "check/reports/sarif_sink.h"
#include "check/reports/terminal.h"
#include "check/reports/text_sink.h"
#include "files/new_file.h"

#ifndef ALIASCHECK_VERSION
#define ALIASCHECK_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "aliascheck";

constexpr std::string_view kHelp =
    "Usage: aliascheck [OPTION]... OLD...\n"
    "With OLD '-', read standard input.\n"
    "Check old alias files the way aliasconv reads them: report every error that\n"
    "makes the conversion fail and every warning about what it would change\n"
    "silently, as FILE:LINE:COL: error|warning: TEXT [ID], then a summary of each\n"
    "file.\n"
    "\n"
    "  -c, --code-page N  read two-byte characters of code page N (0 for none,\n"
    "                     932, 936, 949, 950, 1361) instead of the locale's\n"
    "  -l, --list         list each alias as FILE:LINE: NAME: MEMBER, ...\n"
    "  -q, --quiet        show errors and summaries only\n"
    "  -v, --verbose      show every finding (else after 10 of one ID in a file\n"
    "                     the rest are counted)\n"
    "  -f, --format FMT   write the findings as FMT: gcc (the default above),\n"
    "                     json, sarif (SARIF 2.1.0) or diff (a patch of the fixes)\n"
    "                     dot writes the forwarding graph for Graphviz instead\n"
    "      --stdin-name NAME  call standard input NAME in messages\n"
    "      --no-source    leave out the source line and caret under a finding\n"
    "      --color[=WHEN] colour the findings: auto (a terminal and no NO_COLOR,\n"
    "                     the default), always or never\n"
    "      --max-errors N stop checking a file after N errors (0 for no limit,\n"
    "                     100 unless given)\n"
    "  -e, --exclude IDS  turn off the warnings of IDS, given as ID[,ID]...; a\n"
    "                     comment line '# aliascheck: disable=IDS' does so for\n"
    "                     the next definition, 'disable-file=IDS' for the file\n"
    "      --werror       fail on warnings as well (those left on)\n"
    "  -x, --expand NAMES show where mail for each of NAMES (NAME[,NAME]...) ends\n"
    "                     up, following the file's aliases, instead of findings\n"
    "      --require NAMES  warn of each of NAMES that is no alias; 'standard' is\n"
    "                     postmaster, abuse and root (reaching someone else)\n"
    "      --accounts FILE  warn of a member that is neither an alias nor an\n"
    "                     account of FILE (passwd format; '-': the system's)\n"
    "      --fix          apply every fix (those '-f diff' shows) to each OLD and\n"
    "                     write it back, then report what is left; with OLD '-',\n"
    "                     write the fixed text to standard output and the report\n"
    "                     to standard error\n"
    "      --list-ids     list every ID with its severity and help, and exit\n"
    "      --explain ID   explain the finding ID, with an example, and exit\n"
    "      --lsp          serve editors as a language server (LSP) on standard\n"
    "                     input and output\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every file would convert, 1 otherwise, 2 for bad usage\n"
    "or a report that could not be written.\n"
    "\n"
    "Every ID is explained in the manual page: man aliascheck\n";

// As GNU tools end their --version.
constexpr const char* kCopyright =
    "Copyright (c) 2026 The aliasconv authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

void Write(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

// "-" is standard input, and its name in messages --stdin-name's.
bool IsStandardInput(const char* path) { return std::string_view(path) == "-"; }

std::string NameOf(const char* path, const CheckOptions& options) {
  return IsStandardInput(path) ? options.stdinName : std::string(path);
}

FileCheck Check(const char* path, const LeadByteSet& leads, const CheckSettings& settings) {
  return IsStandardInput(path) ? CheckOldStream(BinaryStandardInput(), leads, settings)
                               : CheckOldFile(path, leads, settings);
}

// How a file is checked, under the settings given.
using Checker = std::function<FileCheck(const CheckSettings&)>;

// Checks one file, handing each finding to sink as soon as it is final;
// true when the file passes. path is where it can be read again.
bool ReportFile(const std::string& name, const std::string& path, const Checker& check,
                const CheckOptions& options, const std::set<std::string>* accounts,
                ReportSink& sink) {
  sink.BeginFile(name, path);
  CheckSettings settings;
  const bool text = options.format == CheckOptions::Format::kGcc;
  settings.keepAliases = text && options.list;
  // Under --werror a warning fails the file: it is shown as an error is.
  settings.warningTexts = !text || !options.quiet || options.warningsFail;
  if (options.maxErrors) settings.maxErrors = *options.maxErrors;
  settings.excluded = options.excluded;
  settings.keepGraph = !options.expand.empty() || options.format == CheckOptions::Format::kDot;
  settings.required = options.required;
  settings.accounts = accounts;
  settings.tell = [&](const Diagnostic& d) { sink.Add(d); };
  const FileCheck checked = check(settings);
  // Only a file that cannot be read keeps its finding.
  for (const Diagnostic& d : checked.diagnostics) sink.Add(d);
  const bool passes = checked.errors == 0 && !(options.warningsFail && checked.warnings > 0);
  sink.EndFile(checked, passes);
  return passes;
}

bool CheckFile(const char* path, const LeadByteSet& leads, const CheckOptions& options,
               const std::set<std::string>* accounts, ReportSink& sink) {
  return ReportFile(
      NameOf(path, options), IsStandardInput(path) ? std::string() : path,
      [&](const CheckSettings& settings) { return Check(path, leads, settings); }, options,
      accounts, sink);
}

// The check whose fixes --fix applies: that of '-f diff', every warning told.
CheckSettings FixingSettings(const CheckOptions& options) {
  CheckSettings settings;
  if (options.maxErrors) settings.maxErrors = *options.maxErrors;
  settings.excluded = options.excluded;
  return settings;
}

// Finishes what an interrupted --fix left of the file at path before it is
// read, as aliasconv does with its new file; false when it could not.
bool RecoverFirst(const char* path, std::FILE* err) {
  const Recovery recovery = RecoverNewFile(path);
  Write(err, RecoveryMessage(kProgram, path, recovery));
  return recovery.result == RecoveryResult::kNothing ||
         recovery.result == RecoveryResult::kRestored;
}

// Says on err what went wrong in fixing the file at path, if anything; true
// when nothing did.
bool SayFixResult(const char* path, FixResult result, const std::string& note, std::FILE* err) {
  // Each line of what the writer had to say beyond its result, as ours.
  std::string told;
  for (std::size_t start = 0; start < note.size();) {
    std::size_t end = note.find('\n', start);
    if (end == std::string::npos) end = note.size();
    if (end > start) told += std::string(kProgram) + ": " + note.substr(start, end - start) + '\n';
    start = end + 1;
  }
  std::string problem;
  switch (result) {
    case FixResult::kNothingToFix:
    case FixResult::kFixed:
      Write(err, told);
      return true;
    case FixResult::kCantRead:
      problem = "can't read it, so not fixed";
      break;
    case FixResult::kNotRegular:
      problem = "not a regular file, so not fixed";
      break;
    case FixResult::kChanged:
      problem = "changed while it was checked, so not fixed";
      break;
    case FixResult::kCantOpen:
      problem = "can't open it to write the fixes; it is unchanged";
      break;
    case FixResult::kCantWrite:
      // Unchanged unless the note says what was left.
      problem = told.empty() ? "can't write the fixes; it is unchanged" : "can't write the fixes";
      break;
    case FixResult::kCantLock:
      problem = "can't lock it to write the fixes; it is unchanged";
      break;
    case FixResult::kNotFlushed:
      problem = "fixed, but can't flush its folder";
      break;
  }
  Write(err, std::string(kProgram) + ": " + path + ": " + problem + '\n' +
                 (result == FixResult::kCantWrite ? told : std::string()));
  return false;
}

// --fix on one file: applies its fixes (the fixed text of standard input
// goes to fixedOut), then reports what is left to sink; true when nothing
// failed and what is left passes.
bool FixFile(const char* path, const LeadByteSet& leads, const CheckOptions& options,
             const std::set<std::string>* accounts, ReportSink& sink, std::FILE* fixedOut,
             std::FILE* err) {
  if (IsStandardInput(path)) {
    std::string fixed;
    if (!FixOldStream(BinaryStandardInput(), leads, FixingSettings(options), &fixed)) {
      const int error = errno;
      Write(err,
            std::string(kProgram) + ": can't read standard input: " + std::strerror(error) + '\n');
      return false;
    }
    Write(fixedOut, fixed);
    return ReportFile(
        NameOf(path, options), std::string(),
        [&](const CheckSettings& settings) { return CheckOldBytes(fixed, leads, settings); },
        options, accounts, sink);
  }
  if (!RecoverFirst(path, err)) return false;
  std::string note;
  const FixResult fixed = FixOldFile(path, leads, FixingSettings(options), &note);
  const bool written = SayFixResult(path, fixed, note, err);
  return CheckFile(path, leads, options, accounts, sink) && written;
}

std::unique_ptr<ReportSink> SinkFor(const CheckOptions& options, const LeadByteSet& leads,
                                    bool color, std::FILE* out) {
  ReportOutput write = [out](std::string_view text) { Write(out, text); };
  if (!options.expand.empty()) {
    return std::make_unique<ExpandSink>(std::move(write), options.expand,
                                        options.format == CheckOptions::Format::kJson);
  }
  switch (options.format) {
    case CheckOptions::Format::kDot:
      return std::make_unique<DotSink>(std::move(write));
    case CheckOptions::Format::kJson:
      return std::make_unique<JsonSink>(std::move(write), leads);
    case CheckOptions::Format::kSarif:
      return std::make_unique<SarifSink>(std::move(write), leads, ALIASCHECK_VERSION);
    case CheckOptions::Format::kDiff:
      return std::make_unique<DiffSink>(std::move(write));
    case CheckOptions::Format::kGcc:
      break;
  }
  return std::make_unique<TextSink>(
      std::move(write), TextReportOptions{options.source, color, options.verbose, LocaleIsUtf8()},
      options.list);
}

// The report must reach its reader: a failed write is a failure of the run.
bool WriteFailed(std::FILE* out, std::FILE* err) {
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return false;
  const int error = errno;
  Write(err, std::string(kProgram) + ": can't write the report: " + std::strerror(error) + '\n');
  return true;
}

}  // namespace

int RunAliasCheck(int argc, const char* const* argv, const LeadByteSet& systemLeads, std::FILE* out,
                  std::FILE* err) {
  std::string problem;
  const std::optional<CheckOptions> options = ParseCheckOptions(argc, argv, &problem);
  if (!options) {
    Write(err, std::string(kProgram) + ": " + problem +
                   "\nTry 'aliascheck --help' for more information.\n");
    return 2;
  }
  if (options->help) {
    Write(out, kHelp);
    return WriteFailed(out, err) ? 2 : 0;
  }
  if (options->version) {
    Write(out, std::string(kProgram) + ' ' + ALIASCHECK_VERSION + '\n' + kCopyright);
    return WriteFailed(out, err) ? 2 : 0;
  }
  if (options->listIds || options->explain) {
    Write(out, options->listIds ? IdList() : Explanation(*options->explain));
    return WriteFailed(out, err) ? 2 : 0;
  }
  std::optional<std::set<std::string>> accounts;
  if (options->accounts) {
    accounts = *options->accounts == "-" ? SystemAccounts(&problem)
                                         : ReadAccounts(*options->accounts, &problem);
    if (!accounts) {
      Write(err, std::string(kProgram) + ": " + problem + '\n');
      return 2;
    }
  }
  if (options->lsp) {
    // The protocol's frames are bytes: no CR LF translation either way.
    BinaryStandardInput();
    WriteBytesAsTheyAre(stdout);
    IgnoreBrokenPipe();
    // -c and -e hold until the editor sets its own.
    lsp::Settings settings;
    settings.codePage = options->codePage.value_or(0);
    settings.excluded = options->excluded;
    return lsp::Serve(std::cin, std::cout, settings);
  }
  const std::set<std::string>* accountsKnown = accounts ? &*accounts : nullptr;
  const LeadByteSet leads = options->codePage ? CodePageLeadBytes(*options->codePage) : systemLeads;
  // With the fixed text of standard input on out, the report goes to err.
  bool fixesStandardInput = false;
  for (const char* path : options->files) {
    if (options->fix && IsStandardInput(path)) fixesStandardInput = true;
  }
  std::FILE* report = fixesStandardInput ? err : out;
  if (fixesStandardInput) WriteBytesAsTheyAre(out);
  const bool color = options->format == CheckOptions::Format::kGcc &&
                     (options->color == CheckOptions::Color::kAlways ||
                      (options->color == CheckOptions::Color::kAuto && ColorsWanted(report)));
  const std::unique_ptr<ReportSink> sink = SinkFor(*options, leads, color, report);
  bool allPass = true;
  for (const char* path : options->files) {
    const bool passes = options->fix
                            ? FixFile(path, leads, *options, accountsKnown, *sink, out, err)
                            : CheckFile(path, leads, *options, accountsKnown, *sink);
    if (!passes) allPass = false;
    if (WriteFailed(out, err) || WriteFailed(report, err)) return 2;
  }
  sink->EndRun();
  if (WriteFailed(out, err) || WriteFailed(report, err)) return 2;
  return allPass ? 0 : 1;
}
