// The fixed text of findings: which fixes apply and the bytes they give, in
// memory as an editor's "fix all" takes it and line by line as --fix writes
// it; and the buffer that holds a fixed file until it is written, as often
// as the file replacement asks.
#include "check/fixes/fixed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/fixes/hunk_buffer.h"

namespace {

Diagnostic Fixed(std::size_t line, std::string source, std::size_t column, std::size_t length,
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

struct FixedRow {
  const char* name;
  std::string text;
  std::vector<Diagnostic> findings;
  std::string fixed;  // "": as text, and Changed() false
};

TEST(FixedText, EveryFixAsTheDiffAppliesIt) {
  Diagnostic unfixed = Fixed(1, "a b", 0, 3, "");
  unfixed.fix.reset();
  const FixedRow rows[] = {
      {"no finding", "a b\n", {}, ""},
      {"no text", "", {Fixed(1, "a b", 0, 3, "a\\ b")}, ""},
      {"finding without a fix", "a b\n", {unfixed}, ""},
      {"first of two lines", "a b\nx\n", {Fixed(1, "a b", 0, 3, "a\\ b")}, "a\\ b\nx\n"},
      {"two lines",
       "a b\nc d\ne\n",
       {Fixed(1, "a b", 0, 3, "a\\ b"), Fixed(2, "c d", 0, 3, "c\\ d")},
       "a\\ b\nc\\ d\ne\n"},
      {"two fixes on one line, from the left",
       "ab cd ef\n",
       {Fixed(1, "ab cd ef", 0, 2, "A"), Fixed(1, "ab cd ef", 6, 2, "F")},
       "A cd F\n"},
      {"overlapping fix left out",
       "abcdef\n",
       {Fixed(1, "abcdef", 0, 4, "X"), Fixed(1, "abcdef", 2, 4, "Y")},
       "abY\n"},
      {"a fix for an earlier line comes too late",
       "a b\nc d\n",
       {Fixed(2, "c d", 0, 3, "c\\ d"), Fixed(1, "a b", 0, 3, "a\\ b")},
       "a b\nc\\ d\n"},
      {"a fix past its line's end left out", "ab\n", {Fixed(1, "ab", 1, 5, "X")}, ""},
      {"a fix that changes nothing", "a b\n", {Fixed(1, "a b", 0, 3, "a b")}, ""},
      {"a line quoted in part is taken as changed", "a b\n", {Fixed(1, "a", 0, 3, "a b")}, "a b\n"},
      {"CR LF kept", "a b\r\nc\r\n", {Fixed(1, "a b", 0, 3, "a\\ b")}, "a\\ b\r\nc\r\n"},
      {"a lone CR is no line end", "x\ry a\n", {Fixed(1, "x\ry a", 2, 3, "y\\ a")}, "x\ry\\ a\n"},
      {"last line without a line feed", "x\na b", {Fixed(2, "a b", 0, 3, "a\\ b")}, "x\na\\ b"},
      {"fix past the text's end left out", "x\n", {Fixed(5, "a b", 0, 3, "a\\ b")}, ""},
      {"bytes after the last fixed line kept",
       "a b\n\x1A"
       "junk",
       {Fixed(1, "a b", 0, 3, "a\\ b")},
       "a\\ b\n\x1A"
       "junk"},
  };
  for (const FixedRow& row : rows) {
    const std::string expected = row.fixed.empty() ? row.text : row.fixed;
    EXPECT_EQ(FixedText(row.text, row.findings), expected) << row.name;
    std::string written;
    MemoryLines lines(row.text);
    FixedTextWriter writer(lines, [&](std::string_view bytes) { written.append(bytes); });
    for (const Diagnostic& d : row.findings) writer.Add(d);
    writer.Finish();
    EXPECT_EQ(written, expected) << row.name;
    EXPECT_EQ(writer.Changed(), !row.fixed.empty()) << row.name;
  }
}

// Lines split as ForwardReader splits a file's: LF ends a line, with the CR
// before it; the last line may have no end.
TEST(FixedText, MemoryLinesAsTheFileReaderFindsThem) {
  MemoryLines lines("a\r\nbc\n\nd");
  LineSpan line;
  const LineSpan expected[] = {{1, 0, 1, 2}, {2, 3, 2, 1}, {3, 6, 0, 1}, {4, 7, 1, 0}};
  for (const LineSpan& want : expected) {
    ASSERT_TRUE(lines.NextLine(&line));
    EXPECT_EQ(line.number, want.number);
    EXPECT_EQ(line.offset, want.offset);
    EXPECT_EQ(line.length, want.length);
    EXPECT_EQ(line.endBytes, want.endBytes);
  }
  EXPECT_FALSE(lines.NextLine(&line));
}

// Held in memory or, past its bound, in a temporary file, a fixed file is
// copied out whole as often as asked, and a failed write stops the copy.
TEST(HunkBuffer, CopiedWholeAgainAndAgain) {
  for (const std::size_t size : {std::size_t{10}, 3 * HunkBuffer::kInMemory + 7}) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ',';
    HunkBuffer buffer;
    for (std::size_t at = 0; at < bytes.size(); at += 1000) buffer.Append(bytes.substr(at, 1000));
    EXPECT_EQ(buffer.Size(), bytes.size());
    for (int copy = 0; copy < 2; ++copy) {
      std::string copied;
      EXPECT_TRUE(buffer.CopyTo([&](std::string_view part) {
        copied.append(part);
        return true;
      }));
      EXPECT_EQ(copied, bytes) << "copy " << copy << " of " << bytes.size() << " bytes";
    }
    int writes = 0;
    EXPECT_FALSE(buffer.CopyTo([&](std::string_view) { return ++writes > 1 && false; }));
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(buffer.Whole());
  }
}

}  // namespace
