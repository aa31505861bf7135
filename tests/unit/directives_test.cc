/*
 * Tests Directives, which reads "# aliascheck: disable=" comments from fed bytes and says whether
 * a diagnostic is turned off. It is fed the text, told each definition's first and last lines, and
 * then asked about each diagnostic.
 */
#include "check/reading/directives.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A warning on line for finding; the text "w" plays no part in the answers.
Diagnostic On(std::size_t line, Finding finding) {
  return {line, Diagnostic::Kind::kWarning, "w", finding};
}

// Each file: the comment lines 1 and 4 around definitions on lines 2-3 and 5.
TEST(Directives, TurnOffTheirKindsForTheNextDefinitionOnly) {
  const std::string file =
      "# aliascheck: disable=blanks-dropped,no-such-id\n"
      "a: b c,\n"
      "  d e\n"
      "  #aliascheck:disable=ctrl-z\n"
      "f: g h\n";
  // The same bytes fed whole, and cut inside the first directive.
  for (const std::size_t cut : {file.size(), std::size_t{20}}) {
    Directives directives;
    // Cutting at byte 20, inside the first directive, must give the same answers as feeding the
    // file whole.
    directives.Feed(std::string_view(file).substr(0, cut), 1);
    directives.Feed(std::string_view(file).substr(cut), 1);
    directives.Definition(2, 3);
    directives.Definition(5, 5);
    EXPECT_TRUE(directives.Disabled(On(2, Finding::kDroppedBlanks))) << cut;
    EXPECT_TRUE(directives.Disabled(On(3, Finding::kDroppedBlanks))) << cut;
    EXPECT_FALSE(directives.Disabled(On(5, Finding::kDroppedBlanks))) << cut;
    EXPECT_FALSE(directives.Disabled(On(2, Finding::kCtrlZ))) << cut;
    EXPECT_TRUE(directives.Disabled(On(5, Finding::kCtrlZ))) << cut;
  }
}

TEST(Directives, DisableFileCoversEveryLine) {
  Directives directives;
  // disable-file holds even when indented, ended by CRLF and written after the definition it
  // covers.
  directives.Feed("a: b\n\t# aliascheck: disable-file=duplicate-name,case-twin\r\n", 1);
  EXPECT_TRUE(directives.Disabled(On(1, Finding::kDuplicateName)));
  EXPECT_TRUE(directives.Disabled(On(9, Finding::kCaseTwin)));
  EXPECT_FALSE(directives.Disabled(On(9, Finding::kDroppedBlanks)));
}

TEST(Directives, OtherCommentsTurnNothingOff) {
  Directives directives;
  // A missing colon, a missing "aliascheck:", or text before the '#' each keep a comment from
  // being a directive.
  directives.Feed(
      "# aliascheck disable=ctrl-z\n# disable=ctrl-z\nx # aliascheck: disable=ctrl-z\na: b\n", 1);
  directives.Definition(3, 4);
  EXPECT_FALSE(directives.Disabled(On(4, Finding::kCtrlZ)));
}

}  // namespace
