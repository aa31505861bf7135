// The answer to --expand: where mail for each name given ends up in each
// file, instead of the findings. As text, one line a recipient:
//   FILE:LINE: NAME: KIND TEXT: NAME -> ... -> TEXT
// or as one JSON document.
#pragma once

#include <string>
#include <vector>

#include "check/engine/report_sink.h"

class ExpandSink : public ReportSink {
 public:
  ExpandSink(ReportOutput out, std::vector<std::string> names, bool json)
      : m_out(std::move(out)), m_names(std::move(names)), m_json(json) {}

  void BeginFile(const std::string& name, const std::string& path) override;
  void Add(const Diagnostic&) override {}
  void EndFile(const FileCheck& check, bool passes) override;
  void EndRun() override;

 private:
  ReportOutput m_out;
  std::vector<std::string> m_names;
  bool m_json;
  std::string m_file;
  std::size_t m_files = 0;
};
