// The checker on small old files: every diagnostic on its line, of its kind,
// naming what matters; and none at all for ordinary valid input.
#include "check/file_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oldformat/dropped_run.h"
#include "oldformat/text_mode_input.h"

using namespace std::string_literals;

namespace {

struct Expected {
  std::size_t line;
  Diagnostic::Kind kind;
  std::vector<std::string> words;  // each stands in the text
};

constexpr Diagnostic::Kind kError = Diagnostic::Kind::kError;
constexpr Diagnostic::Kind kWarning = Diagnostic::Kind::kWarning;

struct CheckCase {
  const char* what;
  unsigned codePage;
  std::string oldFile;
  std::vector<Expected> diagnostics;
};

const CheckCase kCases[] = {
    // Errors: what makes the conversion fail.
    {"no colon", 0, "a: b\nsales  anna, ben   # forgot the colon\nc: d\n",
     {{2, kError, {"without ':'", "sales  anna, ben   # forgot the colon", "'salesanna,ben'"}}}},
    {"no colon over two lines", 0, "staff ann,\n  bob\n",
     {{1, kError, {"without ':'", "runs to line 2"}}}},
    {"no member", 0, "a: b\nstaff:\n", {{2, kError, {"'staff'", "no member"}}}},
    {"no name or member", 0, ":,:\n", {{1, kError, {"without a name or member"}}}},
    {"every error, not only the first", 0, "x\nz: ok\nw\ny:\n",
     {{1, kError, {"without ':'"}}, {3, kError, {"without ':'"}}, {4, kError, {"no member"}}}},
    {"zero byte", 0, "a: b\nc: d\0e\nf: g\n"s, {{2, kError, {"zero byte"}}}},
    {"zero byte in a comment", 0, "a: b # \0\n"s, {}},
    {"zero byte as a second byte", 932, "a: \x95\0\n"s, {{1, kError, {"zero byte"}}}},
    {"escaped line feed leaves an empty line", 0, "\\\na: b\n", {{1, kError, {"without ':'"}}}},
    // Warnings: what converts without a word but not as written.
    {"definition goes on into a line of its own", 0, "helpdesk:\n# rota\n\nc: d\n",
     {{4, kWarning, {"'helpdesk'", "line 1", "':'"}}}},
    {"after a comma", 0, "staff: ann,\nops: bob\n", {{2, kWarning, {"'staff'", "line 1", "','"}}}},
    {"blanks inside a token", 0, "a: \"Eve E\" <eve@example.com>, ann bob\n",
     {{1, kWarning, {"'\"Eve E\" <eve@example.com>'", "'\"EveE\"<eve@example.com>'", "\\ "}},
      {1, kWarning, {"'ann bob'", "'annbob'", "'ann\\ bob'"}}}},
    {"escaped backslash before a blank", 0, "a: b\\\\ c\n", {{1, kWarning, {"'b\\\\\\ c'"}}}},
    {"tab inside a name", 0, "front\tdesk: x\n", {{1, kWarning, {"'frontdesk'"}}}},
    {"escaped comma", 0, "odd\\,name: x\n", {{1, kWarning, {"'\\,'", "'odd'"}}}},
    {"escaped colon", 0, "a\\:b: x\n", {{1, kWarning, {"'\\:'", "'a'"}}}},
    {"number sign after a token", 0, "r: room#2\n", {{1, kWarning, {"'room#2'", "'room'", "room\\#2"}}}},
    {"duplicate name", 0, "a: b\nc: d\na: e\n", {{3, kWarning, {"'a'", "line 1"}}}},
    {"0x1A with bytes after it", 0, "a: b\n\x1A" "c: d\n", {{2, kWarning, {"0x1A", "5 bytes"}}}},
    {"carriage return inside a token", 0, "a: b\rc\n", {{1, kWarning, {"carriage return"}}}},
    {"lone lead byte ending a member", 932, "a: b\x95\n", {{1, kWarning, {"0x95", "written"}}}},
    {"lone lead byte dropped", 932, "a: b,\x95\n", {{1, kWarning, {"0x95", "dropped"}}}},
    {"a code page would read it otherwise", 0, "a: \x95\\b\n",
     {{1, kWarning, {"0x95 0x5C", "932", "1361", "-c 932"}}}},
    {"a code page pair before a comment", 0, "a: b\n\x81# x\n",
     {{2, kWarning, {"'#'"}}, {2, kWarning, {"0x81 0x23"}}, {2, kError, {"without ':'"}}}},
    // Ordinary valid input: no word at all.
    {"continuation lines", 0, "staff: ann, bob,\n  carol\nops\n  : dave\n  , erin\n", {}},
    {"CR LF, tabs, pipes, addresses", 0,
     "a:\tb,\t'|/usr/bin/x', Ann\\ Lee\\ <ann@example.org>\r\nc: d@e.f\r\n", {}},
    {"escaped blanks", 0, "front\\ desk: ed\\ (temp)\n", {}},
    {"UTF-8 in comments and names", 0, "caf\xC3\xA9: ann # \xE2\x82\xAC\n", {}},
    {"a long name", 0, std::string(40, 'n') + ": m\n", {}},
    {"0x1A as the last byte", 0, "a: b\n\x1A", {}},
    {"two-byte characters under their code page", 932, "\x95\x5C: \x81\x2C, b # \x95\n", {}},
    {"comments and blank lines only", 0, "# x\n\n   \n", {}},
};

TEST(FileCheck, Table) {
  for (const CheckCase& c : kCases) {
    const FileCheck check = CheckOldBytes(c.oldFile, CodePageLeadBytes(c.codePage));
    std::string got;
    for (const Diagnostic& d : check.diagnostics) {
      got += std::to_string(d.line) + (d.kind == kError ? " error: " : " warning: ") + d.text + '\n';
    }
    ASSERT_EQ(check.diagnostics.size(), c.diagnostics.size()) << c.what << ":\n" << got;
    for (std::size_t i = 0; i < c.diagnostics.size(); ++i) {
      const Diagnostic& d = check.diagnostics[i];
      const Expected& e = c.diagnostics[i];
      EXPECT_EQ(d.line, e.line) << c.what << ": " << d.text;
      EXPECT_EQ(d.kind, e.kind) << c.what << ": " << d.text;
      for (const std::string& word : e.words) {
        EXPECT_NE(d.text.find(word), std::string::npos) << c.what << ": no " << word << " in " << d.text;
      }
    }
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
  for (int i = 0; i < 2000; ++i) oldFile += "user" + std::to_string(i) + ": member-" + std::to_string(i) + "\n";
  oldFile += "broken\n";
  const FileCheck check = CheckOldBytes(oldFile, {});
  ASSERT_EQ(check.errors, 2u);
  const Diagnostic& capacity = check.diagnostics[0];
  EXPECT_NE(capacity.text.find(std::to_string(check.textBytes) + " bytes"), std::string::npos) << capacity.text;
  std::size_t bytes = 0;
  std::size_t line = 0;
  while (bytes < 31999) {
    bytes += ("user" + std::to_string(line) + ":member-" + std::to_string(line) + "\n").size();
    ++line;
  }
  EXPECT_EQ(capacity.line, line);
  EXPECT_EQ(check.diagnostics[1].line, 2001u);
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
      EXPECT_NE(capacity.text.find("runs out of room"), std::string::npos) << capacity.text;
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
    if (digits > found + 5) moved += std::to_string(std::stoul(text.substr(found + 5, digits - found - 5)) + shift);
    at = digits;
  }
  return moved + text.substr(at);
}

// The diagnostics as text, each line number moved by shift.
std::string Listed(const FileCheck& check, std::size_t shift = 0) {
  std::string listed;
  for (const Diagnostic& d : check.diagnostics) {
    listed += std::to_string(d.line == 0 ? 0 : d.line + shift) +
              (d.kind == kError ? " error: " : " warning: ") + LinesMoved(d.text, shift) + '\n';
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
    EXPECT_EQ(Listed(CheckOldFile(path.string().c_str(), leads, {})), Listed(CheckOldBytes(oldFile, leads)))
        << c.what;
  }
  std::filesystem::remove(path);
}

}  // namespace
