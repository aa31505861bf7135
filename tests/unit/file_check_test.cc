// The checker on small old files: every diagnostic on its line, of its kind,
// naming what matters, and about the bytes it names; and none at all for
// ordinary valid input.
#include "check/engine/file_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/file_check_cases.h"

namespace {

using namespace file_check_cases;

using namespace std::string_literals;

TEST(FileCheck, Table) {
  for (const CheckCase& c : kCases) {
    const FileCheck check = CheckOldBytes(c.oldFile, CodePageLeadBytes(c.codePage));
    std::string got;
    for (const Diagnostic& d : check.diagnostics) {
      got += std::to_string(d.line) + (d.kind == kError ? " error: " : " warning: ") +
             MessageText(d) + '\n';
    }
    ASSERT_EQ(check.diagnostics.size(), c.diagnostics.size()) << c.what << ":\n" << got;
    for (std::size_t i = 0; i < c.diagnostics.size(); ++i) {
      const Diagnostic& d = check.diagnostics[i];
      const Expected& e = c.diagnostics[i];
      EXPECT_EQ(d.line, e.line) << c.what << ": " << MessageText(d);
      EXPECT_EQ(d.kind, e.kind) << c.what << ": " << MessageText(d);
      // Every error and warning has its ID; every finding its headline.
      EXPECT_EQ(d.finding == Finding::kOther, d.kind == kNote) << c.what << ": " << MessageText(d);
      EXPECT_FALSE(d.headline.empty()) << c.what << ": " << MessageText(d);
      // Removing a self-reference stops the local copy; nothing documents
      // adding an include or keyword to the new file by hand.
      for (const std::string& advice : d.advice) {
        if (d.finding == Finding::kSelfMember) {
          EXPECT_EQ(advice.find("remove"), std::string::npos) << advice;
        }
        if (d.finding == Finding::kIncludeTarget || d.finding == Finding::kSpecialTarget) {
          EXPECT_EQ(advice.find("by hand"), std::string::npos) << advice;
        }
      }
      for (const std::string& word : e.words) {
        EXPECT_NE(Words(d).find(word), std::string::npos)
            << c.what << ": no " << word << " in " << Words(d);
      }
    }
  }
}

// The column of a finding about one byte is that byte's, counted in bytes
// from 0 whatever stands before it on the line.
struct PositionCase {
  const char* what;
  unsigned codePage;
  std::string oldFile;
  Finding finding;
  std::size_t line;
  std::size_t column;
  std::size_t length;
};

TEST(FileCheck, FindingsNameTheirBytes) {
  const PositionCase cases[] = {
      {"Ctrl-Z after a member", 0, "z: a\x1A junk", Finding::kCtrlZ, 1, 4, 1},
      {"Ctrl-Z at the start of a line", 0,
       "a: b\n\x1A"
       "c: d\n",
       Finding::kCtrlZ, 2, 0, 1},
      {"carriage return", 0, "a: b\rc\n", Finding::kCarriageReturn, 1, 4, 1},
      {"carriage return after a tab", 0, "a: \t b\rc\n", Finding::kCarriageReturn, 1, 6, 1},
      {"carriage return after UTF-8", 0, "caf\xC3\xA9: a\rb\n", Finding::kCarriageReturn, 1, 8, 1},
      {"carriage return after a two-byte character", 932, "\x95\x5C:\tx\ry\n",
       Finding::kCarriageReturn, 1, 5, 1},
      {"zero byte", 0, "a: b\nc: d\0e\n"s, Finding::kZeroByte, 2, 4, 1},
      {"lone lead byte kept", 932, "a: b\x95\n", Finding::kLoneLeadByte, 1, 4, 1},
      {"lone lead byte dropped", 932, "a: b,\x95\n", Finding::kLoneLeadByte, 1, 5, 1},
      {"lone lead byte on a line of its own", 932, "staff: ann\nops: \x81", Finding::kLoneLeadByte,
       2, 5, 1},
      {"misspelt keyword", 0, "# aliascheck: disabel=blanks-dropped\na: b\n",
       Finding::kBadDirective, 1, 14, 7},
      {"unknown ID", 0, "# aliascheck: disable=blanks-dropped,nope\na: b\n", Finding::kBadDirective,
       1, 37, 4},
  };
  for (const PositionCase& c : cases) {
    const FileCheck check = CheckOldBytes(c.oldFile, CodePageLeadBytes(c.codePage));
    bool found = false;
    for (const Diagnostic& d : check.diagnostics) {
      if (d.finding != c.finding) continue;
      found = true;
      EXPECT_EQ(d.line, c.line) << c.what;
      EXPECT_EQ(d.column, c.column) << c.what;
      EXPECT_EQ(d.length, c.length) << c.what;
    }
    EXPECT_TRUE(found) << c.what;
  }
}

}  // namespace
