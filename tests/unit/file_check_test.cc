// The checker on small old files: every diagnostic on its line, of its kind,
// naming what matters; and none at all for ordinary valid input.
#include "check/engine/file_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/command_line/check_run.h"
#include "check/engine/file_reading.h"
#include "check/findings/quoted.h"
#include "check/reports/checked_file.h"
#include "fuzz/fix_property.h"
#include "oldformat/dropped_run.h"
#include "oldformat/text_mode_input.h"

using namespace std::string_literals;

namespace {

struct Expected {
  std::size_t line;
  Diagnostic::Kind kind;
  std::vector<std::string> words;  // each stands in the message
};

// The message as machine formats carry it, then the fix as reports show it.
std::string Words(const Diagnostic& d) {
  std::string words = MessageText(d);
  if (d.fix) words += "; write " + Quoted(d.fix->text);
  return words;
}

constexpr Diagnostic::Kind kError = Diagnostic::Kind::kError;
constexpr Diagnostic::Kind kWarning = Diagnostic::Kind::kWarning;
constexpr Diagnostic::Kind kNote = Diagnostic::Kind::kNote;

struct CheckCase {
  const char* what;
  unsigned codePage;
  std::string oldFile;
  std::vector<Expected> diagnostics;
};

const CheckCase kCases[] = {
    // Errors: what makes the conversion fail.
    {"no colon",
     0,
     "a: b\nsales  anna, ben   # forgot the colon\nc: d\n",
     {{2, kError, {"without ':'", "sales  anna, ben   # forgot the colon", "'salesanna,ben'"}}}},
    {"no colon over two lines",
     0,
     "staff ann,\n  bob\n",
     {{1, kError, {"without ':'", "runs to line 2"}}}},
    {"no member", 0, "a: b\nstaff:\n", {{2, kError, {"'staff'", "no member"}}}},
    {"no name or member", 0, ":,:\n", {{1, kError, {"without a name or member"}}}},
    {"every error, not only the first",
     0,
     "x\nz: ok\nw\ny:\n",
     {{1, kError, {"without ':'"}}, {3, kError, {"without ':'"}}, {4, kError, {"no member"}}}},
    {"zero byte",
     0,
     "a: b\nc: d\0e\nf: g\n"s,
     {{2, kError, {"zero byte"}}, {2, kNote, {"binary file", "not read"}}}},
    {"a zero byte ends the check",
     0,
     "x\nc: d\0e\nf\n"s,
     {{1, kError, {"without ':'"}}, {2, kError, {"zero byte"}}, {2, kNote, {"binary file"}}}},
    {"zero byte in a comment", 0, "a: b # \0\n"s, {}},
    {"zero byte as a second byte",
     932,
     "a: \x95\0\n"s,
     {{1, kError, {"zero byte"}}, {1, kNote, {"binary file"}}}},
    {"escaped line feed leaves an empty line", 0, "\\\na: b\n", {{1, kError, {"without ':'"}}}},
    // Warnings: what converts without a word but not as written.
    {"definition goes on into a line of its own",
     0,
     "helpdesk:\n# rota\n\nc: d\n",
     {{4, kWarning, {"'helpdesk'", "line 1", "':'"}}}},
    {"after a comma", 0, "staff: ann,\nops: bob\n", {{2, kWarning, {"'staff'", "line 1", "','"}}}},
    {"blanks inside a token",
     0,
     "a: \"Eve E\" <eve@example.com>, ann bob\n",
     {{1, kWarning, {"'\"Eve E\" ...ple.com>'", "'\"EveE\"<eve@example.com>'", "\\ "}},
      {1, kWarning, {"'ann bob'", "'annbob'", "'ann\\ bob'"}}}},
    {"escaped backslash before a blank", 0, "a: b\\\\ c\n", {{1, kWarning, {"'b\\\\\\ c'"}}}},
    {"tab inside a name", 0, "front\tdesk: x\n", {{1, kWarning, {"'frontdesk'"}}}},
    {"escaped comma", 0, "odd\\,name: x\n", {{1, kWarning, {"'\\,'", "'odd'"}}}},
    {"escaped colon", 0, "a\\:b: x\n", {{1, kWarning, {"'\\:'", "'a'"}}}},
    {"number sign after a token",
     0,
     "r: room#2\n",
     {{1, kWarning, {"'room#2'", "'room'", "room\\#2"}}}},
    {"duplicate name", 0, "a: b\nc: d\na: e\n", {{3, kWarning, {"'a'", "line 1"}}}},
    {"0x1A with bytes after it",
     0,
     "a: b\n\x1A"
     "c: d\n",
     {{2, kWarning, {"0x1A", "5 bytes"}}}},
    {"carriage return inside a token", 0, "a: b\rc\n", {{1, kWarning, {"carriage return"}}}},
    {"lone lead byte ending a member", 932, "a: b\x95\n", {{1, kWarning, {"0x95", "written"}}}},
    {"lone lead byte dropped", 932, "a: b,\x95\n", {{1, kWarning, {"0x95", "dropped"}}}},
    {"a code page would read it otherwise",
     0,
     "a: \x95\\b\n",
     {{1, kWarning, {"0x95 0x5C", "932", "1361", "-c 932"}}}},
    {"a code page pair before a comment",
     0,
     "a: b\n\x81# x\n",
     {{2, kError, {"without ':'"}}, {2, kWarning, {"0x81 0x23"}}}},
    {"a member cut inside double quotes",
     0,
     "rt: \"|mailgate --url https://x\", b\n",
     {{1, kWarning, {"is cut", "'\"|mailgate--urlhttps' and '//x\"'", "wrapper script"}}}},
    {"a comma inside double quotes",
     0,
     "n: \"Lee, Ann\" <ann@x>\n",
     {{1, kWarning, {"is cut", "','"}}}},
    {"an include",
     0,
     "a: :include:/etc/x\n",
     {{1, kWarning, {"no include", "'/etc/x'", "'include'"}}}},
    {"an include on a line read into the definition above",
     0,
     "staff: ann,\nlist: :include:/x\n",
     {{2, kWarning, {"goes on with 'staff'"}}, {2, kWarning, {"no include", "'/x'"}}}},
    {"a virtual map", 0, "@example.com user\n", {{1, kError, {"without ':'", "virtual map"}}}},
    {"a definition repeated as it was",
     0,
     "a: b\nc: d\na:  b\n",
     {{3, kWarning, {"'a'", "identical to line 1: delete this line"}}}},
    {"a comment that takes the rest of the line",
     0,
     "b: ann bob, room#2, x y#z\n",
     {{1, kWarning, {"'ann bob'"}}, {1, kWarning, {"'room#2'", "'#2, x y#z'"}}}},
    {"a misspelt directive",
     0,
     "# aliascheck: disabel=blanks-dropped\na: b c\n",
     {{1, kWarning, {"unknown keyword 'disabel'"}}, {2, kWarning, {"'b c'"}}}},
    {"a special target", 0, "a: :fail: gone\n", {{1, kWarning, {"':fail:'", "'fail' and 'gone'"}}}},
    {"a member naming its alias",
     0,
     "m: m@h, \\m\n",
     {{1, kWarning, {"'\\m'", "own name", "local mailbox"}}}},
    {"the vacation idiom",
     0,
     "jb: \"|/usr/bin/vacation\\ jb\", jb\n",
     {{1, kWarning, {"'jb'", "own name", "keeps a copy"}}}},
    {"a second colon", 0, "t:y:t\n", {{1, kWarning, {"second ':'", "'y:t'", "'y' and 't'"}}}},
    {"a colon in an unquoted pipe",
     0,
     "p: |/bin/x --url=http://h\n",
     {{1, kWarning, {"is cut", "'|/bin/x--url=http' and '//h'", "wrapper script"}}}},
    {"a quote a comment leaves open",
     0,
     "p: \"|cmd #1\"\n",
     {{1, kWarning, {"stays open", "'\"|cmd'", "'\"|cmd\\ \\#1\"'"}}}},
    {"names that differ in case",
     0,
     "Ops: b\nc: d\nops: e\n",
     {{3, kWarning, {"'ops'", "differs from 'Ops' only in case"}}}},
    {"an indented line after a line without a comma",
     0,
     "s: a\n  b\n",
     {{2, kError, {"end line 1 with ','", "'  ,b'"}}}},
    {"an escaped pair read with no code page: one finding",
     0,
     "a: \x95\\,b\n",
     {{1, kWarning, {"0x95 0x5C"}}}},
    {"a letter of ISO-8859-1 before ':'", 0, "caf\xE9: ann\nren\xE9, b: c\n", {}},
    {"that letter where the file holds characters of a code page",
     0,
     "\x95\xA0x: y\ncaf\xE9: ann\n",
     {{2, kWarning, {"0xE9 0x3A", "932"}}}},
    // Ordinary valid input: no word at all.
    {"continuation lines", 0, "staff: ann, bob,\n  carol\nops\n  : dave\n  , erin\n", {}},
    {"CR LF, tabs, pipes, addresses",
     0,
     "a:\tb,\t'|/usr/bin/x', Ann\\ Lee\\ <ann@example.org>\r\nc: d@e.f\r\n",
     {}},
    {"escaped blanks", 0, "front\\ desk: ed\\ (temp)\n", {}},
    {"UTF-8 in comments and names", 0, "caf\xC3\xA9: ann # \xE2\x82\xAC\n", {}},
    {"a long name", 0, std::string(40, 'n') + ": m\n", {}},
    {"0x1A as the last byte", 0, "a: b\n\x1A", {}},
    {"two-byte characters under their code page", 932, "\x95\x5C: \x81\x2C, b # \x95\n", {}},
    {"comments and blank lines only", 0, "# x\n\n   \n", {}},
    {"quoted pipes and names without delimiters",
     0,
     "a: \"|/usr/bin/vacation\\ ann\", \"Ann\\ Lee\"@example.org, ann\n",
     {}},
};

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

// text with every "line N" in it moved by shift.
std::string LinesMoved(const std::string& text, std::size_t shift) {
  std::string moved;
  std::size_t at = 0;
  for (std::size_t found = text.find("line "); found != std::string::npos;
       found = text.find("line ", at)) {
    std::size_t digits = found + 5;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    moved += text.substr(at, found + 5 - at);
    if (digits > found + 5)
      moved += std::to_string(std::stoul(text.substr(found + 5, digits - found - 5)) + shift);
    at = digits;
  }
  return moved + text.substr(at);
}

// The diagnostics as text, each line number moved by shift.
std::string Listed(const FileCheck& check, std::size_t shift = 0) {
  std::string listed;
  for (const Diagnostic& d : check.diagnostics) {
    listed += std::to_string(d.line == 0 ? 0 : d.line + shift) +
              (d.kind == kError ? " error: " : " warning: ") + LinesMoved(MessageText(d), shift) +
              '\n';
  }
  return listed + std::to_string(check.aliasCount) + " aliases, " +
         std::to_string(check.memberCount) + " members, " + std::to_string(check.textBytes) +
         " bytes\n";
}

// Comment lines of exactly size bytes; *lines is set to their count.
std::string CommentLines(std::size_t size, std::size_t* lines) {
  std::string text;
  *lines = 0;
  while (text.size() < size) {
    std::size_t n = std::min<std::size_t>(size - text.size(), 100);
    if (size - text.size() - n == 1) --n;
    std::string line(n, 'c');
    line.front() = n == 2 ? '\r' : '#';
    line.back() = '\n';
    text += line;
    ++*lines;
  }
  return text;
}

// The file is read in 64 KiB blocks: wherever a read ends, inside a token,
// a CR LF, a comment or a quoted line, the check says the same, on each
// scan path.
TEST(FileCheck, ReadBlocksChangeNothing) {
  for (const ScanPath path : AvailableScanPaths()) {
    CheckSettings settings;
    settings.scanPath = path;
    for (const CheckCase& c : kCases) {
      const LeadByteSet leads = CodePageLeadBytes(c.codePage);
      for (std::size_t shift = 1; shift <= c.oldFile.size() + 1; ++shift) {
        std::size_t lines = 0;
        const std::string oldFile = CommentLines(kReadBlockSize - shift, &lines) + c.oldFile;
        // The same findings, each on its line after the comments.
        EXPECT_EQ(Listed(CheckOldBytes(oldFile, leads, settings)),
                  Listed(CheckOldBytes(c.oldFile, leads, settings), lines))
            << c.what << " (" << ScanPathName(path) << ") after " << kReadBlockSize - shift
            << " bytes of comments";
      }
    }
  }
}

// A file on disk is checked block by block, as one in memory is.
TEST(FileCheck, FileAsInMemory) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "aliasconv-file-check-test.old";
  for (const CheckCase& c : kCases) {
    std::size_t lines = 0;
    const std::string oldFile = CommentLines(kReadBlockSize * 2 - 3, &lines) + c.oldFile;
    {
      std::ofstream out(path, std::ios::binary);
      out << oldFile;
    }
    const LeadByteSet leads = CodePageLeadBytes(c.codePage);
    EXPECT_EQ(Listed(CheckOldFile(path.string().c_str(), leads, {})),
              Listed(CheckOldBytes(oldFile, leads)))
        << c.what;
  }
  std::filesystem::remove(path);
}

// A report that cannot be written fails the run, and standard error says so.
TEST(RunAliasCheck, ReportThatCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "aliasconv-full-report-test.old";
  {
    std::ofstream out(path, std::ios::binary);
    out << "a: b\n";
  }
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  const std::string file = path.string();
  const char* argv[] = {"aliascheck", file.c_str()};
  EXPECT_EQ(RunAliasCheck(2, argv, {}, full, err), 2);
  std::fclose(full);
  std::rewind(err);
  char message[256] = {};
  const std::size_t got = std::fread(message, 1, sizeof message - 1, err);
  std::fclose(err);
  EXPECT_NE(std::string(message, got).find("aliascheck: can't write the report: "),
            std::string::npos);
  std::filesystem::remove(path);
}

}  // namespace
