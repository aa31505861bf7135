/*
 * Runs the checker over each file named on the command line and picks the report sink. CheckFile
 * and FixFile both end in ReportFile, which builds CheckSettings from the options, streams each
 * finding to the sink through the tell callback, and brackets the file with BeginFile and EndFile.
 * FixFile first rewrites the file under narrower settings, or for "-" writes the fixed text to
 * fixedOut, then checks what remains so that the report shows only the leftover findings. SinkFor
 * makes one sink per run from --expand or the format, with expand taking precedence.
 */
#include "check/command_line/file_runs.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "check/engine/file_check.h"
#include "check/engine/file_reading.h"
#include "check/fixes/file_fixing.h"
#include "check/reports/diff_sink.h"
#include "check/reports/dot_sink.h"
#include "check/reports/expand_sink.h"
#include "check/reports/json_sink.h"
#include "check/reports/sarif_sink.h"
#include "check/reports/terminal.h"
#include "check/reports/text_sink.h"
#include "files/new_file.h"

#ifndef ALIASCHECK_VERSION
// Used only as the tool version that SinkFor hands to the SARIF sink.
#define ALIASCHECK_VERSION "unknown"
#endif

// Writes the bytes verbatim with fwrite, so a zero byte or a '%' in the text passes through
// unchanged.
void WriteText(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

bool IsStandardInput(const char* path) { return std::string_view(path) == "-"; }

namespace {

// For "-" the report shows the configured stdin name; any other path is shown as given.
std::string NameOf(const char* path, const CheckOptions& options) {
  return IsStandardInput(path) ? options.stdinName : std::string(path);
}

// Standard input is read as a binary stream so that CR bytes and lead bytes reach the checker
// untouched.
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
  // Alias lists and quiet mode affect only the gcc-style text report; every other format always
  // gets full warning texts.
  const bool text = options.format == CheckOptions::Format::kGcc;
  settings.keepAliases = text && options.list;
  // Under --werror a warning fails the file: it is shown as an error is.
  settings.warningTexts = !text || !options.quiet || options.warningsFail;
  if (options.maxErrors) settings.maxErrors = *options.maxErrors;
  settings.excluded = options.excluded;
  // The alias graph is kept only when a report reads it: the expand sink or the dot output.
  settings.keepGraph = !options.expand.empty() || options.format == CheckOptions::Format::kDot;
  settings.required = options.required;
  settings.accounts = accounts;
  // Each finding reaches the sink as soon as it is final, so a long file reports while it is still
  // being read.
  settings.tell = [&](const Diagnostic& d) { sink.Add(d); };
  const FileCheck checked = check(settings);
  // Only a file that cannot be read keeps its finding.
  for (const Diagnostic& d : checked.diagnostics) sink.Add(d);
  // Example: 0 errors and 2 warnings pass normally but fail under --werror.
  const bool passes = checked.errors == 0 && !(options.warningsFail && checked.warnings > 0);
  sink.EndFile(checked, passes);
  return passes;
}
// The check whose fixes --fix applies: that of '-f diff', every warning told.
CheckSettings FixingSettings(const CheckOptions& options) {
  // There is no tell callback and no sink, so this pass reports nothing; only its fixes are
  // applied.
  CheckSettings settings;
  if (options.maxErrors) settings.maxErrors = *options.maxErrors;
  settings.excluded = options.excluded;
  return settings;
}
}  // namespace

bool CheckFile(const char* path, const LeadByteSet& leads, const CheckOptions& options,
               const std::set<std::string>* accounts, ReportSink& sink) {
  // Standard input gets an empty path because its bytes cannot be read a second time.
  return ReportFile(
      NameOf(path, options), IsStandardInput(path) ? std::string() : path,
      [&](const CheckSettings& settings) { return Check(path, leads, settings); }, options,
      accounts, sink);
}
bool FixFile(const char* path, const LeadByteSet& leads, const CheckOptions& options,
             const std::set<std::string>* accounts, ReportSink& sink, std::FILE* fixedOut,
             std::FILE* err) {
  if (IsStandardInput(path)) {
    std::string fixed;
    if (!FixOldStream(BinaryStandardInput(), leads, FixingSettings(options), &fixed)) {
      // errno is saved before the message is built, because the string allocations may change it.
      const int error = errno;
      WriteText(err, std::string(kProgram) +
                         ": can't read standard input: " + std::strerror(error) + '\n');
      return false;
    }
    // The fixed text is written out first, and then those same bytes are checked in memory.
    WriteText(fixedOut, fixed);
    return ReportFile(
        NameOf(path, options), std::string(),
        [&](const CheckSettings& settings) { return CheckOldBytes(fixed, leads, settings); },
        options, accounts, sink);
  }
  std::string recovery;
  // Recovery messages go to err whether or not recovery succeeded; on failure the file is neither
  // fixed nor checked.
  const bool recovered = RecoverBeforeReading(kProgram, path, &recovery);
  WriteText(err, recovery);
  if (!recovered) return false;
  std::string note;
  const FixResult fixed = FixOldFile(path, leads, FixingSettings(options), &note);
  WriteText(err, FixResultMessage(kProgram, path, fixed, note));
  // Every other FixResult counts as a failed write.
  const bool written = fixed == FixResult::kNothingToFix || fixed == FixResult::kFixed;
  // CheckFile is evaluated first, so the file is still checked and reported when fixing failed;
  // the result is false then.
  return CheckFile(path, leads, options, accounts, sink) && written;
}
std::unique_ptr<ReportSink> SinkFor(const CheckOptions& options, const LeadByteSet& leads,
                                    bool color, std::FILE* out) {
  ReportOutput write = [out](std::string_view text) { WriteText(out, text); };
  // --expand overrides the format, which then only decides whether the expansion is written as
  // JSON.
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
    // The gcc format falls through to the text sink below.
    case CheckOptions::Format::kGcc:
      break;
  }
  return std::make_unique<TextSink>(
      std::move(write), TextReportOptions{options.source, color, options.verbose, LocaleIsUtf8()},
      options.list);
}
