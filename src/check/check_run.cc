/*
 * Runs the checker from its command line. It parses the options, answers help, version, the ID
 * list or an explanation at once, and otherwise checks each named alias file. In the default gcc
 * format, CheckAndReport checks and reports each file in turn. It feeds findings to a TextReport,
 * lists the aliases if asked and ends with a summary line, while Totals gathers counts for a
 * closing total line. Other formats go through ReportForMachines, which either collects every
 * file's check and then writes one JSON or SARIF document, or writes each file's fix diff as it
 * goes. WriteFailed flushes the output after each step, so a failed write turns the exit status
 * into 2.
 */
#include "check/check_run.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_options.h"
#include "check/checked_file.h"
#include "check/diff_report.h"
#include "check/explain.h"
#include "check/file_check.h"
#include "check/json_report.h"
#include "check/summary_line.h"
#include "check/terminal.h"
#include "check/text_report.h"

#ifndef ALIASCHECK_VERSION
// Used when the build defines no version; it appears in --version and in the SARIF report.
#define ALIASCHECK_VERSION "unknown"
#endif

namespace {

// Starts every message written to err, as in "aliascheck: unknown option '-z'".
constexpr const char* kProgram = "aliascheck";

// Written unchanged by --help. Its exit statuses match what RunAliasCheck returns: 2 for a parse
// failure or a failed write, otherwise 0 or 1.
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
    "      --list-ids     list every ID with its severity and help, and exit\n"
    "      --explain ID   explain the finding ID, with an example, and exit\n"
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

// The result of fwrite is not checked here. A short or failed write is noticed later, when
// WriteFailed flushes the stream and tests ferror.
void Write(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

// "-" is standard input, and its name in messages --stdin-name's.
bool IsStandardInput(const char* path) { return std::string_view(path) == "-"; }

// The name used in every finding, alias line and summary. For "-" it is the --stdin-name value, so
// two "-" arguments are reported under the same name.
std::string NameOf(const char* path, const CheckOptions& options) {
  return IsStandardInput(path) ? options.stdinName : std::string(path);
}

// Both readers get the same lead bytes and settings, so a file and standard input are checked
// alike.
FileCheck Check(const char* path, const LeadByteSet& leads, const CheckSettings& settings) {
  return IsStandardInput(path) ? CheckOldStream(BinaryStandardInput(), leads, settings)
                               : CheckOldFile(path, leads, settings);
}

// What the files checked come to, for a last line when there are several.
struct Totals {
  // Every file checked, whether it passes or not.
  std::size_t files = 0;
  // Files judged passing by CheckAndReport, so under --werror a file with warnings is not counted
  // here.
  std::size_t passing = 0;
  // Summed over all files. Only the total line reads these, and only when more than one file was
  // checked.
  std::size_t errors = 0;
  std::size_t warnings = 0;
};

// Checks one file, writing what the options ask for as it goes; true when
// it passes.
bool CheckAndReport(std::FILE* out, const char* path, const LeadByteSet& leads,
                    const CheckOptions& options, bool color, Totals* totals) {
  // The display name, used in the alias lines and the summary as well as in the report.
  const std::string file = NameOf(path, options);
  // A new report for each file, so any state it keeps, such as the per-ID counts that Counted
  // writes, starts afresh for every file.
  TextReport report(file, {options.source, color, options.verbose});
  CheckSettings settings;
  // Aliases are kept only when --list will print them, and they are printed only for a file with
  // no errors.
  settings.keepAliases = options.list;
  // Under --werror a warning fails the file: it is shown as an error is.
  settings.warningTexts = !options.quiet || options.warningsFail;
  // Without --max-errors the checker's own default stays; a given 0 is passed on unchanged.
  if (options.maxErrors) settings.maxErrors = *options.maxErrors;
  settings.excluded = options.excluded;
  // Findings passed to tell are written at once, as the checker meets them. The lambda captures
  // out and report by reference, so it is valid only during the Check call below.
  settings.tell = [&](const Diagnostic& d) { Write(out, report.Lines(d)); };
  const FileCheck check = Check(path, leads, settings);
  // Findings left in the finished check are written after it returns, through the same report, so
  // they look the same as those told during the check.
  for (const Diagnostic& d : check.diagnostics) Write(out, report.Lines(d));
  // Written after every finding, so the counted remainders follow the shown ones.
  Write(out, report.Counted());
  // Example: 0 errors and 3 warnings passes, unless --werror is given; then it fails. Any error
  // fails whatever the options.
  const bool passes = check.errors == 0 && !(options.warningsFail && check.warnings > 0);
  ++totals->files;
  if (passes) ++totals->passing;
  totals->errors += check.errors;
  totals->warnings += check.warnings;
  // A file with errors gets no alias list, only its findings and summary.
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
  // Always the last line for the file, after its findings and any alias list.
  Write(out, SummaryLine(file, check, passes) + '\n');
  return passes;
}

// The whole file at path, as the diff of its fixes needs it; empty when it
// cannot be read.
std::string FileBytes(const char* path) {
  // Reads in 64 KiB blocks until fread returns 0. A read error ends the loop the same way as end
  // of file, keeping what was already read.
  std::string bytes;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  char block[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  std::fclose(file);
  return bytes;
}

// Checks every file, keeping all findings, and writes them as one JSON or
// SARIF document, or the diff of their fixes; returns the exit status.
int ReportForMachines(std::FILE* out, const LeadByteSet& leads, const CheckOptions& options) {
  // Holds only the JSON or SARIF checks; in diff format each file is written at once and nothing
  // is kept.
  std::vector<CheckedFile> files;
  bool allPass = true;
  for (const char* path : options.files) {
    // No tell, warningTexts or keepAliases is set here; findings are read only from the finished
    // check, and no alias list is written.
    CheckSettings settings;
    if (options.maxErrors) settings.maxErrors = *options.maxErrors;
    settings.excluded = options.excluded;
    CheckedFile file{NameOf(path, options), Check(path, leads, settings)};
    // The same pass rule as CheckAndReport: any error, or any warning under --werror, makes the
    // exit status 1.
    if (file.check.errors > 0 || (options.warningsFail && file.check.warnings > 0)) allPass = false;
    if (options.format == CheckOptions::Format::kDiff) {
      // Standard input cannot be read again for the lines the fixes change.
      if (!IsStandardInput(path)) Write(out, FixDiff(file, FileBytes(path)));
    } else {
      // Moved in, since file is not used again in this iteration.
      files.push_back(std::move(file));
    }
  }
  // In diff format neither branch writes anything, so the output is only the per-file diffs,
  // though allPass still reflects every file.
  if (options.format == CheckOptions::Format::kJson) Write(out, JsonReport(files));
  if (options.format == CheckOptions::Format::kSarif)
    Write(out, SarifReport(files, ALIASCHECK_VERSION));
  return allPass ? 0 : 1;
}

// The report must reach its reader: a failed write is a failure of the run.
bool WriteFailed(std::FILE* out, std::FILE* err) {
  // A write error can appear only at flush, or may have been recorded by an earlier fwrite; either
  // makes the run fail.
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return false;
  // errno is saved before the message is built, because the string operations could change it.
  const int error = errno;
  Write(err, std::string(kProgram) + ": can't write the report: " + std::strerror(error) + '\n');
  return true;
}

}  // namespace

// The order of the early exits decides which one wins: a parse failure returns 2, then --help,
// then --version, then --list-ids or --explain. For example, "--help --version" prints only the
// help.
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
  // A --code-page value replaces the system's lead bytes for every file, including a value of 0.
  const LeadByteSet leads = options->codePage ? CodePageLeadBytes(*options->codePage) : systemLeads;
  if (options->format != CheckOptions::Format::kGcc) {
    const int status = ReportForMachines(out, leads, *options);
    return WriteFailed(out, err) ? 2 : status;
  }
  // With never, and with auto when ColorsWanted(out) says no, the findings are plain.
  const bool color = options->color == CheckOptions::Color::kAlways ||
                     (options->color == CheckOptions::Color::kAuto && ColorsWanted(out));
  bool allPass = true;
  Totals totals;
  // The first failed write stops the run with 2, so later files are not checked.
  for (const char* path : options->files) {
    if (!CheckAndReport(out, path, leads, *options, color, &totals)) allPass = false;
    if (WriteFailed(out, err)) return 2;
  }
  // Example: three files, one with errors, gives a total line with 3 files and 2 passing.
  if (totals.files > 1) {
    Write(out, "total: " + Counted(totals.files, "file", "files") + ", " +
                   std::to_string(totals.passing) + " passing, " +
                   Counted(totals.errors, "error", "errors") + ", " +
                   Counted(totals.warnings, "warning", "warnings") + '\n');
    if (WriteFailed(out, err)) return 2;
  }
  // 1 if any file failed, even when later files passed.
  return allPass ? 0 : 1;
}
