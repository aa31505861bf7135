#include "check/engine/fix_merge.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "check/engine/file_check.h"
#include "check/findings/quoted.h"
#include "check/rules/code_page_hints.h"
#include "check/rules/fix_check.h"
#include "check/rules/message.h"

namespace {

constexpr char kBackslash = '\\';
// Fixes of a definition whose lines hold more bytes than this are not tried
// together, each try being a check of the whole definition: each works alone.
constexpr std::size_t kLongestTried = 16 * 1024;
// Stands after the definition: a fix that makes it go on into the next line
// shows as a finding here.
constexpr std::string_view kNextDefinition = "aliascheck-next: x";

// Where (in original) fixed puts a backslash before a byte, or none when
// fixed is not original with backslashes put in.
std::optional<std::vector<std::size_t>> Backslashes(std::string_view original,
                                                    std::string_view fixed) {
  std::vector<std::size_t> at;
  std::size_t i = 0;
  for (std::size_t j = 0; j < fixed.size(); ++j) {
    if (i < original.size() && fixed[j] == original[i]) {
      ++i;
    } else if (fixed[j] == kBackslash) {
      at.push_back(i);
    } else {
      return std::nullopt;
    }
  }
  if (i != original.size()) return std::nullopt;
  return at;
}

std::string WithFixes(std::string_view line, std::vector<Fix> fixes) {
  std::sort(fixes.begin(), fixes.end(),
            [](const Fix& a, const Fix& b) { return a.column > b.column; });
  std::string text(line);
  for (const Fix& fix : fixes) text = Applied(text, fix);
  return text;
}

// A kept line that ends in a carriage return had a CR LF end after it (one
// of LF alone would have been taken with it).
std::string_view LineEndFor(std::string_view line) {
  return !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
}

// The kinds of finding that come with a fix where one works.
bool MayHaveFix(Finding finding) {
  return finding == Finding::kDroppedBlanks || finding == Finding::kCommentAfterToken ||
         finding == Finding::kUnclosedQuote || finding == Finding::kIndentedLine;
}

// True when a character of a line has a comma or colon as its second byte.
bool HoldsSeparatorAsSecondByte(const std::vector<std::string_view>& lines,
                                const LeadByteSet& leads) {
  if (leads.IsEmpty()) return false;
  for (const std::string_view line : lines) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      if (!leads.Contains(line[i])) continue;
      if (line[i + 1] == ',' || line[i + 1] == ':') return true;
      ++i;
    }
  }
  return false;
}

FileCheck Checked(const std::vector<std::string>& lines, const LeadByteSet& leads,
                  bool withNext = true) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += LineEndFor(line);
  }
  if (withNext) {
    text += kNextDefinition;
    text += '\n';
  }
  CheckSettings settings;
  settings.maxErrors = 0;
  settings.keepAliases = true;
  // What has a fix is told by its kind: trying each fix again would cost a
  // check of the definition per finding.
  settings.checkFixes = false;
  settings.settleFixes = false;
  return CheckOldBytes(text, leads, settings);
}

}  // namespace

std::optional<Fix> MergedFix(std::string_view line, const Fix& a, const Fix& b) {
  const std::size_t start = std::min(a.column, b.column);
  const std::size_t end = std::max(a.column + a.length, b.column + b.length);
  if (end > line.size() || a.column + a.length <= b.column || b.column + b.length <= a.column)
    return std::nullopt;
  const auto aAt = Backslashes(line.substr(a.column, a.length), a.text);
  const auto bAt = Backslashes(line.substr(b.column, b.length), b.text);
  if (!aAt || !bAt) return std::nullopt;
  std::set<std::size_t> at;  // in line
  for (const std::size_t i : *aAt) at.insert(a.column + i);
  for (const std::size_t i : *bAt) at.insert(b.column + i);
  std::string text;
  for (std::size_t i = start; i <= end; ++i) {
    if (at.count(i) > 0) text += kBackslash;
    if (i < end) text += line[i];
  }
  return Fix{start, end - start, text};
}

