// Every fix of a file as a unified diff, as patch -p1 and git apply take
// it, written as the fixes come: the file is read again from its path for
// the lines the hunks show, and only the hunk being built is kept.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "check/engine/report_sink.h"
#include "check/fixes/fixed_text.h"
#include "check/fixes/forward_reader.h"
#include "check/fixes/hunk_buffer.h"

/// The name a diff gives the file at path: the path as it is when relative;
/// when absolute, relative to the current folder when under it, else the
/// file's name alone (to apply in its folder).
std::string DiffName(const std::string& path);

class DiffSink : public ReportSink {
 public:
  explicit DiffSink(ReportOutput out) : m_out(std::move(out)) {}

  /// path may not be empty: standard input cannot be read again.
  void BeginFile(const std::string& name, const std::string& path) override;
  void Add(const Diagnostic& d) override;
  void EndFile(const FileCheck& check, bool passes) override;
  void EndRun() override {}

 private:
  void FinishPending();
  void Take(const LineSpan& line, const std::vector<Fix>& fixes);
  void AddLine(char mark, const LineSpan& line);
  void AddFixed(const LineSpan& line, const std::vector<Fix>& fixes);
  void CloseHunk();

  ReportOutput m_out;
  std::string m_name;  // in the diff's header
  bool m_readable = false;
  ForwardReader m_scan;       // finds the lines
  ForwardReader m_old;        // copies the lines shown as they are
  ForwardReader m_new;        // copies the lines the fixes change
  std::size_t m_scanned = 0;  // lines found so far
  bool m_ended = false;       // the file has no more lines
  PendingFixes m_pending;
  std::deque<LineSpan> m_before;  // the last lines found that no fix changed
  bool m_headed = false;          // the file's header is written
  bool m_hunkOpen = false;
  std::size_t m_hunkFirst = 0;
  std::size_t m_hunkLast = 0;     // the last line in the hunk
  std::size_t m_lastChanged = 0;  // the last line the hunk changes
  HunkBuffer m_body;
};
