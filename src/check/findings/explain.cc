/*
 * Formats the finding table as plain text for reading: IdList writes one aligned row per ID, and
 * Explanation assembles one finding's ID, severity, help, explanation and example. Padded aligns
 * the columns, Filled wraps prose at blanks, and Indented sets the example lines apart.
 */
#include "check/findings/explain.h"

#include <string_view>

#include "check/findings/finding_ids.h"

namespace {

constexpr std::size_t kIdWidth = 20;
constexpr std::size_t kSeverityWidth = 8;
constexpr std::size_t kTextWidth = 72;
constexpr std::string_view kExampleIndent = "    ";

std::string_view SeverityName(Diagnostic::Kind severity) {
  // Any kind but kError is named "warning", kNote included.
  return severity == Diagnostic::Kind::kError ? "error" : "warning";
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  // Text already at or past the width is kept whole, so an ID longer than 20 bytes pushes the rest
  // of its row to the right.
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

// text as lines of at most kTextWidth bytes, broken at blanks; a word
// longer than that stands alone on its line.
std::string Filled(std::string_view text) {
  std::string filled;
  std::size_t lineStart = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    if (filled.size() > lineStart) {
      // Breaks when the line so far, a blank and the word would exceed 72 bytes: a 70-byte line
      // with a 2-byte word comes to 73, so the word starts a new line.
      if (filled.size() - lineStart + 1 + word.size() > kTextWidth) {
        filled += '\n';
        lineStart = filled.size();
      } else {
        filled += ' ';
      }
    }
    filled += word;
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return filled + '\n';
}

// Old-file text, each of its lines indented.
std::string Indented(std::string_view text) {
  std::string indented;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    indented += kExampleIndent;
    indented += text.substr(0, end);
    indented += '\n';
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return indented;
}

}  // namespace

std::string IdList() {
  std::string list;
  for (const FindingId& row : FindingIds()) {
    list += Padded(row.id, kIdWidth) + ' ' + Padded(SeverityName(row.severity), kSeverityWidth) +
            ' ' + std::string(row.help) + '\n';
  }
  return list;
}

std::string Explanation(Finding finding) {
  const FindingId* row = FindingRow(finding);
  if (row == nullptr) return {};
  std::string text = std::string(row->id) + " (" + std::string(SeverityName(row->severity)) + ")\n";
  text += Filled(row->help) + '\n' + Filled(row->explanation);
  if (row->example.empty()) return text;
  text += "\nExample:\n" + Indented(row->example);
  // Looks for a backslash followed by x, the form in which findings.def writes a raw byte, and
  // adds the note once however many there are.
  if (row->example.find("\\x") != std::string_view::npos)
    text += "(\\xNN stands for the byte NN)\n";
  if (row->exampleFix.empty())
    return text + "No mended form in the old file: see above for what to do.\n";
  return text + "Mended:\n" + Indented(row->exampleFix);
}
