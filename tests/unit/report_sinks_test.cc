// The report sinks and the columns they give: each format as it is written
// finding by finding, checked against the document made whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/fixes/hunk_buffer.h"
#include "check/reports/columns.h"
#include "check/reports/diff_sink.h"
#include "check/reports/json_sink.h"
#include "check/reports/sarif_sink.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Expected columns for the byte offset 'byte' in line, all counted from 1. display and
// bytesDisplay come from DisplayColumn with and without UTF-8, and utf16 comes from Utf16Column
// with the code page's lead bytes.
struct ColumnRow {
  const char* name;
  std::string line;
  std::size_t byte;          // from 0
  unsigned codePage;         // the file's, for UTF-16 columns
  std::size_t display;       // in a UTF-8 locale
  std::size_t bytesDisplay;  // in any other
  std::size_t utf16;
};

TEST(Columns, EachReaderCountsItsOwnWay) {
  // Worked rows: in "a\tb" the tab at column 2 jumps to column 9, so 'b' is at 9 but at UTF-16
  // unit 3. In the 932 row "\x82\xA0: x", the pair is one UTF-16 unit, so 'x' is at 4, yet the
  // display readers, which take no code page, count bytes and give 5.
  const ColumnRow rows[] = {
      {"ASCII", "ab: c", 4, 0, 5, 5, 5},
      {"tab to the next multiple of 8", "a\tb", 2, 0, 9, 9, 3},
      {"tab after 3 columns", "abc\td", 4, 0, 9, 9, 5},
      {"two tabs", "\t\tx", 2, 0, 17, 17, 3},
      {"tab at a multiple of 8", "12345678\tx", 9, 0, 17, 17, 10},
      {"UTF-8 letter", "\xC3\xA9: x", 4, 0, 4, 5, 4},
      {"UTF-8 letters then a tab", "\xC3\xA9\xC3\xA9\tx", 5, 0, 9, 9, 4},
      {"letter above U+FFFF: two UTF-16 units", "\xF0\x9F\x98\x80 x", 5, 0, 3, 6, 4},
      {"inside a character: the character's column", "\xC3\xA9x", 1, 0, 1, 2, 1},
      {"byte not UTF-8", "\xFF: x", 3, 0, 4, 4, 4},
      {"code page 932 pair", "\x82\xA0: x", 4, 932, 5, 5, 4},
      {"code page 932 pair with '\\' as second byte", "\x95\\ x", 3, 932, 4, 4, 3},
      {"the same bytes with no code page", "\x95\\ x", 3, 0, 4, 4, 4},
      {"code page 936 pair then a tab", "\xB0\xA1\tx", 3, 936, 9, 9, 3},
      {"past the end", "ab", 4, 0, 5, 5, 5},
  };
  for (const ColumnRow& row : rows) {
    EXPECT_EQ(DisplayColumn(row.line, row.byte, true), row.display) << row.name;
    EXPECT_EQ(DisplayColumn(row.line, row.byte, false), row.bytesDisplay) << row.name;
    EXPECT_EQ(Utf16Column(row.line, row.byte, CodePageLeadBytes(row.codePage)), row.utf16)
        << row.name;
  }
  // An end inside a character is after it.
  EXPECT_EQ(Utf16Column("\x95\\ x", 1, CodePageLeadBytes(932), true), 2u);
  EXPECT_EQ(Utf16Column("\xC3\xA9x", 1, LeadByteSet(), true), 2u);
  EXPECT_EQ(Utf16Column("\xF0\x9F\x98\x80x", 2, LeadByteSet(), true), 3u);
}

// Builds a kDroppedBlanks warning on the given line and source whose fix replaces length bytes
// from the 0-based byte column with fix.
Diagnostic Blanks(std::size_t line, std::string source, std::size_t column, std::size_t length,
                  std::string fix) {
  Diagnostic d{line,
               Diagnostic::Kind::kWarning,
               "blanks dropped",
               Finding::kDroppedBlanks,
               column,
               Fix{column, length, std::move(fix)},
               length};
  d.source = std::move(source);
  return d;
}

