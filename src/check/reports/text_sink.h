// The report people and editors read: each finding in GCC's form as it
// comes, then each file's summary, and a total for several files.
#pragma once

#include <optional>
#include <string>

#include "check/engine/report_sink.h"
#include "check/reports/text_report.h"

class TextSink : public ReportSink {
 public:
  /// list adds each alias of a file that converts before its summary.
  TextSink(ReportOutput out, TextReportOptions options, bool list)
      : m_out(std::move(out)), m_options(options), m_list(list) {}

  void BeginFile(const std::string& name, const std::string& path) override;
  void Add(const Diagnostic& d) override;
  void EndFile(const FileCheck& check, bool passes) override;
  void EndRun() override;

 private:
  ReportOutput m_out;
  TextReportOptions m_options;
  bool m_list;
  std::string m_file;
  std::optional<TextReport> m_report;
  std::size_t m_files = 0;
  std::size_t m_passing = 0;
  std::size_t m_errors = 0;
  std::size_t m_warnings = 0;
};
