// The findings as one JSON document, written as they come: the document's
// frame by hand, each finding an object serialised by nlohmann-json.
#pragma once

#include <string>

#include "check/engine/report_sink.h"
#include "common/lead_bytes.h"

/// {"files": [{"path", "findings": [...], "converts", "aliases", "members",
/// "bytes"}]}; columns from 1, in bytes and in UTF-16 code units of the
/// line read under leads.
class JsonSink : public ReportSink {
 public:
  JsonSink(ReportOutput out, const LeadByteSet& leads) : m_out(std::move(out)), m_leads(leads) {}

  void BeginFile(const std::string& name, const std::string& path) override;
  void Add(const Diagnostic& d) override;
  void EndFile(const FileCheck& check, bool passes) override;
  void EndRun() override;

 private:
  ReportOutput m_out;
  LeadByteSet m_leads;
  std::size_t m_files = 0;
  std::size_t m_findings = 0;  // of the file begun
};
