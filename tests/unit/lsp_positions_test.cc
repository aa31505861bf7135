// The language server's positions: counted in the encoding agreed at
// initialisation, and the checker's places mapped to the client's positions
// and back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/lsp/positions.h"
#include "unit/lsp_messages.h"

namespace {

using namespace lsp_messages;

TEST(LspServer, CountsPositionsInTheEncodingAgreed) {
  // The blanks of '𝄞 ann bob' sit after a name of 'ä' (two bytes, one
  // UTF-16 unit) and a character above U+FFFF (four bytes, two units).
  const std::string text =
      "st\xC3\xA4"
      "ff: \xF0\x9D\x84\x9E ann bob\n";
  struct Case {
    const char* name;
    Json capabilities;
    const char* encoding;
    Json range;
  };
  const std::vector<Case> cases = {
      {"no encoding offered", Json::object(), "utf-16", Range(0, 7, 17)},
      {"UTF-16 only",
       {{"general", {{"positionEncodings", {"utf-16"}}}}},
       "utf-16",
       Range(0, 7, 17)},
      {"UTF-8 offered",
       {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}},
       "utf-8",
       Range(0, 8, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Served served = Serve(Initialize(c.capabilities) + Open(text));
    ASSERT_EQ(served.messages.size(), 2u);
    EXPECT_EQ(served.messages[0]["result"]["capabilities"]["positionEncoding"], c.encoding);
    EXPECT_EQ(served.messages[1]["params"]["diagnostics"][0]["range"], c.range);
  }
}

TEST(LspPositions, MapsCheckerPlacesToClientPositionsAndBack) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;    // the checker's, from 1
    std::size_t column;  // bytes
    lsp::Encoding encoding;
    bool end;
    lsp::Position expected;
  };
  using lsp::Encoding;
  const std::vector<Case> cases = {
      {"first byte", "ab\ncd\n", 2, 1, Encoding::kUtf16, false, {1, 1}},
      {"CR LF ends a line once", "ab\r\ncd\r\n", 2, 1, Encoding::kUtf16, false, {1, 1}},
      {"the CR of CR LF ends the line", "ab\r\ncd\r\n", 1, 2, Encoding::kUtf16, false, {0, 2}},
      {"past the CR of CR LF", "ab\r\ncd\r\n", 1, 3, Encoding::kUtf16, false, {0, 2}},
      {"a lone CR ends a client's line", "a\rb c\n", 1, 3, Encoding::kUtf16, false, {1, 1}},
      {"two bytes, one unit", "\xC3\xA4x\n", 1, 2, Encoding::kUtf16, false, {0, 1}},
      {"two bytes in UTF-8", "\xC3\xA4x\n", 1, 2, Encoding::kUtf8, false, {0, 2}},
      {"four bytes, two units", "\xF0\x9D\x84\x9Ex\n", 1, 4, Encoding::kUtf16, false, {0, 2}},
      {"inside a character: its start",
       "\xF0\x9D\x84\x9Ex\n",
       1,
       2,
       Encoding::kUtf16,
       false,
       {0, 0}},
      {"inside a character, an end: after it",
       "\xF0\x9D\x84\x9Ex\n",
       1,
       2,
       Encoding::kUtf16,
       true,
       {0, 2}},
      {"past the line's end", "ab\ncd\n", 1, 9, Encoding::kUtf16, false, {0, 2}},
      {"a line past the end", "ab\n", 5, 0, Encoding::kUtf16, false, {1, 0}},
      {"the file as a whole", "ab\n", 0, 0, Encoding::kUtf16, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const lsp::LineIndex lines(c.text);
    const std::size_t offset = lines.OffsetOf(c.text, c.line, c.column);
    const lsp::Position got = lines.PositionOf(c.text, offset, c.encoding, c.end);
    EXPECT_EQ(got.line, c.expected.line);
    EXPECT_EQ(got.character, c.expected.character);
    if (!c.end) {
      // Back to the offset, unless the place was inside a character or a line break.
      const std::size_t back = lines.OffsetAt(c.text, got, c.encoding);
      EXPECT_LE(back, offset);
      EXPECT_EQ(lines.PositionOf(c.text, back, c.encoding).character, got.character);
    }
  }
}

}  // namespace
