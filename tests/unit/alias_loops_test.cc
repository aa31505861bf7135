/*
 * Tests the alias-loop finding in two ways: through the whole file check on small texts, and
 * through AliasLoops on a graph built directly. Loops turns each loop diagnostic into one string,
 * and Chain builds chain or ring files of any length. The cases fix where a loop is reported, its
 * related places and advice, and when nothing is reported. The last test times a 200,000-alias
 * search to show that it copes without recursion.
 */
#include "check/graph/alias_loops.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "check/engine/file_check.h"
#include "check/graph/alias_graph.h"
#include "common/lead_bytes.h"

namespace {

// Each alias-loop finding of text as "LINE: HEADLINE | NOTE | NOTE...",
// its related places as "LINE:COLUMN TEXT", and whether an advice line
// speaks of a backslash.
std::vector<std::string> Loops(const std::string& text, const CheckSettings& settings = {}) {
  std::vector<std::string> found;
  // Only alias-loop diagnostics are kept, and each becomes one line so that a case can compare a
  // whole report at once, e.g. "1:0 'a' forwards into a loop of 2 aliases..." followed by its
  // related places.
  for (const Diagnostic& d : CheckOldBytes(text, LeadByteSet(), settings).diagnostics) {
    if (d.finding != Finding::kAliasLoop) continue;
    std::string shown = std::to_string(d.line) + ':' + std::to_string(d.column) + ' ' + d.headline;
    for (const RelatedPlace& place : d.related)
      shown += " | " + std::to_string(place.line) + ':' + std::to_string(place.column) + ' ' +
               place.text;
    // Advice is cut down: any mention of a backslash becomes a fixed marker, while advice
    // containing "in all forward", about a group larger than the loop shown, is kept word for
    // word.
    for (const std::string& advice : d.advice) {
      if (advice.find("backslash") != std::string::npos) shown += " | (backslash advice)";
      if (advice.find("in all forward") != std::string::npos) shown += " | " + advice;
    }
    found.push_back(shown);
  }
  return found;
}

// A file of n aliases each listing the next, the last listing the first
// when loop is set.
std::string Chain(std::size_t n, bool loop) {
  std::string text;
  // Line k defines ck listing c(k+1), and with loop set the last line points back to c0; e.g. n=2
  // without loop gives "c0: c1\nc1: c2\n", and with loop gives "c0: c1\nc1: c0\n".
  for (std::size_t k = 0; k < n; ++k)
    text += 'c' + std::to_string(k) + ": c" + std::to_string(loop && k + 1 == n ? 0 : k + 1) + '\n';
  return text;
}

struct LoopCase {
  const char* name;
  std::string text;
  std::vector<std::string> loops;
};

// Each loop is told once, on its member defined earliest in the file, with one related place per
// step; names fold case, an alias listing itself is no loop, and only an alias's first definition
// is followed.
TEST(AliasLoop, FoundOnceOnTheFirstAliasWithEachStep) {
  const std::string kTail = " forwards into a loop of ";
  const std::string kEnd = " aliases: no message to them reaches a mailbox";
  const std::vector<LoopCase> cases = {
      {"one alias listing itself is a self member, no loop", "a: a, b\n", {}},
      {"two",
       "a: b\nb: a\n",
       {"1:0 'a'" + kTail + "2" + kEnd +
        " | 1:3 'a' (line 1) lists 'b' | 2:3 'b' (line 2) lists 'a'"}},
      {"three, found on the first defined though entered later",
       "x: ops\nstaff: ops\nops: oncall\noncall: staff\n",
       {"2:0 'staff'" + kTail + "3" + kEnd +
        " | 2:7 'staff' (line 2) lists 'ops' | 3:5 'ops' (line 3) lists 'oncall' | 4:8 'oncall' "
        "(line 4) lists 'staff'"}},
      {"four, names folded",
       "A: b\nB: C\nc: D\nd: a\n",
       {"1:0 'A'" + kTail + "4" + kEnd +
        " | 1:3 'A' (line 1) lists 'B' | 2:3 'B' (line 2) lists 'c' | 3:3 'c' (line 3) lists 'd' "
        "| 4:3 'd' (line 4) lists 'A'"}},
      {"a member after a backslash",
       "mck: \\mck2, x\nmck2: mck\n",
       {"1:0 'mck'" + kTail + "2" + kEnd +
        " | 1:5 'mck' (line 1) lists 'mck2', written after a backslash | 2:6 'mck2' (line 2) lists "
        "'mck' | (backslash advice)"}},
      {"no loop: a chain and a diamond", "a: b, c\nb: d\nc: d\nd: ann\n", {}},
      {"two loops, each told",
       "a: b\nb: a\nc: d\nd: c\n",
       {"1:0 'a'" + kTail + "2" + kEnd +
            " | 1:3 'a' (line 1) lists 'b' | 2:3 'b' (line 2) lists 'a'",
        "3:0 'c'" + kTail + "2" + kEnd +
            " | 3:3 'c' (line 3) lists 'd' | 4:3 'd' (line 4) lists 'c'"}},
      {"a group larger than its shortest loop",
       "a: b\nb: a, c\nc: a\n",
       {"1:0 'a'" + kTail + "2" + kEnd +
        " | 1:3 'a' (line 1) lists 'b' | 2:3 'b' (line 2) lists 'a' | 3 aliases in all forward "
        "into each other with these: break every loop"}},
      {"a second definition is not followed", "a: b\nb: ann\nb: a\n", {}},
      {"a directive turns it off", "# aliascheck: disable=alias-loop\na: b\nb: a\n", {}},
  };
  for (const LoopCase& c : cases) EXPECT_EQ(Loops(c.text), c.loops) << c.name;
  // Excluding the finding through settings silences it, just as the directive case does.
  CheckSettings excluded;
  excluded.excluded = {Finding::kAliasLoop};
  EXPECT_TRUE(Loops("a: b\nb: a\n", excluded).empty());
}

TEST(AliasLoop, ThroughALongChainAndAWholeFileLoop) {
  // 2,000 aliases fit in what the converter holds.
  std::string longChain = "start: c0\n" + Chain(2000, false) + "c2000: start\n";
  const std::vector<std::string> loops = Loops(longChain);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0].substr(0, 46), "1:0 'start' forwards into a loop of 2002 alias");
  const std::vector<std::string> whole = Loops(Chain(2000, true));
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].substr(0, 43), "1:0 'c0' forwards into a loop of 2000 alias");
  // Without the closing lines, c1999 lists the undefined c2000, a mailbox, so there is no loop.
  EXPECT_TRUE(Loops(Chain(2000, false)).empty());
}

