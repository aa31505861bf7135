// The checker on files near and past the converter's capacity: what it
// counts as the converter would write it, the one error where the room runs
// out, every finding of a file far past it, and a definition too long to
// convert ending the check.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "check/engine/file_check.h"
#include "check/engine/file_reading.h"
#include "oldformat/dropped_run.h"
#include "oldformat/text_mode_input.h"
#include "unit/file_check_cases.h"

namespace {

using namespace file_check_cases;

TEST(FileCheck, CountsWhatTheConverterWrites) {
  CheckSettings settings;
  settings.keepAliases = true;
  const FileCheck check = CheckOldBytes("staff: ann, bob,\n  carol\nops: dave\n", {}, settings);
  ASSERT_EQ(check.errors, 0u);
  ASSERT_EQ(check.aliases.size(), 2u);
  EXPECT_EQ(check.aliases[0].line, 1u);
  EXPECT_EQ(check.aliases[0].name, "staff");
  EXPECT_EQ(check.aliases[0].members, (std::vector<std::string>{"ann", "bob", "carol"}));
  EXPECT_EQ(check.aliases[1].line, 3u);
  EXPECT_EQ(check.memberCount, 4u);
  EXPECT_EQ(check.textBytes, std::string("staff:ann,bob,carol\nops:dave\n").size());
}

// One error for the capacity, on the line where the 31,999 bytes run out,
// and every other error of the file as well.
TEST(FileCheck, CapacityOnceWithTheWholeSize) {
  std::string oldFile;
  for (int i = 0; i < 2000; ++i)
    oldFile += "user" + std::to_string(i) + ": member-" + std::to_string(i) + "\n";
  oldFile += "broken\n";
  const FileCheck check = CheckOldBytes(oldFile, {});
  ASSERT_EQ(check.errors, 2u);
  const Diagnostic& capacity = check.diagnostics[0];
  EXPECT_NE(MessageText(capacity).find(std::to_string(check.textBytes) + " bytes"),
            std::string::npos)
      << MessageText(capacity);
  std::size_t bytes = 0;
  std::size_t line = 0;
  while (bytes < 31999) {
    bytes += ("user" + std::to_string(line) + ":member-" + std::to_string(line) + "\n").size();
    ++line;
  }
  EXPECT_EQ(capacity.line, line);
  EXPECT_EQ(check.diagnostics[1].line, 2001u);
}

// A file far past the converter's capacity is read in pieces: every finding
// still stands on its line, once, and the counts are those of the whole.
TEST(FileCheck, FindingsFarPastTheCapacity) {
  for (const auto& [lineEnd, codePage] :
       {std::pair<std::string, unsigned>{"\n", 0}, std::pair<std::string, unsigned>{"\r\n", 932}}) {
    std::string oldFile;
    std::vector<std::pair<std::size_t, std::string>> expected;
    std::size_t text = 0;
    // A character whose second byte is a backslash, under code page 932.
    const std::string pair = codePage == 932 ? "\x95\\" : "";
    for (std::size_t n = 1; n <= 60000; ++n) {
      std::string i = std::to_string(n);
      if (n % 3 == 0) i += pair;
      if (n % 997 == 0) {
        oldFile += "  x" + i + lineEnd;
        expected.emplace_back(n, "error: definition without ':'");
        text += ("x" + i + "\n").size();
        continue;
      }
      if (n % 1009 == 0) {
        oldFile += "t" + i + ":y:t" + lineEnd;
        expected.emplace_back(n, "warning: a second ':'");
        text += ("t" + i + ":y:t\n").size();
        continue;
      }
      oldFile += "user" + i + ": m" + i + (n % 2 ? " # c" : "") + lineEnd;
      text += ("user" + i + ":m" + i + "\n").size();
    }
    CheckSettings settings;
    settings.maxErrors = 0;
    const FileCheck check = CheckOldBytes(oldFile, CodePageLeadBytes(codePage), settings);
    std::vector<std::pair<std::size_t, std::string>> got;
    std::size_t capacity = 0;
    for (const Diagnostic& d : check.diagnostics) {
      if (MessageText(d).find("runs out of room") != std::string::npos) {
        ++capacity;
        continue;
      }
      got.emplace_back(d.line, (d.kind == kError ? "error: " : "warning: ") + MessageText(d));
    }
    EXPECT_EQ(capacity, 1u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].first, expected[k].first);
      EXPECT_EQ(got[k].second.rfind(expected[k].second, 0), 0u) << got[k].second;
    }
    EXPECT_EQ(check.textBytes, text) << codePage;
  }
}

// A definition too long to convert ends the check, with the error that makes
// the conversion fail and a note that says why the rest is not read.
TEST(FileCheck, EndlessDefinitionEndsTheCheck) {
  for (const std::string& padding : {std::string(), std::string(2000, ' ')}) {
    std::string oldFile = "a: b,\n";
    for (int i = 0; i < 40000; ++i)
      oldFile.append("c").append(std::to_string(i)).append(",").append(padding).append("\n");
    oldFile += "d\n";
    const FileCheck check = CheckOldBytes(oldFile, {});
    ASSERT_EQ(check.errors, 1u) << padding.size();
    ASSERT_EQ(check.diagnostics.size(), 2u) << padding.size();
    EXPECT_NE(MessageText(check.diagnostics[0]).find("runs out of room"), std::string::npos);
    EXPECT_EQ(check.diagnostics[1].kind, kNote);
    EXPECT_EQ(check.diagnostics[1].line, 1u);
    EXPECT_NE(MessageText(check.diagnostics[1]).find("the rest of the file is not read"),
              std::string::npos);
  }
}

// With the converter's area full, the next bare line feed runs out of room
// (a comment's line feed does not), also among dropped lines that the
// reader passes over many at a time: the checker names its line, on every
// scan path.
TEST(FileCheck, CapacityLineAmongDroppedLines) {
  const std::string full = "a:" + std::string(31996, 'x') + "\n";  // 31,999 bytes stored
  const struct {
    std::string after;
    std::size_t line;
  } cases[] = {
      {"\n", 2},
      {"# c\n   \n", 3},
      {"# c\r\n#d\r\n\t\r\nb: c\n", 4},
      {std::string(200, '\n'), 2},
      {std::string(300, ' ') + "# c\n\t\n", 3},
      {[] {
         std::string comments;
         for (int i = 0; i < 20; ++i) comments += "  # a comment line\n";
         return comments + "\n";
       }(),
       22},
      {"b: c\n", 2},
  };
  for (const ScanPath path : AvailableScanPaths()) {
    CheckSettings settings;
    settings.scanPath = path;
    for (const auto& c : cases) {
      const FileCheck check = CheckOldBytes(full + c.after, {}, settings);
      ASSERT_FALSE(check.diagnostics.empty()) << ScanPathName(path);
      const Diagnostic& capacity = check.diagnostics[0];
      EXPECT_NE(MessageText(capacity).find("runs out of room"), std::string::npos)
          << MessageText(capacity);
      EXPECT_EQ(capacity.line, c.line)
          << ScanPathName(path) << " after " << testing::PrintToString(c.after.substr(0, 40));
    }
  }
}

}  // namespace
