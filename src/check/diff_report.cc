/*
 * Builds a unified diff from the fixes that a check attached to its findings. The bytes are split
 * into lines that keep their own line ends, each line's fixes are applied from right to left, and
 * only lines that really change are kept. Changes close enough to share context are merged into
 * one hunk with three lines of context on each side. Each changed line becomes one removed and one
 * added line, so a hunk's old and new counts are always equal.
 */
#include "check/diff_report.h"

#include <algorithm>
#include <map>
#include <vector>

#include "check/fix_check.h"

namespace {

constexpr std::size_t kContext = 3;

struct SourceLine {
  std::string_view text;  // without its line end
  std::string_view end;   // "\n", "\r\n" or nothing for a last line without one
};

// Example: "a\r\nb" gives {"a", "\r\n"} and {"b", ""}; a final "\n" adds no empty line, and empty
// bytes give no lines.
std::vector<SourceLine> SplitLines(std::string_view bytes) {
  std::vector<SourceLine> lines;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back({bytes, {}});
      break;
    }
    const std::size_t endLength = lf > 0 && bytes[lf - 1] == '\r' ? 2 : 1;
    lines.push_back(
        {bytes.substr(0, lf + 1 - endLength), bytes.substr(lf + 1 - endLength, endLength)});
    bytes.remove_prefix(lf + 1);
  }
  return lines;
}

// The line with its fixes applied from the right, so that the columns of
// those to the left still hold; a fix that overlaps one applied is left out.
std::string Fixed(std::string_view line, std::vector<Fix> fixes) {
  // Example on "abcdefg": fixes (5,2) and (2,4) sort with (5,2) first, which sets limit to 5;
  // (2,4) reaches byte 6 > 5 and is skipped.
  std::sort(fixes.begin(), fixes.end(),
            [](const Fix& a, const Fix& b) { return a.column > b.column; });
  std::string text(line);
  std::size_t limit = text.size();
  for (const Fix& fix : fixes) {
    if (fix.column + fix.length > limit) continue;
    text = Applied(text, fix);
    limit = fix.column;
  }
  return text;
}

void AddLine(std::string* out, char mark, std::string_view text, std::string_view end) {
  *out += mark;
  out->append(text);
  // A line without an end is followed by the "No newline" marker line, so the patched file stays
  // unterminated too.
  out->append(end.empty() ? std::string_view("\n\\ No newline at end of file\n") : end);
}

}  // namespace

std::string FixDiff(const CheckedFile& file, std::string_view bytes) {
  const std::vector<SourceLine> lines = SplitLines(bytes);
  std::map<std::size_t, std::vector<Fix>> fixes;  // by line, from 0
  for (const Diagnostic& d : file.check.diagnostics) {
    if (d.fix && d.line != 0 && d.line <= lines.size()) fixes[d.line - 1].push_back(*d.fix);
  }
  std::map<std::size_t, std::string> changed;
  for (const auto& [n, lineFixes] : fixes) {
    std::string text = Fixed(lines[n].text, lineFixes);
    // A line whose fixes were all skipped, or that leave it as it was, yields no change.
    if (text != lines[n].text) changed.emplace(n, std::move(text));
  }
  if (changed.empty()) return {};
  std::string out = "--- a/" + file.path + "\n+++ b/" + file.path + '\n';
  auto it = changed.begin();
  while (it != changed.end()) {
    // A hunk takes every change whose context touches the one before.
    const std::size_t first = it->first >= kContext ? it->first - kContext : 0;
    auto last = it;
    for (auto next = std::next(it);
         next != changed.end() && next->first <= last->first + 2 * kContext + 1; ++next) {
      last = next;
    }
    const std::size_t end = std::min(lines.size(), last->first + kContext + 1);
    const std::size_t count = end - first;
    // The header is 1-based, and the old and new ranges are the same because a fix never adds or
    // removes lines.
    out += "@@ -" + std::to_string(first + 1) + ',' + std::to_string(count) + " +" +
           std::to_string(first + 1) + ',' + std::to_string(count) + " @@\n";
    std::string removed;
    std::string added;
    // Consecutive changed lines are printed as all their '-' lines, then all their '+' lines;
    // context lines flush the pending ones first.
    const auto flush = [&] {
      out += removed;
      out += added;
      removed.clear();
      added.clear();
    };
    for (std::size_t n = first; n < end; ++n) {
      const auto change = changed.find(n);
      if (change == changed.end()) {
        flush();
        AddLine(&out, ' ', lines[n].text, lines[n].end);
      } else {
        AddLine(&removed, '-', lines[n].text, lines[n].end);
        AddLine(&added, '+', change->second, lines[n].end);
      }
    }
    flush();
    it = std::next(last);
  }
  return out;
}
