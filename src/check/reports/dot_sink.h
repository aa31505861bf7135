// The forwarding of each file as a Graphviz graph (-f dot): aliases as
// boxes, their members by kind, an edge for each member; the edges of a
// loop red, with ids "loopN_M" that a rendered SVG keeps. One cluster a
// file, in one digraph.
#pragma once

#include <string>

#include "check/engine/report_sink.h"

class DotSink : public ReportSink {
 public:
  explicit DotSink(ReportOutput out) : m_out(std::move(out)) {}

  void BeginFile(const std::string& name, const std::string& path) override;
  void Add(const Diagnostic&) override {}
  void EndFile(const FileCheck& check, bool passes) override;
  void EndRun() override;

 private:
  ReportOutput m_out;
  std::string m_file;
  std::size_t m_files = 0;
};
