// Every fix the checker offers does what its finding says: applied to its
// line, the finding is gone, no error is added, and no member written there
// is cut or left with an open quote. And all fixes of a file applied at once,
// as a patch does: no finding that had a fix is left, no finding of an ID
// that was not there comes, and a text that fitted still fits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "check/engine/file_check.h"
#include "check/rules/fix_check.h"
#include "fuzz_check.h"
#include "table/alias_table.h"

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
    if (d.line != line || d.column < fix.column || d.column > fix.column + fix.text.size())
      continue;
    if (d.finding == finding || d.finding == Finding::kCutMember ||
        d.finding == Finding::kIncludeTarget || d.finding == Finding::kSpecialTarget ||
        d.finding == Finding::kUnclosedQuote || d.finding == Finding::kSecondColon) {
      return true;
    }
  }
  return false;
}

// Every finding of oldFile, however many errors it has.
inline FileCheck CheckAll(std::string_view oldFile, const LeadByteSet& leads) {
  CheckSettings settings;
  settings.maxErrors = 0;
  return CheckOldBytes(oldFile, leads, settings);
}

inline std::size_t CheckEveryFix(std::string_view oldFile, const LeadByteSet& leads) {
  const FileCheck check = CheckAll(oldFile, leads);
  std::size_t applied = 0;
  for (const Diagnostic& d : check.diagnostics) {
    if (!d.fix) continue;
    const FileCheck after = CheckAll(WithFix(oldFile, d.line, *d.fix), leads);
    FUZZ_CHECK(after.errors + (d.kind == Diagnostic::Kind::kError ? 1 : 0) <= check.errors);
    FUZZ_CHECK(!TellsOf(after, d.line, *d.fix, d.finding));
    ++applied;
  }
  return applied;
}

/// oldFile with every fix of check applied, line by line from the right; a
/// fix that overlaps one applied is left out (as the diff does), and so is
/// the same fix given to two findings. The fixes applied go to applied, by
/// line, ascending.
inline std::string WithAllFixes(std::string_view oldFile, const FileCheck& check,
                                std::map<std::size_t, std::vector<Fix>>* applied = nullptr) {
  std::map<std::size_t, std::vector<Fix>> fixes;
  for (const Diagnostic& d : check.diagnostics) {
    if (d.fix && d.line != 0) fixes[d.line].push_back(*d.fix);
  }
  std::string out;
  std::size_t start = 0;
  for (std::size_t n = 1; start <= oldFile.size(); ++n) {
    std::size_t end = oldFile.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = oldFile.size();
    std::size_t textEnd = end;
    // A carriage return ends a line only before its line feed.
    if (!last && textEnd > start && oldFile[textEnd - 1] == '\r') --textEnd;
    std::string line(oldFile.substr(start, textEnd - start));
    if (const auto it = fixes.find(n); it != fixes.end()) {
      std::vector<Fix> lineFixes = it->second;
      std::sort(lineFixes.begin(), lineFixes.end(),
                [](const Fix& a, const Fix& b) { return a.column > b.column; });
      std::size_t limit = line.size();
      for (const Fix& fix : lineFixes) {
        if (fix.column + fix.length > limit) continue;
        line = Applied(line, fix);
        limit = fix.column;
        if (applied != nullptr) (*applied)[n].insert((*applied)[n].begin(), fix);
      }
    }
    out += line;
    out += oldFile.substr(textEnd, end - textEnd + (last ? 0 : 1));
    if (last) break;
    start = end + 1;
  }
  return out;
}

/// Applies every fix of oldFile's check at once and checks the file again.
/// Returns the fixes the check offered.
inline std::size_t CheckAllFixesAtOnce(std::string_view oldFile, const LeadByteSet& leads) {
  const FileCheck check = CheckAll(oldFile, leads);
  std::size_t fixes = 0;
  std::set<Finding> ids;
  for (const Diagnostic& d : check.diagnostics) {
    ids.insert(d.finding);
    fixes += d.fix ? 1 : 0;
  }
  if (fixes == 0) return 0;
  std::map<std::size_t, std::vector<Fix>> applied;  // by line, ascending
  const FileCheck after = CheckAll(WithAllFixes(oldFile, check, &applied), leads);
  // A column inside an applied fix stands for the fix's start, before and after.
  const auto inFix = [&](std::size_t line, std::size_t column) {
    for (const Fix& fix : applied[line]) {
      if (column >= fix.column && column < fix.column + std::max<std::size_t>(fix.length, 1))
        return fix.column;
    }
    return column;
  };
  const auto unfixed = [&](std::size_t line, std::size_t column) {
    std::size_t offset = 0;  // bytes the fixes before it put in
    for (const Fix& fix : applied[line]) {
      const std::size_t start = fix.column + offset;
      if (column < start) break;
      if (column < start + fix.text.size()) return fix.column;
      offset += fix.text.size() - fix.length;
    }
    return column - offset;
  };
  std::set<std::tuple<std::size_t, std::size_t, Finding>> fixed;  // line, column, finding
  std::size_t fixedErrors = 0;
  for (const Diagnostic& d : check.diagnostics) {
    if (!d.fix) continue;
    fixed.emplace(d.line, inFix(d.line, d.column), d.finding);
    fixedErrors += d.kind == Diagnostic::Kind::kError ? 1 : 0;
  }
  FUZZ_CHECK(after.errors + fixedErrors <= check.errors);
  for (const Diagnostic& d : after.diagnostics) {
    // "definition without ':'" is indented-line after a definition that
    // converts and missing-colon after one that does not: one finding.
    const bool sameError =
        (d.finding == Finding::kIndentedLine && ids.count(Finding::kMissingColon) > 0) ||
        (d.finding == Finding::kMissingColon && ids.count(Finding::kIndentedLine) > 0);
    FUZZ_CHECK(ids.count(d.finding) > 0 || sameError);
    // A finding that had a fix is gone, and what is left there is not fixable.
    FUZZ_CHECK(!(d.fix && fixed.count({d.line, unfixed(d.line, d.column), d.finding}) > 0));
  }
  if (check.textBytes <= CAliasTable::kTextSize - 1 && check.errors == 0) {
    FUZZ_CHECK(after.textBytes <= CAliasTable::kTextSize - 1);
  }
  return fixes;
}

}  // namespace fuzz
