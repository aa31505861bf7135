// The one interface every report of the checker consumes findings through,
// in the manner of a compiler's diagnostic consumer: each finding arrives as
// soon as it is final, and a sink keeps only what its form still needs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "check/engine/file_check.h"
#include "check/findings/diagnostic.h"

/// Where a report's bytes go, in the order written.
using ReportOutput = std::function<void(std::string_view)>;

class ReportSink {
 public:
  virtual ~ReportSink() = default;

  /// A file's findings follow: name is what messages call it, path where it
  /// can be read again (empty for standard input).
  virtual void BeginFile(const std::string& name, const std::string& path) = 0;

  /// One finding of the file begun, in the order of lines.
  virtual void Add(const Diagnostic& d) = 0;

  /// The file's check is over: check holds its counts (and its aliases when
  /// kept), passes says whether it passes under the options.
  virtual void EndFile(const FileCheck& check, bool passes) = 0;

  /// Every file was reported; ends the document.
  virtual void EndRun() = 0;
};