// The sink writes piece by piece through the callback. The joined text must equal ordered_json's
// two-space dump of the whole document plus a newline, keys in that order.
TEST(JsonSink, WrittenFindingByFindingAsDumpWritesTheWholeDocument) {
  Diagnostic again{2,
                   Diagnostic::Kind::kWarning,
                   "the alias 'a' is defined again",
                   Finding::kDuplicateName,
                   0,
                   {},
                   1,
                   {{1, 0, "first defined here"}}};
  again.source = "a: c";
  const Diagnostic unreadable{0, Diagnostic::Kind::kError, "can't open", Finding::kUnreadableFile};
  // Replaces "x y", which starts at byte 4 after the two-byte 'é', in "\xC3\xA9: x y".
  const Diagnostic letters = Blanks(3, "\xC3\xA9: x y", 4, 3, "x\\ y");
  std::string written;
  // With the default LeadByteSet, 'é' is read as UTF-8 and counts one UTF-16 unit.
  JsonSink sink([&](std::string_view text) { written.append(text); }, LeadByteSet());
  FileCheck passing;
  // Only alias, member and byte counts reach the output, as aliases, members and bytes; the
  // warning and error counts do not.
  passing.aliasCount = 2;
  passing.memberCount = 3;
  passing.textBytes = 12;
  passing.warnings = 2;
  FileCheck failing;
  failing.errors = 1;
  sink.BeginFile("one", "one");
  sink.Add(again);
  sink.Add(letters);
  sink.EndFile(passing, true);
  sink.BeginFile("empty", "empty");
  sink.EndFile({}, true);
  sink.BeginFile("gone", "gone");
  sink.Add(unreadable);
  sink.EndFile(failing, false);
  sink.EndRun();

  const json null;
  // Worked columns: the fix at byte 4 for 3 bytes gives column 5 and endColumn 8 (bytes from 1),
  // but utf16Column 4 and endUtf16Column 7. A finding without a fix has no "fix" key, while
  // "notes" is always present, even empty.
  const json expected = {{"files",
                          {{{"path", "one"},
                            {"findings",
                             {{{"line", 2},
                               {"column", 1},
                               {"endLine", 2},
                               {"endColumn", 2},
                               {"utf16Column", 1},
                               {"endUtf16Column", 2},
                               {"severity", "warning"},
                               {"id", "duplicate-name"},
                               {"message", "the alias 'a' is defined again"},
                               {"notes",
                                {{{"line", 1},
                                  {"column", 1},
                                  {"utf16Column", 1},
                                  {"message", "first defined here"}}}}},
                              {{"line", 3},
                               {"column", 5},
                               {"endLine", 3},
                               {"endColumn", 8},
                               {"utf16Column", 4},
                               {"endUtf16Column", 7},
                               {"severity", "warning"},
                               {"id", "blanks-dropped"},
                               {"message", "blanks dropped"},
                               {"notes", json::array()},
                               {"fix",
                                {{"replacements",
                                  {{{"line", 3},
                                    {"column", 5},
                                    {"endColumn", 8},
                                    {"utf16Column", 4},
                                    {"endUtf16Column", 7},
                                    {"text", "x\\ y"}}}}}}}}},
                            {"converts", true},
                            {"aliases", 2},
                            {"members", 3},
                            {"bytes", 12}},
                           {{"path", "empty"},
                            {"findings", json::array()},
                            {"converts", true},
                            {"aliases", 0},
                            {"members", 0},
                            {"bytes", 0}},
                           {{"path", "gone"},
                            {"findings",
                             {{{"line", null},
                               {"column", null},
                               {"endLine", null},
                               {"endColumn", null},
                               {"utf16Column", null},
                               {"endUtf16Column", null},
                               {"severity", "error"},
                               {"id", "unreadable-file"},
                               {"message", "can't open"},
                               {"notes", json::array()}}}},
                            {"converts", false},
                            {"aliases", 0},
                            {"members", 0},
                            {"bytes", 0}}}}};
  EXPECT_EQ(written, expected.dump(2) + '\n');
}