FixesTried TryFixes(const std::vector<std::string_view>& lines, const std::vector<LineFix>& fixes,
                    const LeadByteSet& leads) {
  std::vector<std::string> before(lines.begin(), lines.end());
  std::vector<std::string> after = before;
  std::vector<std::vector<Fix>> byLine(lines.size());
  for (const LineFix& f : fixes) {
    if (f.at >= lines.size()) continue;
    std::vector<Fix>& onLine = byLine[f.at];
    // A merged fix serves more findings, and is applied once.
    const bool again = std::any_of(onLine.begin(), onLine.end(), [&](const Fix& g) {
      return g.column == f.fix.column && g.length == f.fix.length && g.text == f.fix.text;
    });
    if (!again) onLine.push_back(f.fix);
  }
  for (std::size_t at = 0; at < lines.size(); ++at) {
    std::sort(byLine[at].begin(), byLine[at].end(),
              [](const Fix& a, const Fix& b) { return a.column < b.column; });
    if (!byLine[at].empty()) after[at] = WithFixes(lines[at], byLine[at]);
  }
  // The column of the unfixed line that a column of the fixed line stands
  // for: a column inside a fix stands for the fix's start.
  const auto unfixed = [&](std::size_t line, std::size_t column) {
    if (line == 0 || line > lines.size()) return column;
    std::ptrdiff_t offset = 0;
    for (const Fix& fix : byLine[line - 1]) {
      const auto start = static_cast<std::ptrdiff_t>(fix.column) + offset;
      const auto c = static_cast<std::ptrdiff_t>(column);
      if (c < start) break;
      if (c < start + static_cast<std::ptrdiff_t>(fix.text.size())) return fix.column;
      offset +=
          static_cast<std::ptrdiff_t>(fix.text.size()) - static_cast<std::ptrdiff_t>(fix.length);
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(column) - offset);
  };
  // A column of the unfixed line inside a fix stands for the fix's start too.
  const auto inFix = [&](std::size_t line, std::size_t column) {
    if (line == 0 || line > lines.size()) return column;
    for (const Fix& fix : byLine[line - 1]) {
      if (column >= fix.column && column < fix.column + std::max<std::size_t>(fix.length, 1))
        return fix.column;
    }
    return column;
  };
  const std::size_t next = lines.size() + 1;
  // The definition after stands on its own, as its first line begins it.
  const auto standsAlone = [&](const FileCheck& check) {
    return !check.aliases.empty() && check.aliases.back().line == next;
  };
  // A pair a two-byte code page reads otherwise is told or not by what the
  // whole file holds: one a fix uncovers is new whatever the definition holds.
  if (leads.IsEmpty()) {
    for (std::size_t at = 0; at < lines.size(); ++at) {
      if (PairsReadingOtherwise(after[at]).size() > PairsReadingOtherwise(before[at]).size())
        return {};
    }
  }
  FileCheck was = Checked(before, leads);
  FileCheck is = Checked(after, leads);
  // One that goes on into the next line already (a comma or colon byte at
  // its end, as a second byte may be) is compared without it.
  const bool alone = standsAlone(was);
  if (!alone) {
    was = Checked(before, leads, false);
    is = Checked(after, leads, false);
  } else if (!standsAlone(is)) {
    return {};
  }
  FixesTried tried;
  tried.grows =
      static_cast<std::ptrdiff_t>(is.textBytes) - static_cast<std::ptrdiff_t>(was.textBytes);
  if (is.errors > was.errors) return tried;
  std::set<Finding> ids;
  std::set<std::tuple<std::size_t, std::size_t, Finding>> found;  // line, column, finding
  for (const Diagnostic& d : was.diagnostics) {
    ids.insert(d.finding);
    found.emplace(d.line, inFix(d.line, d.column), d.finding);
  }
  std::set<std::tuple<std::size_t, std::size_t, Finding>> fixed;
  for (const LineFix& f : fixes) fixed.emplace(f.at + 1, inFix(f.at + 1, f.column), f.finding);
  for (const Diagnostic& d : is.diagnostics) {
    if (ids.count(d.finding) == 0 || d.line >= next) return tried;
    const std::tuple<std::size_t, std::size_t, Finding> place{d.line, unfixed(d.line, d.column),
                                                              d.finding};
    // Still there where a fix stood, or of a kind with fixes and new:
    // uncovered by a fix.
    if (fixed.count(place) > 0 || (MayHaveFix(d.finding) && found.count(place) == 0)) return tried;
  }
  // A definition that failed and converts once fixed is a name new too.
  if (!is.aliases.empty() &&
      (was.aliases.empty() || was.aliases.front().name != is.aliases.front().name)) {
    tried.name = is.aliases.front().name;
  }
  tried.work = true;
  return tried;
}

