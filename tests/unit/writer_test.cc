/*
 * Tests how CAliasTable writes the new format. Quote backslash-escapes a token's special bytes,
 * unless the token holds an at sign; Escape does the same for a caller-given set. A lead-byte set
 * lets the second byte of a pair pass unescaped. LoadBytes followed by NewFormatText converts
 * old-format text into padded lines ending in CRLF.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/lead_bytes.h"
#include "table/alias_table.h"

namespace {

// By these rows: blanks, parentheses, backslash, colon, comma, double quote and angle brackets are
// escaped. Tabs, '#' and other bytes pass unchanged. Under code page 932 a byte that follows a
// lead byte is neither escaped nor counted as an at sign, while with code page 0 the same
// backslash is escaped.
TEST(Quote, Table) {
  const struct {
    unsigned codePage;
    std::string token;
    std::string written;
  } cases[] = {
      {0, "ann", "ann"},
      {0, "front desk", "front\\ desk"},
      {0, "ed(temp)", "ed\\(temp\\)"},
      {0, "a\\b", "a\\\\b"},
      {0, "()", "\\(\\)"},
      {0, "\\ :,\"<>()", "\\\\\\ \\:\\,\\\"\\<\\>\\(\\)"},
      {0, "tab\there#x", "tab\there#x"},
      {0, "\x01\x7F\x80\xFF", "\x01\x7F\x80\xFF"},
      // An at sign anywhere keeps the token as it is.
      {0, "Ann Lee <ann@example.org>", "Ann Lee <ann@example.org>"},
      {0, "@ (x)", "@ (x)"},
      {0, "(x) \\@", "(x) \\@"},
      // Code page 932: second bytes are neither escaped nor at signs.
      {0, "\x95\x5C", "\x95\\\\"},
      {932, "\x95\x5C", "\x95\x5C"},
      {932, "\x81\x40 x", "\x81\x40\\ x"},
      {932, "\x81\x40@ x", "\x81\x40@ x"},
      {932, "\x81\x2C\x81\x3A\x81\x20\x81\x22\x81\x28", "\x81\x2C\x81\x3A\x81\x20\x81\x22\x81\x28"},
      {932, "\xA0\xFD\xFE (", "\xA0\xFD\xFE\\ \\("},
      // A lone lead byte at the end is copied and ends the token.
      {932, "a b\x95", "a\\ b\x95"},
      {932, "\x95", "\x95"},
      {932, "x\x95@", "x\x95@"},
      {932, "x\x81@", "x\x81@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CAliasTable::Quote(c.token, CodePageLeadBytes(c.codePage)), c.written)
        << testing::PrintToString(c.token);
  }
}

TEST(Quote, LongTokensAreEscapedWhole) {
  // Each of the 20000 parentheses becomes two bytes, so the output is 40000 bytes, with no
  // truncation at either end.
  const std::string token(20000, '(');
  const std::string written = CAliasTable::Quote(token, {});
  ASSERT_EQ(written.size(), 40000u);
  EXPECT_EQ(written.substr(0, 4), "\\(\\(");
  EXPECT_EQ(written.substr(written.size() - 2), "\\(");
}

TEST(Escape, UsesTheGivenSet) {
  std::string out = "kept:";
  // Escape appends to out after its existing text and escapes only the given set: here '-' is
  // escaped and the blank is left as is.
  CAliasTable::Escape(out, "a-b c", "-", {});
  EXPECT_EQ(out, "kept:a\\-b c");
}

std::string Convert(const std::string& oldFile) {
  CAliasTable table;
  // The load must return 1 for every row; the check sits inside the helper, so each row reports
  // its own failed load.
  EXPECT_EQ(table.LoadBytes(oldFile, "old.txt"), 1);
  return table.NewFormatText();
}

// Names are padded with blanks to 15 bytes before ':'. For example, "staff" is followed by 10
// blanks, while 15-byte names such as weekend-on-call get none. Each further member goes on its
// own line as 16 blanks and ','. Unescaped blanks are dropped (Ann Lee becomes AnnLee), while
// escaped blanks are kept. Comment-only and empty files give empty output.
TEST(NewFormat, Layout) {
  const struct {
    std::string oldFile;
    std::string newFile;
  } cases[] = {
      {"", ""},
      {"# comments only\n", ""},
      {"staff: ann, bob,\n      carol        # night shift\n",
       "staff          :ann\r\n"
       "                ,bob\r\n"
       "                ,carol\r\n"},
      {"front\\ desk: ed(temp), fay\nweekend-on-call: gus\nnight-shift-leads: dora, eve\n",
       "front\\ desk    :ed\\(temp\\)\r\n"
       "                ,fay\r\n"
       "weekend-on-call:gus\r\n"
       "night-shift-leads:dora\r\n"
       "                ,eve\r\n"},
      {"one: only\n", "one            :only\r\n"},
      {"fourteen\\ bytes: x\n", "fourteen\\ bytes:x\r\n"},
      {"a: Ann Lee <ann@example.org>, (b)\n",
       "a              :AnnLee<ann@example.org>\r\n"
       "                ,\\(b\\)\r\n"},
      {"a: Ann\\ Lee\\ <ann@example.org>\n", "a              :Ann Lee <ann@example.org>\r\n"},
      {"x@y: z\n", "x@y            :z\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.oldFile), c.newFile) << c.oldFile;
  }
}

}  // namespace
