/*
 * Sends checks already held in memory through a JsonSink that appends to a string, in the order a
 * streaming run calls it.
 */
#include "check/reports/json_report.h"

#include "check/reports/json_sink.h"

std::string JsonReport(const std::vector<CheckedFile>& files, const LeadByteSet& leads) {
  std::string out;
  JsonSink sink([&](std::string_view text) { out.append(text); }, leads);
  for (const CheckedFile& file : files) {
    // JsonSink reads only the name, so no path is needed.
    sink.BeginFile(file.path, {});
    for (const Diagnostic& d : file.check.diagnostics) sink.Add(d);
    sink.EndFile(file.check, file.check.errors == 0);
  }
  sink.EndRun();
  return out;
}
