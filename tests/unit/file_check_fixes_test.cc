// The checker's fixes on small old files: each fix gives the line it should
// and settles its finding, and all the fixes of a file applied at once work
// together or are not offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/engine/file_check.h"
#include "check/findings/quoted.h"
#include "check/reports/checked_file.h"
#include "fuzz/fix_property.h"

namespace {

using namespace std::string_literals;

// Each fix offered, applied to its line: the line it gives, and the file
// checked again (the finding gone, no error added, no member cut).
struct FixCase {
  const char* what;
  std::string oldFile;
  std::size_t line;
  std::string fixedLine;  // empty: no fix is offered
};

const FixCase kFixCases[] = {
    {"blanks in a member", "a: ann bob\n", 1, "a: ann\\ bob"},
    {"blanks in a quoted name", "a: \"Eve E\" <eve@example.com>\n", 1,
     "a: \"Eve\\ E\"\\ <eve@example.com>"},
    {"number sign after a token", "r: room#2\n", 1, "r: room\\#2"},
    {"number sign after an escaped blank", "r: big\\ room#2\n", 1, "r: big\\ room\\#2"},
    {"quote left open by a comment", "pager: \"|cmd #1\"\n", 1, "pager: \"|cmd\\ \\#1\""},
    {"indented line after a line without a comma", "staff: ann\n  bob\n", 2, "  ,bob"},
    {"CR LF lines", "a: ann bob\r\nb: c\r\n", 1, "a: ann\\ bob"},
    {"blanks in a member cut by ':'", "rt: \"|mailgate --url https://x\"\n", 1, ""},
    {"blanks in a name that fails", "front desk ann\n", 1, ""},
};

TEST(FileCheck, FixesWork) {
  for (const FixCase& c : kFixCases) {
    CheckSettings settings;
    const FileCheck check = CheckOldBytes(c.oldFile, {}, settings);
    std::string fixedLine;
    for (const Diagnostic& d : check.diagnostics) {
      if (d.line != c.line || !d.fix) continue;
      std::string fixed = fuzz::WithFix(c.oldFile, d.line, *d.fix);
      std::size_t start = 0;
      for (std::size_t n = 1; n < c.line; ++n) start = fixed.find('\n', start) + 1;
      fixedLine = fixed.substr(start, fixed.find_first_of("\r\n", start) - start);
    }
    EXPECT_EQ(fixedLine, c.fixedLine) << c.what;
    EXPECT_EQ(fuzz::CheckEveryFix(c.oldFile, {}), c.fixedLine.empty() ? 0u : 1u) << c.what;
  }
}

// All fixes of a file applied at once, as `-f diff` applies them: one round
// settles the file, or the fix is not offered and the finding says why.
struct FixesTogetherCase {
  const char* what;
  std::string oldFile;
  std::string fixedFile;  // after one round of every fix
  std::string advice;     // stands in the advice of a finding whose fix is not offered
};

std::string Filled(std::string head, std::size_t textBytes) {
  // A definition of one long member fills the text up to textBytes.
  const std::size_t have = CheckOldBytes(head, {}).textBytes;
  return head + "f: " + std::string(textBytes - have - 3, 'm') + "\n";
}

TEST(FileCheck, FixesOfAFileWorkTogether) {
  const FixesTogetherCase cases[] = {
      {"two fixes of one token are one", "b: x y#z\n", "b: x\\ y\\#z\n", ""},
      {"fixes of two tokens on a line", "b: ann bob, carl dee\n", "b: ann\\ bob, carl\\ dee\n", ""},
      {"escaping '#' would uncover a trailing ',' that joins the next definition",
       "a: b#c,\nd: e\n", "a: b#c,\nd: e\n", "go on into the next definition"},
      {"escaping '#' would uncover more blanks to mend", "b: ann bob, room#2, x y#z\n",
       "b: ann\\ bob, room#2, x y#z\n", "uncover more to mend"},
      {"an indented line whose members would give warnings of their own", "s: a\n  b c\n",
       "s: a\n  b c\n", ""},
      {"a fix that takes the text past 31,999 bytes", Filled("x: y z\n", 31999),
       Filled("x: y z\n", 31999), "only 31999 fit"},
      {"a fix that keeps the text at 31,999 bytes", Filled("x: y z\n", 31998),
       "x: y\\ z\n" + Filled("x: y z\n", 31998).substr(7), ""},
  };
  for (const FixesTogetherCase& c : cases) {
    const FileCheck check = CheckOldBytes(c.oldFile, {});
    EXPECT_EQ(fuzz::WithAllFixes(c.oldFile, check), c.fixedFile) << c.what;
    bool said = c.advice.empty();
    for (const Diagnostic& d : check.diagnostics) {
      for (const std::string& advice : d.advice)
        said = said || advice.find(c.advice) != std::string::npos;
    }
    EXPECT_TRUE(said) << c.what;
    fuzz::CheckAllFixesAtOnce(c.oldFile, {});
    // One round settles it: nothing fixable is left.
    const FileCheck after = CheckOldBytes(c.fixedFile, {});
    for (const Diagnostic& d : after.diagnostics)
      EXPECT_FALSE(d.fix) << c.what << ": " << MessageText(d);
  }
}

}  // namespace
