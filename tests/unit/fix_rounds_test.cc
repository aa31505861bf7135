// How many rounds of fixes a file takes. One settles a file whose normalised
// text fits; one past 31,999 bytes only in a later read block than some of
// its fixes can have those left out in a first round, while the text seemed
// to fit, and offered in a second, which finds it past sooner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/engine/file_check.h"
#include "check/fixes/fixed_text.h"
#include "oldformat/text_mode_input.h"

namespace {

// Definitions with blanks that their fixes escape, ten bytes more each.
std::string Blanks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += 'n';
    text += std::to_string(i);
    text += ": a b c d e f g h i j k\n";
  }
  return text;
}

// Comment lines of at least size bytes, which the text does not hold.
std::string Comments(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "#" + std::string(98, 'c') + "\n";
  return text;
}

// A definition of 10,003 normalised bytes.
std::string Long() { return "f: " + std::string(10000, 'm') + "\n"; }

bool Fails(const FileCheck& check) {
  for (const Diagnostic& d : check.diagnostics) {
    if (d.finding == Finding::kTextTooLong) return true;
  }
  return false;
}

TEST(FixRounds, PastTheCapacityInALaterBlockSettlesInTwo) {
  const struct {
    const char* what;
    std::string oldFile;
    int rounds;  // that change the file
    bool fails;  // the text past 31,999 bytes
  } cases[] = {
      {"fits", Blanks(1000), 1, false},
      {"past it in the first block", Blanks(1400) + Long(), 1, true},
      {"past it in a later block", Blanks(1400) + Comments(kReadBlockSize) + Long(), 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rounds = {c.oldFile};
    for (int round = 0; round < 4; ++round) {
      const FileCheck check = CheckOldBytes(rounds.back(), {});
      const std::string fixed = FixedText(rounds.back(), check.diagnostics);
      if (fixed == rounds.back()) break;
      rounds.push_back(fixed);
    }
    EXPECT_EQ(static_cast<int>(rounds.size()) - 1, c.rounds);
    const FileCheck last = CheckOldBytes(rounds.back(), {});
    EXPECT_EQ(Fails(last), c.fails);
  }
}

}  // namespace
