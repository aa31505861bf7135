// The first line of every finding fits a wide terminal, however long the
// names, members and paths it quotes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "check/engine/file_check.h"
#include "check/engine/file_reading.h"
#include "check/findings/finding_ids.h"
#include "check/findings/quoted.h"
#include "check/reports/text_report.h"
#include "common/lead_bytes.h"
#include "support/opt_in_checks.h"

namespace {

// Realistic file names, the second as long as a name gets: the width left
// for the headline depends on it.
constexpr const char* kFileNames[] = {"aliases.old", "/srv/mail/aliases.d/legacy.old"};

// The example of a row as bytes: "\xNN" stands for the byte NN.
std::string ExampleBytes(std::string_view example) {
  std::string bytes;
  for (std::size_t i = 0; i < example.size(); ++i) {
    if (example.compare(i, 2, "\\x") == 0 && i + 3 < example.size()) {
      bytes += static_cast<char>(std::stoi(std::string(example.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += example[i];
    }
  }
  return bytes;
}

// text with each word of three letters or more made 200 letters longer, the
// same word the same way (so that a name and its self-reference, or two
// case twins, stay what they were), keywords of the format kept, and the
// words of domains and paths too, so that a line stays within what the
// checker keeps of it.
std::string Lengthened(const std::string& text) {
  static const std::string_view kKept[] = {"include", "fail", "aliascheck", "disable", "dev",
                                           "null",    "usr",  "bin",        "example", "org"};
  std::string longer;
  for (std::size_t i = 0; i < text.size();) {
    if (std::isalpha(static_cast<unsigned char>(text[i])) == 0) {
      longer += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])) != 0) ++end;
    const std::string word = text.substr(i, end - i);
    longer += word;
    bool kept = word.size() < 3;
    for (const std::string_view keyword : kKept) kept = kept || word == keyword;
    if (!kept) longer += std::string(200, 'q');
    i = end;
  }
  return longer;
}

// The first lines of every finding of text, as the text report shows them.
std::vector<std::string> FirstLines(const FileCheck& check, const char* fileName) {
  TextReport report(fileName, TextReportOptions{.source = true, .all = true});
  std::vector<std::string> lines;
  for (const Diagnostic& d : check.diagnostics) {
    const std::string shown = report.Lines(d);
    lines.push_back(shown.substr(0, shown.find('\n')));
  }
  return lines;
}

bool Has(const FileCheck& check, Finding finding) {
  for (const Diagnostic& d : check.diagnostics) {
    if (d.finding == finding) return true;
  }
  return false;
}

// What gets the finding with long tokens: the lengthened example, or for a
// row without one a file made for it.
FileCheck LongCheck(const FindingId& row) {
  const LeadByteSet leads =
      row.finding == Finding::kLoneLeadByte ? CodePageLeadBytes(932) : LeadByteSet();
  if (row.finding == Finding::kUnreadableFile) {
    return CheckOldFile(("no-such-folder/" + std::string(300, 'f') + "/aliases.old").c_str(), leads,
                        {});
  }
  if (row.finding == Finding::kTextTooLong) {
    std::string text;
    for (int n = 0; text.size() < 40000; ++n) {
      text += "list" + std::to_string(n) + ": " + std::string(250, 'm') + "@example.org\n";
    }
    return CheckOldBytes(text, leads);
  }
  return CheckOldBytes(Lengthened(ExampleBytes(row.example)), leads, SettingsThatMake(row.finding));
}

TEST(FirstLine, EveryFindingFitsTheWidthWithLongTokens) {
  for (const FindingId& row : FindingIds()) {
    const FileCheck check = LongCheck(row);
    EXPECT_TRUE(Has(check, row.finding)) << row.id << " not found with long tokens";
    for (const char* fileName : kFileNames) {
      for (const std::string& line : FirstLines(check, fileName)) {
        EXPECT_LE(line.size(), kWidest) << row.id << ": " << line;
      }
    }
  }
}

}  // namespace
