/*
 * Tests finding ids, the quoting of text inside messages, and TextReport. TextReport turns one
 * Diagnostic into gcc-style lines: file:line:column, severity, message and id, then a source line
 * with a caret, then one note for each fix, advice or related place, optionally in colour. Rows
 * are built with Said and Offer and passed to Lines one at a time. A per-id cap holds back
 * repeats, and Counted reports the findings the cap held back.
 */
#include "check/reports/text_report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "check/findings/finding_ids.h"
#include "check/findings/quoted.h"
#include "check/rules/message.h"

namespace {

TEST(FindingIds, EveryKindHasOneIdOfItsOwn) {
  std::set<std::string_view> ids;
  // The loop runs from just past kOther to kBadDirective, so it covers only the kinds between
  // them. Each id must be nonempty, unique, map back through FindingOfId, and use only lowercase
  // letters and hyphens.
  for (int k = static_cast<int>(Finding::kOther) + 1; k <= static_cast<int>(Finding::kBadDirective);
       ++k) {
    const std::string_view id = IdOf(static_cast<Finding>(k));
    EXPECT_FALSE(id.empty()) << "kind " << k;
    EXPECT_TRUE(ids.insert(id).second) << id;
    EXPECT_EQ(FindingOfId(id), static_cast<Finding>(k)) << id;
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << id;
  }
  // kOther has no id, and an unknown id gives a false result.
  EXPECT_TRUE(IdOf(Finding::kOther).empty());
  EXPECT_FALSE(FindingOfId("no-such-id"));
}

// Builds repeated two-byte pairs, so the rows below can check that cuts fall between pairs.
std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct QuoteRow {
  std::string text;
  std::string quoted;
};

TEST(Quoted, LongTextIsShortenedInTheMiddleWithoutCuttingACharacter) {
  // 60 bytes are kept whole; 61 bytes (30 'a', 31 'b') become 28 bytes, "...", 28 bytes. In the
  // third row the two-byte character would straddle the 28-byte cut, so only 27 'a' remain on the
  // left. In the last row the leading "a" plus 13 pairs is 27 bytes, because a 14th pair would
  // make 29.
  const QuoteRow rows[] = {
      {std::string(60, 'a'), "'" + std::string(60, 'a') + "'"},
      {std::string(30, 'a') + std::string(31, 'b'),
       "'" + std::string(28, 'a') + "..." + std::string(28, 'b') + "'"},
      // A two-byte character across the cut is left out whole.
      {std::string(27, 'a') + "\xC3\xA9" + std::string(40, 'b'),
       "'" + std::string(27, 'a') + "..." + std::string(28, 'b') + "'"},
      {"a\x01"
       "b",
       "'a\\x01b'"},
      // Pairs of a two-byte code page: the cuts fall between pairs, also
      // when a pair's second byte is ASCII.
      {Repeated("\x82\xA0", 40),
       "'" + Repeated("\x82\xA0", 14) + "..." + Repeated("\x82\xA0", 14) + "'"},
      {"a" + Repeated("\x95\\", 40),
       "'a" + Repeated("\x95\\", 13) + "..." + Repeated("\x95\\", 14) + "'"},
  };
  // The \x01 row shows that a control byte is written as a \x escape.
  for (const QuoteRow& row : rows) EXPECT_EQ(Quoted(row.text), row.quoted) << row.text;
  // A headline's own limit, shorter.
  EXPECT_EQ(Named(std::string(40, 'a')),
            "'" + std::string(8, 'a') + "..." + std::string(8, 'a') + "'");
  // Named cuts 40 bytes to 8 + "..." + 8, yet keeps text of exactly kHeadlineQuote bytes whole.
  EXPECT_EQ(Named(std::string(kHeadlineQuote, 'a')), "'" + std::string(kHeadlineQuote, 'a') + "'");
}

struct ReportRow {
  const char* name;
  Diagnostic finding;
  TextReportOptions options;
  std::string lines;
};

TEST(TextReport, FindingsInGccForm) {
  // Headline and advice are fields: the report shows them as they are.
  Diagnostic blanks =
      Said(4, Finding::kDroppedBlanks, "blanks dropped inside 'ann bob': it converts as 'annbob'");
  Offer(blanks, Fix{7, 7, "ann\\ bob"});
  // Columns are stored from 0 and shown from 1: column 7 prints as 8. The fix shows as a "write"
  // note after the source.
  blanks.column = 7;
  blanks.source = "staff: ann bob, carol";
  Diagnostic tabbed =
      Said(2, Finding::kMissingColon, "definition without ':': 'x'", {"put ':' after the name"});
  // Column 1 comes after a tab, which expands to eight spaces, so the report shows column 9. The
  // \x7F byte is printed as an escape.
  tabbed.column = 1;
  tabbed.source = "\tx\x7F";
  tabbed.length = 1;
  Diagnostic again{7,
                   Diagnostic::Kind::kWarning,
                   "the alias 'staff' is defined again",
                   Finding::kDuplicateName,
                   0,
                   {},
                   5,
                   {{6, 0, "first defined here"}}};
  again.source = "staff: fay";
  const ReportRow rows[] = {
      {"fix as a note, no repeat",
       blanks,
       {},
       "f:4:8: warning: blanks dropped inside 'ann bob': it converts as 'annbob' [blanks-dropped]\n"
       " 4 | staff: ann bob, carol\n"
       "   |        ^~~~~~~\n"
       "f:4:8: note: write 'ann\\ bob'\n"},
      {"tab expanded, unprintable byte",
       tabbed,
       {},
       "f:2:9: error: definition without ':': 'x' [missing-colon]\n"
       " 2 |         x\\x7F\n"
       "   |         ^\n"
       "f:2:9: note: put ':' after the name\n"},
      {"no source",
       tabbed,
       {false, false, false},
       "f:2:9: error: definition without ':': 'x' [missing-colon]\n"
       "f:2:9: note: put ':' after the name\n"},
      {"advice a note each",
       Said(3, Finding::kSecondColon, "a second ':'", {"write ','", "or not"}),
       {false, false, false},
       "f:3:1: warning: a second ':' [second-colon]\n"
       "f:3:1: note: write ','\n"
       "f:3:1: note: or not\n"},
      {"related place",
       again,
       {false, false, false},
       "f:7:1: warning: the alias 'staff' is defined again [duplicate-name]\n"
       "f:6:1: note: first defined here\n"},
      {"whole file",
       {0, Diagnostic::Kind::kError, "can't open: No such file", Finding::kUnreadableFile},
       {},
       "f: error: can't open: No such file [unreadable-file]\n"},
      {"colour",
       {0, Diagnostic::Kind::kError, "can't open: x", Finding::kUnreadableFile},
       {true, true, false},
       "\x1b[01m\x1b[Kf:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K can't open: x "
       "[\x1b[01;31m\x1b[Kunreadable-file\x1b[m\x1b[K]\n"},
  };
  for (const ReportRow& row : rows) {
    TextReport report("f", row.options);
    EXPECT_EQ(report.Lines(row.finding), row.lines) << row.name;
  }
}

// Each id gets 25 findings. Without the show-all option, 10 per id are shown (20 in all) and
// Counted writes one line per id for the other 15. With the option set, all 50 are shown and
// Counted is empty.
TEST(TextReport, AfterTenOfOneIdTheRestAreCounted) {
  for (const bool all : {false, true}) {
    TextReport report("f", {false, false, all});
    std::size_t shown = 0;
    for (std::size_t n = 1; n <= 25; ++n) {
      if (!report.Lines({n, Diagnostic::Kind::kWarning, "w", Finding::kDroppedBlanks}).empty())
        ++shown;
      if (!report.Lines({n, Diagnostic::Kind::kWarning, "w", Finding::kCtrlZ}).empty()) ++shown;
    }
    EXPECT_EQ(shown, all ? 50u : 20u);
    EXPECT_EQ(report.Counted(), all ? ""
                                    : "f: 15 more 'blanks-dropped' findings; -v shows them all\n"
                                      "f: 15 more 'ctrl-z' findings; -v shows them all\n");
  }
}

}  // namespace
