// The journal of a file written in place: its layout, and the judgement of
// what a file holds after an interrupted write, which decides between
// restoring it, removing the journal and leaving the file alone.
#include "files/journal.h"

#include <gtest/gtest.h>

#include <string>

#include "files/new_file.h"

namespace {

const std::string kFormer = "before: one\r\nsecond: two\r\n";
const std::string kOutput = "after: three, four\r\nfifth: six\r\nseventh: eight\r\n";

JournalHeader HeaderOf(const std::string& former, const std::string& output) {
  JournalHeader header;
  header.device = 2049;
  header.inode = 77;
  header.mode = 0644;
  header.fileSystem = 99;
  header.formerSize = former.size();
  header.formerHash = JournalHash(former);
  header.newSize = output.size();
  header.newHash = JournalHash(output);
  return header;
}

std::string JournalOf(const std::string& former, const std::string& output) {
  return JournalHeaderLine(HeaderOf(former, output)) + former + output;
}

// How far a journal reads back: every hash must match the bytes it covers.
TEST(Journal, ReadsAsFarAsItIsWhole) {
  const std::string whole = JournalOf(kFormer, kOutput);
  const JournalHeader header = HeaderOf(kFormer, kOutput);
  EXPECT_EQ(JournalHeaderLine(header), "aliasconv journal 2 2049 77 420 99 26 " +
                                           std::to_string(header.formerHash) + " 48 " +
                                           std::to_string(header.newHash) + "\n");
  const std::string line = JournalHeaderLine(header);
  const struct {
    const char* name;
    std::string journal;
    JournalState state;
  } cases[] = {
      {"whole", whole, JournalState::kWhole},
      {"new bytes cut short", whole.substr(0, whole.size() - 1), JournalState::kFormerOnly},
      {"a byte more", whole + "x", JournalState::kFormerOnly},
      {"a new byte changed", whole.substr(0, whole.size() - 1) + "x", JournalState::kFormerOnly},
      {"former bytes cut short", line + kFormer.substr(0, 5), JournalState::kHeaderOnly},
      {"a former byte changed", line + "X" + kFormer.substr(1) + kOutput,
       JournalState::kHeaderOnly},
      {"header only", line, JournalState::kHeaderOnly},
      {"no header", kFormer, JournalState::kUnreadable},
      {"empty", "", JournalState::kUnreadable},
      {"a field missing", "aliasconv journal 2 2049 77 420 99 26 1 47\n" + kFormer + kOutput,
       JournalState::kUnreadable},
      {"the first layout", "aliasconv journal 1 2049 77 420 8 1\nbefore\r\n",
       JournalState::kUnreadable},
  };
  for (const auto& c : cases) {
    const ParsedJournal parsed = ParseJournal(c.journal);
    EXPECT_EQ(parsed.state, c.state) << c.name;
    if (c.state == JournalState::kWhole) {
      EXPECT_EQ(parsed.former, kFormer);
      EXPECT_EQ(parsed.output, kOutput);
      EXPECT_EQ(parsed.header.fileSystem, 99u);
      EXPECT_EQ(parsed.header.mode, 0644u);
    }
  }
  EXPECT_EQ(JournalFileName("aliases"), ".aliases.aliasconv-journal");
  EXPECT_EQ(SharedJournalFileName(2049, 77), "aliasconv-2049-77.journal");
  EXPECT_EQ(KeptJournalName(".a.aliasconv-journal", std::string("\0\1\x3e", 3)),
            ".a.aliasconv-journal.kept-ABA");
}

// What the file holds decides: only what the interrupted write (or the
// putting back after it) can leave is restored.
TEST(Journal, TheFileBytesDecide) {
  const std::string f = kFormer, o = kOutput;
  const std::string whole = JournalOf(f, o);
  const std::string shortOutput = "x: y\r\n";
  const struct {
    const char* name;
    std::string journal;
    std::string now;
    JournalVerdict verdict;
  } cases[] = {
      {"untouched", whole, f, JournalVerdict::kUnneeded},
      {"written whole", whole, o, JournalVerdict::kUnneeded},
      {"a first block written", whole, o.substr(0, 10) + f.substr(10), JournalVerdict::kRestore},
      {"written past the former end", whole, o.substr(0, 30), JournalVerdict::kRestore},
      {"written, not yet cut", JournalOf(f, shortOutput),
       shortOutput + f.substr(shortOutput.size()), JournalVerdict::kRestore},
      {"put back in part", whole, f.substr(0, 8) + o.substr(8), JournalVerdict::kRestore},
      {"put back over a part", whole, f.substr(0, 4) + o.substr(4, 8) + f.substr(12),
       JournalVerdict::kRestore},
      {"put back, not yet cut", whole, f + o.substr(f.size()), JournalVerdict::kRestore},
      {"put back past the end of a cut file", JournalOf(f, shortOutput), f.substr(0, 10),
       JournalVerdict::kRestore},
      {"put back over a cut file", JournalOf(f, shortOutput),
       f.substr(0, 3) + shortOutput.substr(3), JournalVerdict::kRestore},
      {"cut shorter than either", JournalOf(f, shortOutput), f.substr(0, 4),
       JournalVerdict::kChanged},
      {"emptied by its user", whole, "", JournalVerdict::kChanged},
      {"edited in place", whole, "before: one\r\nsecond: 2\r\n", JournalVerdict::kChanged},
      {"another text written", whole, "staff: ann\r\n", JournalVerdict::kChanged},
      {"a part, then other bytes", whole, o.substr(0, 10) + "zzz" + f.substr(13),
       JournalVerdict::kChanged},
      {"a prefix of the former", whole, f.substr(0, 10), JournalVerdict::kChanged},
      {"the former and more", whole, f + "extra", JournalVerdict::kChanged},
      {"new bytes cut short, untouched", whole.substr(0, whole.size() - 3), f,
       JournalVerdict::kUnneeded},
      {"new bytes cut short, changed", whole.substr(0, whole.size() - 3),
       o.substr(0, 5) + f.substr(5), JournalVerdict::kChanged},
      {"former cut short, untouched", JournalHeaderLine(HeaderOf(f, o)) + f.substr(0, 3), f,
       JournalVerdict::kUnneeded},
      {"former cut short, changed", JournalHeaderLine(HeaderOf(f, o)), "other",
       JournalVerdict::kChanged},
      {"never filled", "", "anything", JournalVerdict::kUnneeded},
      {"not a journal", "garbage\n", f, JournalVerdict::kUnreadable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeJournal(c.journal, ParseJournal(c.journal), c.now), c.verdict) << c.name;
  }
}

// The mode a file is left with is never wider than the recorded one or the
// current one; set-ID bits return only where writing alone cleared them.
TEST(Journal, ModesAreNeverWidened) {
  const struct {
    std::uint64_t recorded, current, wanted;
  } cases[] = {
      {04755, 04755, 04755}, {04755, 0755, 04755}, {04755, 0700, 0700}, {02775, 0775, 02775},
      {0644, 0600, 0600},    {0600, 0644, 0600},   {0644, 04644, 0644}, {06755, 0750, 0750},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NarrowedMode(c.recorded, c.current), c.wanted)
        << std::oct << c.recorded << " then " << c.current;
  }
}

// What a run tells of a journal, for either program.
TEST(Journal, RecoveryMessages) {
  Recovery r;
  EXPECT_EQ(RecoveryMessage("aliasconv", "new.txt", r), "");
  r.journal = ".new.txt.aliasconv-journal";
  r.result = RecoveryResult::kRestored;
  EXPECT_EQ(RecoveryMessage("aliasconv", "new.txt", r),
            "aliasconv: restored new.txt from .new.txt.aliasconv-journal left by an interrupted "
            "run\n");
  r.result = RecoveryResult::kNotRestored;
  r.keptAs = ".new.txt.aliasconv-journal.kept-AB";
  EXPECT_EQ(RecoveryMessage("aliascheck", "new.txt", r),
            "aliascheck: new.txt was not restored from .new.txt.aliasconv-journal left by an "
            "interrupted run: new.txt has changed since; the journal is kept as "
            ".new.txt.aliasconv-journal.kept-AB\n");
}

}  // namespace
