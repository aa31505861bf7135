/*
 * Runs the checker. It parses the options, answers help, version, the ID list or an explanation
 * and exits, and reads an accounts file if one was asked for. Under --lsp it hands over to the
 * language server; otherwise it checks or fixes each file through one ReportSink chosen by
 * SinkFor, which is told EndRun after the last file. Both output streams are flushed and tested
 * after every file and at the end, so any failed write gives status 2. When --fix meets standard
 * input, the fixed text goes to out and the report moves to err.
 */
#include "check/command_line/check_run.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "check/accounts/accounts.h"
#include "check/command_line/check_options.h"
#include "check/command_line/file_runs.h"
#include "check/findings/explain.h"
#include "check/lsp/server.h"
#include "check/reports/terminal.h"

#ifndef ALIASCHECK_VERSION
// Used when the build defines no version; it is shown by --version.
#define ALIASCHECK_VERSION "unknown"
#endif

namespace {

// Written unchanged by --help. Its exit statuses match RunAliasCheck: 2 for a parse failure, an
// unreadable accounts file or a failed write, otherwise 0 or 1.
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

// The report must reach its reader: a failed write is a failure of the run.
bool WriteFailed(std::FILE* out, std::FILE* err) {
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return false;
  // errno is saved before the message is built, because the string operations could change it.
  const int error = errno;
  WriteText(err,
            std::string(kProgram) + ": can't write the report: " + std::strerror(error) + '\n');
  return true;
}

}  // namespace

// The early exits are tested in order: a parse failure, then --help, then --version, then
// --list-ids or --explain, so "--help --version" prints only the help.
int RunAliasCheck(int argc, const char* const* argv, const LeadByteSet& systemLeads, std::FILE* out,
                  std::FILE* err) {
  std::string problem;
  const std::optional<CheckOptions> options = ParseCheckOptions(argc, argv, &problem);
  if (!options) {
    WriteText(err, std::string(kProgram) + ": " + problem +
                       "\nTry 'aliascheck --help' for more information.\n");
    return 2;
  }
  if (options->help) {
    WriteText(out, kHelp);
    return WriteFailed(out, err) ? 2 : 0;
  }
  if (options->version) {
    WriteText(out, std::string(kProgram) + ' ' + ALIASCHECK_VERSION + '\n' + kCopyright);
    return WriteFailed(out, err) ? 2 : 0;
  }
  if (options->listIds || options->explain) {
    WriteText(out, options->listIds ? IdList() : Explanation(*options->explain));
    return WriteFailed(out, err) ? 2 : 0;
  }
  // Stays empty without --accounts. A read failure ends the run with 2 before any file is checked
  // or the server starts.
  std::optional<std::set<std::string>> accounts;
  if (options->accounts) {
    // "-" selects the system's accounts; any other value is read as a passwd-format file.
    accounts = *options->accounts == "-" ? SystemAccounts(&problem)
                                         : ReadAccounts(*options->accounts, &problem);
    if (!accounts) {
      WriteText(err, std::string(kProgram) + ": " + problem + '\n');
      return 2;
    }
  }
  // Under --lsp the files, format and report options are not used; only -c and -e reach the
  // server, and its status becomes the exit status.
  if (options->lsp) {
    // The protocol's frames are bytes: no CR LF translation either way.
    BinaryStandardInput();
    WriteBytesAsTheyAre(stdout);
    IgnoreBrokenPipe();
    // -c and -e hold until the editor sets its own.
    lsp::Settings settings;
    // Without -c the server starts with code page 0, not with the system lead bytes used for
    // files.
    settings.codePage = options->codePage.value_or(0);
    settings.excluded = options->excluded;
    return lsp::Serve(std::cin, std::cout, settings);
  }
  // A null pointer means no member is checked against accounts.
  const std::set<std::string>* accountsKnown = accounts ? &*accounts : nullptr;
  const LeadByteSet leads = options->codePage ? CodePageLeadBytes(*options->codePage) : systemLeads;
  // With the fixed text of standard input on out, the report goes to err.
  bool fixesStandardInput = false;
  for (const char* path : options->files) {
    // Any "-" among the files under --fix moves the whole report to err, not just the part for
    // standard input.
    if (options->fix && IsStandardInput(path)) fixesStandardInput = true;
  }
  std::FILE* report = fixesStandardInput ? err : out;
  // out carries the fixed text here, so its bytes are written as they are.
  if (fixesStandardInput) WriteBytesAsTheyAre(out);
  // Colour is used only in gcc format, and auto is judged on the stream the report actually goes
  // to.
  const bool color = options->format == CheckOptions::Format::kGcc &&
                     (options->color == CheckOptions::Color::kAlways ||
                      (options->color == CheckOptions::Color::kAuto && ColorsWanted(report)));
  // One sink serves every file and is finished by EndRun after the loop.
  const std::unique_ptr<ReportSink> sink = SinkFor(*options, leads, color, report);
  bool allPass = true;
  for (const char* path : options->files) {
    // FixFile also gets out and err, where it writes fixed standard input and its own messages;
    // CheckFile writes only through the sink.
    const bool passes = options->fix
                            ? FixFile(path, leads, *options, accountsKnown, *sink, out, err)
                            : CheckFile(path, leads, *options, accountsKnown, *sink);
    if (!passes) allPass = false;
    // Both streams are tested, since the fixed text and the report may go to different ones.
    if (WriteFailed(out, err) || WriteFailed(report, err)) return 2;
  }
  // Runs only when no write failed, after the last file, so anything the sink still holds is
  // written before the final test.
  sink->EndRun();
  if (WriteFailed(out, err) || WriteFailed(report, err)) return 2;
  // 1 if any file failed, even when later files passed.
  return allPass ? 0 : 1;
}