TEST(SarifSink, ValidJsonWithColumnKindLinksAndFingerprints) {
  Diagnostic again{2,
                   Diagnostic::Kind::kWarning,
                   "the alias 'a[1]' is defined again",
                   Finding::kDuplicateName,
                   0,
                   {},
                   1,
                   {{1, 0, "first [defined] here"}}};
  again.source = "a[1]: c";
  std::string written;
  // The document must parse as JSON once EndRun has written it.
  SarifSink sink([&](std::string_view text) { written.append(text); }, LeadByteSet(), "9");
  sink.BeginFile("dir/a file", "dir/a file");
  sink.Add(again);
  sink.Add(Blanks(3, "\xC3\xA9: x y", 4, 3, "x\\ y"));
  sink.EndFile({}, true);
  sink.EndRun();
  const json sarif = json::parse(written);
  const json& run = sarif["runs"][0];
  // SARIF regions count UTF-16 units, so the same blanks fix spans 4 to 7 here, where the JSON
  // sink gives columns 5 to 8.
  EXPECT_EQ(run["columnKind"], "utf16CodeUnits");
  EXPECT_EQ(run["results"].size(), 2u);
  const json& first = run["results"][0];
  // Brackets of the text are escaped once the message holds a link.
  EXPECT_EQ(first["message"]["text"],
            "the alias 'a\\[1\\]' is defined again ([first \\[defined\\] here](1))");
  EXPECT_EQ(first["relatedLocations"][0]["id"], 1);
  // The space in the path is percent-encoded in the artifact URI.
  EXPECT_EQ(first["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "dir/a%20file");
  const json& region = run["results"][1]["locations"][0]["physicalLocation"]["region"];
  EXPECT_EQ(region["startColumn"], 4);
  EXPECT_EQ(region["endColumn"], 7);
  // Every rule the driver lists must carry a full description and markdown help.
  for (const json& rule : run["tool"]["driver"]["rules"]) {
    EXPECT_TRUE(rule.contains("fullDescription")) << rule["id"];
    EXPECT_TRUE(rule["help"].contains("markdown")) << rule["id"];
  }
}

// Fingerprint is 16 characters long. It ignores the line number but changes with the fix's span,
// the line's text or the finding kind.
TEST(SarifSink, FingerprintFollowsTheLineNotItsNumber) {
  const Diagnostic here = Blanks(3, "staff: ann bob", 7, 7, "ann\\ bob");
  const Diagnostic moved = Blanks(30, "staff: ann bob", 7, 7, "ann\\ bob");
  const Diagnostic otherSpan = Blanks(3, "staff: ann bob", 0, 5, "x");
  const Diagnostic otherLine = Blanks(3, "staff: ann bob, x", 7, 7, "ann\\ bob");
  Diagnostic otherId = here;
  otherId.finding = Finding::kCommentAfterToken;
  EXPECT_EQ(Fingerprint(here), Fingerprint(moved));
  EXPECT_EQ(Fingerprint(here).size(), 16u);
  for (const Diagnostic& other : {otherSpan, otherLine, otherId}) {
    EXPECT_NE(Fingerprint(here), Fingerprint(other));
  }
}

struct DiffRow {
  const char* name;
  std::string file;
  std::vector<Diagnostic> findings;
  // An empty diff means nothing is written at all, not even the '---' and '+++' header.
  std::string diff;  // after the header
};

TEST(DiffSink, HunksAsDiffWritesThem) {
  const std::string ten = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n";
  const DiffRow rows[] = {
      {"no fix", ten, {}, ""},
      {"first line",
       "a b\nx\n",
       {Blanks(1, "a b", 0, 3, "a\\ b")},
       "@@ -1,2 +1,2 @@\n-a b\n+a\\ b\n x\n"},
      {"context of three each side",
       ten,
       {Blanks(5, "l5", 0, 2, "L5")},
       "@@ -2,7 +2,7 @@\n l2\n l3\n l4\n-l5\n+L5\n l6\n l7\n l8\n"},
      {"changes seven lines apart share a hunk",
       ten,
       {Blanks(2, "l2", 0, 2, "L2"), Blanks(9, "l9", 0, 2, "L9")},
       "@@ -1,10 +1,10 @@\n l1\n-l2\n+L2\n l3\n l4\n l5\n l6\n l7\n l8\n-l9\n+L9\n l10\n"},
      {"eight lines apart, two hunks",
       ten + "l11\n",
       {Blanks(1, "l1", 0, 2, "L1"), Blanks(9, "l9", 0, 2, "L9")},
       "@@ -1,4 +1,4 @@\n-l1\n+L1\n l2\n l3\n l4\n@@ -6,6 +6,6 @@\n l6\n l7\n l8\n-l9\n+L9\n"
       " l10\n l11\n"},
      {"two fixes on one line, from the left",
       "ab cd ef\n",
       {Blanks(1, "ab cd ef", 0, 2, "A"), Blanks(1, "ab cd ef", 6, 2, "F")},
       "@@ -1,1 +1,1 @@\n-ab cd ef\n+A cd F\n"},
      {"overlapping fix left out",
       "abcdef\n",
       {Blanks(1, "abcdef", 0, 4, "X"), Blanks(1, "abcdef", 2, 4, "Y")},
       "@@ -1,1 +1,1 @@\n-abcdef\n+abY\n"},
      {"CR LF kept",
       "a b\r\nc\r\n",
       {Blanks(1, "a b", 0, 3, "a\\ b")},
       "@@ -1,2 +1,2 @@\n-a b\r\n+a\\ b\r\n c\r\n"},
      {"last line without a line feed",
       "x\na b",
       {Blanks(2, "a b", 0, 3, "a\\ b")},
       "@@ -1,2 +1,2 @@\n x\n-a b\n\\ No newline at end of file\n+a\\ b\n"
       "\\ No newline at end of file\n"},
      {"fix past the file's end left out", "x\n", {Blanks(5, "a b", 0, 3, "a\\ b")}, ""},
  };
  const fs::path folder = CurrentTestFolder(fs::temp_directory_path());
  fs::create_directories(folder);
  for (const DiffRow& row : rows) {
    const fs::path path = folder / "old";
    WriteFile(path, row.file);
    std::string written;
    DiffSink sink([&](std::string_view text) { written.append(text); });
    // The first argument names the file in the header; context lines come from reading the file at
    // the second, since findings carry only their own line.
    sink.BeginFile("old", path.string());
    for (const Diagnostic& d : row.findings) sink.Add(d);
    sink.EndFile({}, true);
    sink.EndRun();
    const std::string header = row.diff.empty() ? "" : "--- a/old\n+++ b/old\n";
    EXPECT_EQ(written, header + row.diff) << row.name;
  }
  fs::remove_all(folder);
}

// One fix per line over 200000 lines makes a single hunk at least twice HunkBuffer::kInMemory in
// size. It must still come out whole and in order, complete by EndFile without EndRun.
TEST(DiffSink, AHunkLargerThanMemoryHoldsComesWhole) {
  const fs::path folder = CurrentTestFolder(fs::temp_directory_path());
  fs::create_directories(folder);
  const fs::path path = folder / "old";
  std::string file;
  std::string expected = "--- a/old\n+++ b/old\n@@ -1,200000 +1,200000 @@\n";
  std::vector<Diagnostic> findings;
  for (std::size_t n = 1; n <= 200000; ++n) {
    std::string line(1, 'a');
    line.append(std::to_string(n)).append(": x y");
    file.append(line).append("\n");
    expected.append("-").append(line).append("\n+");
    expected.append(line, 0, line.size() - 3).append("x\\ y\n");
    findings.push_back(Blanks(n, line, line.size() - 3, 3, "x\\ y"));
  }
  ASSERT_GT(expected.size(), 2 * HunkBuffer::kInMemory);
  WriteFile(path, file);
  std::string written;
  DiffSink sink([&](std::string_view text) { written.append(text); });
  sink.BeginFile("old", path.string());
  for (const Diagnostic& d : findings) sink.Add(d);
  sink.EndFile({}, true);
  EXPECT_EQ(written, expected);
  fs::remove_all(folder);
}

TEST(DiffName, WhatPatchAndGitApplyTake) {
  const std::string here = fs::current_path().string();
  const std::string elsewhere =
      (fs::current_path().root_path() / "srv" / "mail" / "aliases").string();
  // A relative path stays as it is, and a path under the current directory is made relative to it.
  // A path elsewhere keeps only its file name, unless the current directory is the root, where it
  // is made relative to the root.
  const std::pair<std::string, std::string> rows[] = {
      {"aliases", "aliases"},
      {"mail/aliases", "mail/aliases"},
      {(fs::current_path() / "mail" / "aliases").string(), "mail/aliases"},
      {(fs::current_path() / "aliases").string(), "aliases"},
      {elsewhere, here == fs::current_path().root_path().string() ? "srv/mail/aliases" : "aliases"},
  };
  for (const auto& [path, name] : rows) EXPECT_EQ(DiffName(path), name) << path;
}

}  // namespace
