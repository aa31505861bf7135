// The findings as SARIF 2.1.0 for code-scanning services, written as they
// come: a rule per ID, a result per finding with its region, related places
// linked from its message, its fix and a fingerprint that survives moves.
#pragma once

#include <string>
#include <vector>

#include "check/engine/report_sink.h"
#include "check/findings/finding_ids.h"
#include "common/lead_bytes.h"

/// The explanation of a rule: its fullDescription and help.
std::string RuleExplanation(const FindingId& known);

/// A finding's fingerprint, the same wherever its line moves: the ID, the
/// text of its line and the span it names, hashed (FNV-1a, 16 hex digits).
std::string Fingerprint(const Diagnostic& d);

class SarifSink : public ReportSink {
 public:
  /// Columns in UTF-16 code units of the lines read under leads.
  SarifSink(ReportOutput out, const LeadByteSet& leads, std::string version)
      : m_out(std::move(out)), m_leads(leads), m_version(std::move(version)) {}

  void BeginFile(const std::string& name, const std::string& path) override;
  void Add(const Diagnostic& d) override;
  void EndFile(const FileCheck& check, bool passes) override;
  void EndRun() override;

 private:
  void Begin();

  ReportOutput m_out;
  LeadByteSet m_leads;
  std::string m_version;
  bool m_begun = false;
  std::size_t m_results = 0;
  std::string m_uri;  // of the file begun
  // Notes that end a check, written with the run's invocation: one or two
  // a file at most.
  std::vector<std::string> m_notifications;
};