std::string SettleFixes(const std::vector<Diagnostic*>& findings, std::size_t first,
                        const std::vector<std::string_view>& lines, const LeadByteSet& leads,
                        const FixRoom& room, std::size_t* growth) {
  for (std::size_t a = 0; a < findings.size(); ++a) {
    for (std::size_t b = a + 1; b < findings.size(); ++b) {
      Diagnostic& x = *findings[a];
      Diagnostic& y = *findings[b];
      if (x.line != y.line || !x.fix || !y.fix) continue;
      if (x.fix->column == y.fix->column && x.fix->length == y.fix->length &&
          x.fix->text == y.fix->text)
        continue;
      const std::optional<Fix> merged = MergedFix(lines[x.line - first], *x.fix, *y.fix);
      if (!merged) continue;
      Offer(x, *merged);
      Offer(y, *merged);
    }
  }
  std::size_t bytes = 0;
  for (const std::string_view line : lines) bytes += line.size();
  if (bytes > kLongestTried) return {};
  if (HoldsSeparatorAsSecondByte(lines, leads)) {
    // The reader joins lines at a comma or colon byte even when it is the
    // second byte of a character: which lines a fix joins cannot be tried
    // here.
    for (Diagnostic* d : findings) {
      if (d->fix) {
        Withdraw(*d,
                 "no fix is offered: a character here has ',' or ':' as its second byte, "
                 "and the lines it joins cannot be told for sure");
      }
    }
    return {};
  }
  std::vector<LineFix> tried;
  std::vector<Diagnostic*> offered;
  for (Diagnostic* d : findings) {
    tried.push_back({d->line - first, *d->fix, d->finding, d->column});
    offered.push_back(d);
  }
  while (!tried.empty()) {
    const FixesTried result = TryFixes(lines, tried, leads);
    const std::size_t grows = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.grows, 0));
    const std::size_t size = room.textBytes + *growth + grows;
    const bool named = result.name.empty() || !room.nameTaken || !room.nameTaken(result.name);
    if (result.work && named && (room.pastCapacity || size <= room.capacity)) {
      *growth += grows;
      return result.name;
    }
    // A merged fix is taken back from every finding it serves.
    const Fix taken = tried.back().fix;
    for (std::size_t k = tried.size(); k-- > 0;) {
      const Fix& fix = tried[k].fix;
      if (fix.column != taken.column || fix.length != taken.length || fix.text != taken.text)
        continue;
      if (result.work && !named) {
        Withdraw(*offered[k], "no fix is offered: it would name the alias " + Quoted(result.name) +
                                  ", which is defined already");
      } else if (result.work) {
        Withdraw(*offered[k], "no fix is offered: written so, the normalised text would need " +
                                  std::to_string(size) + " bytes, and only " +
                                  std::to_string(room.capacity) + " fit");
      } else {
        Withdraw(*offered[k],
                 "no fix is offered: it would uncover more to mend, or make the line go on "
                 "into the next definition");
      }
      tried.erase(tried.begin() + static_cast<std::ptrdiff_t>(k));
      offered.erase(offered.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  return {};
}
