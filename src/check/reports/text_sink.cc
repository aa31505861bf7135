/*
 * Passes each finding to m_out as TextReport formats it. After each file it writes that file's
 * counted-only lines, an optional alias list and the summary, and it keeps totals for the run's
 * last line.
 */
#include "check/reports/text_sink.h"

#include "check/reports/summary_line.h"

void TextSink::BeginFile(const std::string& name, const std::string&) {
  m_file = name;
  // A fresh TextReport for each file restarts the per-ID counts that cut findings after
  // kShownPerId.
  m_report.emplace(name, m_options);
}

void TextSink::Add(const Diagnostic& d) { m_out(m_report->Lines(d)); }

void TextSink::EndFile(const FileCheck& check, bool passes) {
  m_out(m_report->Counted());
  ++m_files;
  if (passes) ++m_passing;
  m_errors += check.errors;
  m_warnings += check.warnings;
  // Aliases are listed only when list was asked for and the file has no errors.
  if (m_list && check.errors == 0) {
    for (const CheckedAlias& alias : check.aliases) {
      std::string line = m_file + ':' + std::to_string(alias.line) + ": " + alias.name + ": ";
      for (std::size_t m = 0; m < alias.members.size(); ++m) {
        if (m > 0) line += ", ";
        line += alias.members[m];
      }
      line += '\n';
      m_out(line);
    }
  }
  m_out(SummaryLine(m_file, check, passes) + '\n');
}

void TextSink::EndRun() {
  // With zero files or one file, no total line is written.
  if (m_files <= 1) return;
  m_out("total: " + Counted(m_files, "file", "files") + ", " + std::to_string(m_passing) +
        " passing, " + Counted(m_errors, "error", "errors") + ", " +
        Counted(m_warnings, "warning", "warnings") + '\n');
}
