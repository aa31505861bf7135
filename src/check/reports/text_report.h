// The checker's findings as people and editors read them, in GCC's form:
// FILE:LINE:COL: error|warning: TEXT [ID], the source line with a caret
// under what it names, then notes for related places and the fix.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/findings/diagnostic.h"

struct TextReportOptions {
  bool source = true;  // the source line and caret under each finding
  bool color = false;  // SGR colours as GCC uses them
  bool all = false;    // no cut after kShownPerId findings of one ID
  bool utf8 = false;   // a UTF-8 character is one column (a UTF-8 locale)
};

/// Columns a finding's first line should fit in.
constexpr std::size_t kWidest = 120;

/// Findings of one ID shown per file before the rest are only counted.
constexpr std::size_t kShownPerId = 10;

class TextReport {
 public:
  TextReport(std::string file, TextReportOptions options)
      : m_file(std::move(file)), m_options(options) {}

  /// The lines for d; empty when it is only counted.
  std::string Lines(const Diagnostic& d);

  /// One line for each ID with findings only counted, to come before the
  /// file's summary.
  std::string Counted() const;

 private:
  std::string Colored(const char* sgr, const std::string& text) const;
  // FILE:LINE:COL: with the column GCC shows for byte column of source
  // (the byte's own column + 1 when source is not known).
  std::string Place(std::size_t line, std::size_t column, std::string_view source = {}) const;

  std::string m_file;
  TextReportOptions m_options;
  std::map<Finding, std::size_t> m_seen;
};
