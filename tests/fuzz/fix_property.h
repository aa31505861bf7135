// Every fix the checker offers does what its finding says: applied to its
// line, the finding is gone, no error is added, and no member written there
// is cut or left with an open quote. Returns the fixes it applied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/file_check.h"
#include "check/fix_check.h"
#include "fuzz_check.h"

namespace fuzz {

/// oldFile with fix applied to line n (from 1; its CR LF or LF kept).
inline std::string WithFix(std::string_view oldFile, std::size_t n, const Fix& fix) {
  std::size_t start = 0;
  for (std::size_t line = 1; line < n; ++line) start = oldFile.find('\n', start) + 1;
  std::size_t end = oldFile.find('\n', start);
  if (end == std::string_view::npos) end = oldFile.size();
  if (end > start && oldFile[end - 1] == '\r') --end;
  return std::string(oldFile.substr(0, start)) + Applied(oldFile.substr(start, end - start), fix) +
         std::string(oldFile.substr(end));
}

inline bool TellsOf(const FileCheck& check, std::size_t line, const Fix& fix, Finding finding) {
  for (const Diagnostic& d : check.diagnostics) {
    if (d.line != line || d.column < fix.column || d.column > fix.column + fix.text.size()) continue;
    if (d.finding == finding || d.finding == Finding::kCutMember || d.finding == Finding::kIncludeTarget ||
        d.finding == Finding::kSpecialTarget ||
        d.finding == Finding::kUnclosedQuote || d.finding == Finding::kSecondColon) {
      return true;
    }
  }
  return false;
}

inline std::size_t CheckEveryFix(std::string_view oldFile, const LeadByteSet& leads) {
  CheckSettings settings;
  settings.maxErrors = 0;
  const FileCheck check = CheckOldBytes(oldFile, leads, settings);
  std::size_t applied = 0;
  for (const Diagnostic& d : check.diagnostics) {
    if (!d.fix) continue;
    const FileCheck after = CheckOldBytes(WithFix(oldFile, d.line, *d.fix), leads, settings);
    FUZZ_CHECK(after.errors + (d.kind == Diagnostic::Kind::kError ? 1 : 0) <= check.errors);
    FUZZ_CHECK(!TellsOf(after, d.line, *d.fix, d.finding));
    ++applied;
  }
  return applied;
}

}  // namespace fuzz