// The search keeps its own stack: 200,000 aliases in a chain or a loop, far
// more than a recursion could take, in linear time.
TEST(AliasLoop, TwoHundredThousandAliasesWithoutRecursion) {
  constexpr std::size_t kAliases = 200000;
  for (const bool loop : {false, true}) {
    AliasGraph graph;
    std::vector<std::string> names;
    // names holds one more name than there are aliases, so the last alias of the chain can list
    // c200000, which is never defined.
    for (std::size_t k = 0; k <= kAliases; ++k) names.push_back('c' + std::to_string(k));
    for (std::size_t k = 0; k < kAliases; ++k) {
      const std::string& next = names[loop && k + 1 == kAliases ? 0 : k + 1];
      graph.AddAlias(names[k], {k + 1, 0}, {{next, {k + 1, 4}}});
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<AliasLoop> loops = AliasLoops(graph);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time is only printed; no bound is asserted, so a slowdown shows in the log rather than
    // as a failure.
    std::printf("%s of %zu aliases: loops found in %.3f s\n", loop ? "loop" : "chain", kAliases,
                seconds);
    if (!loop) {
      EXPECT_TRUE(loops.empty());
      continue;
    }
    ASSERT_EQ(loops.size(), 1u);
    // The ring is one group of all kAliases aliases with one step per alias, and the steps start
    // at c0.
    EXPECT_EQ(loops[0].groupSize, kAliases);
    EXPECT_EQ(loops[0].steps.size(), kAliases);
    EXPECT_EQ(graph.Spelling(loops[0].steps[0]), "c0");
  }
}

}  // namespace
