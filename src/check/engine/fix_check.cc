#include "check/rules/fix_check.h"

#include <string>

#include "check/engine/file_check.h"
#include "check/reading/written_members.h"

std::string Applied(std::string_view line, const Fix& fix) {
  std::string applied(line.substr(0, fix.column));
  applied += fix.text;
  if (fix.column + fix.length < line.size()) applied += line.substr(fix.column + fix.length);
  return applied;
}

bool FixWorks(const std::vector<std::string_view>& lines, std::size_t at, const Fix& fix,
              Finding finding, const LeadByteSet& leads) {
  if (at >= lines.size() || fix.column + fix.length > lines[at].size()) return false;
  const std::string fixedLine = Applied(lines[at], fix);
  std::vector<std::string_view> fixed = lines;
  fixed[at] = fixedLine;
  std::string text;
  for (const std::string_view line : fixed) {
    text += line;
    // A kept line that ends in a carriage return had a CR LF end after it.
    text += !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
  }
  CheckSettings settings;
  settings.checkFixes = false;
  const FileCheck check = CheckOldBytes(text, leads, settings);
  if (check.errors > 0) return false;
  const std::size_t first = fix.column;
  const std::size_t last = fix.column + fix.text.size();
  for (const Diagnostic& d : check.diagnostics) {
    // A line joined to the definition above is read as members there: what
    // its members then give would be new, and need a second round.
    if (finding == Finding::kIndentedLine && d.line >= at + 1) return false;
    if (d.line != at + 1 || d.column < first || d.column > last) continue;
    if (d.finding == finding || d.finding == Finding::kCutMember ||
        d.finding == Finding::kIncludeTarget || d.finding == Finding::kSpecialTarget ||
        d.finding == Finding::kUnclosedQuote || d.finding == Finding::kSecondColon) {
      return false;
    }
  }
  for (const WrittenMember& member : WrittenMembers(fixed, leads)) {
    if (member.line != at || member.column > last || member.column + member.text.size() <= first)
      continue;
    if (ConvertedPieces(member.text, leads).size() != 1) return false;
  }
  return true;
}
