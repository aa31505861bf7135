// Writing the new file in place, and the races around replacing it, under
// real faults: a catchable signal at any write, the file converted onto
// itself killed and restored, a real read lease, a real ENOLCK, a mode
// changed during the run, an old file rewritten while it is read, a folder
// whose flush fails and journals that are not whole. What needs root,
// strace or a tool skips itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/convert_bytes.h"
#include "faults/in_place_cases.h"
#include "support/conversions.h"
#include "support/file_bytes.h"
#include "table/alias_table.h"

namespace {

using namespace in_place_cases;

// A catchable signal at any write while the file is written in place ends
// the run by that signal with the former content put back.
TEST_F(InPlace, SignalsLeaveTheFormerContent) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string previous = Converted("staff: ann\n");
  WriteFile(m_work / "old.txt", ManyMembers("staff", 4000));
  WriteFile(m_work / "new.txt", previous);
  fs::create_hard_link(m_work / "new.txt", m_work / "other.txt");
  const std::vector<int> writes = CallsOn(m_work, "write", "new.txt");
  ASSERT_GT(writes.size(), 2u);
  const struct {
    const char* name;
    int number;
  } signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& s : signals) {
    for (const int n : writes) {
      SCOPED_TRACE(std::string(s.name) + " at write " + std::to_string(n));
      WriteFile(m_work / "new.txt", previous);
      const ChildOutcome outcome =
          RunChild(Convert(m_work, Strace("inject=write:signal=" + std::string(s.name) +
                                          ":when=" + std::to_string(n))));
      EXPECT_EQ(outcome.status, 128 + s.number) << outcome.errors;
      EXPECT_EQ(outcome.errors, "");
      EXPECT_EQ(ReadFile(m_work / "other.txt"), previous);
      EXPECT_EQ(Leftovers(m_work), Names());
      if (HasFailure()) return;
    }
  }
}

// The manual page's own example, "aliasconv aliases aliases" on a file with
// a second name, killed while it overwrites the file: the next run restores
// the file before reading it, says so, and converts the old text.
TEST_F(InPlace, SamePathKilledThenRestored) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string oldFile = ManyMembers("staff", 3000);
  auto samePath = [&](const Names& wrapper) {
    ChildCommand command = Convert(m_work, wrapper);
    command.argv[command.argv.size() - 2] = "aliases";
    command.argv.back() = "aliases";
    return command;
  };
  WriteFile(m_work / "aliases", oldFile);
  fs::create_hard_link(m_work / "aliases", m_work / ".aliases.link");
  const fs::path log = m_work.parent_path() / "same-path.log";
  RunChild(samePath(Strace("trace=write", log.string())));
  // The second write into the file itself: its first block is overwritten.
  int n = 0, overwrite = 0, seen = 0;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" +++ ") != std::string::npos || line.find(" --- ") != std::string::npos)
      continue;
    ++n;
    if (line.find("/aliases>") != std::string::npos && ++seen == 2) overwrite = n;
  }
  fs::remove(log);
  ASSERT_GT(overwrite, 0);
  WriteFile(m_work / "aliases", oldFile);
  const ChildOutcome killed =
      RunChild(samePath(Strace("inject=write:signal=SIGKILL:when=" + std::to_string(overwrite))));
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  const std::string left = ReadFile(m_work / "aliases");
  EXPECT_NE(left, oldFile) << "not damaged: the kill came too early";
  EXPECT_TRUE(fs::exists(m_work / ".aliases.aliasconv-journal"));
  const ChildOutcome next = RunChild(samePath({}));
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.errors,
            "aliasconv: restored aliases from .aliases.aliasconv-journal left by an interrupted "
            "run\n");
  EXPECT_EQ(ReadFile(m_work / ".aliases.link"), Converted(oldFile));
  EXPECT_EQ(Leftovers(m_work), Names());
}

// A reader's lease on the new file (Samba's oplocks, an NFS server's
// delegations) is neither broken nor waited for by a replacement.
TEST_F(InPlace, ReadLeaseIsNotBroken) {
  const std::string oldFile = ManyMembers("staff", 500);
  WriteFile(m_work / "old.txt", oldFile);
  WriteFile(m_work / "new.txt", "before\r\n");
  // A broken lease is told by SIGIO, which would end this process.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &saved);
  const int holder = open((m_work / "new.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  if (fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
    close(holder);
    sigaction(SIGIO, &saved, nullptr);
    SKIP_WITHOUT_TOOL("no lease can be taken here");
  }
  const ChildOutcome outcome = RunChild(Convert(m_work));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(ReadFile(m_work / "new.txt"), Converted(oldFile));
  EXPECT_EQ(fcntl(holder, F_GETLEASE), F_RDLCK);
  close(holder);
  sigaction(SIGIO, &saved, nullptr);
}

// Where flock(2) is not supported (NFS without a lock daemon), the record
// lock serves; where neither is, the file is not written in place.
TEST_F(InPlace, LocksWithoutFlock) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string first = ManyMembers("first", 3000);
  const std::string second = ManyMembers("second", 2000);
  const Names outputs = {Converted(first), Converted(second)};
  WriteFile(m_work / "old.txt", first);
  WriteFile(m_work / "second.txt", second);
  WriteFile(m_work / "new.txt", "before\r\n");
  fs::create_hard_link(m_work / "new.txt", m_work / "other.txt");
  {
    SCOPED_TRACE("no lock at all");
    const ChildOutcome outcome =
        RunChild(Convert(m_work, Strace("inject=flock,fcntl:error=ENOLCK")));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "Can't lock new.txt");
    EXPECT_EQ(ReadFile(m_work / "other.txt"), "before\r\n");
    EXPECT_EQ(Leftovers(m_work), Names());
  }
  const Names noFlock = Strace("inject=flock:error=ENOLCK");
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    ChildCommand other = Convert(m_work, noFlock);
    other.argv[other.argv.size() - 2] = "second.txt";
    Child a(Convert(m_work, noFlock));
    Child b(other);
    for (const ChildOutcome& outcome : {a.Wait(), b.Wait()}) {
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.errors, "");
    }
    const std::string now = ReadFile(m_work / "other.txt");
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), now), outputs.end()) << now.size();
    if (HasFailure()) return;
  }
}

// A mode the owner changes while the run writes its temporary file is the
// one the file ends with when narrower, never a wider one.
TEST_F(InPlace, ModeChangedDuringTheRun) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const struct {
    mode_t before;
    mode_t during;
    mode_t after;
  } cases[] = {{0644, 0600, 0600}, {0600, 0644, 0600}, {0664, 0640, 0640}};
  WriteFile(m_work / "old.txt", ManyMembers("staff", 500));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.during));
    WriteFile(m_work / "new.txt", "before\r\n");
    fs::permissions(m_work / "new.txt", fs::perms(c.before));
    // The temporary file's flush waits half a second.
    Child run(Convert(m_work, Strace("inject=fsync:delay_enter=500000:when=1")));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::permissions(m_work / "new.txt", fs::perms(c.during));
    const ChildOutcome outcome = run.Wait();
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(ModeOf(m_work / "new.txt"), c.after);
  }
}

// An old file rewritten while it is read is read again: the run converts
// the version it read whole, never pieces of two.
TEST_F(InPlace, OldFileRewrittenWhileRead) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  // Longer than one read block, most of it comments.
  std::string first;
  while (first.size() < 100 * 1024) first += "# a comment line that the conversion drops\n";
  first += ManyMembers("first", 100);
  const std::string second = ManyMembers("second", 2000);
  WriteFile(m_work / "old.txt", first);
  const std::vector<int> reads = CallsOn(m_work, "read", "old.txt");
  ASSERT_GT(reads.size(), 1u);
  // The first block read, the run waits; meanwhile old.txt is rewritten.
  Child run(Convert(m_work,
                    Strace("inject=read:delay_exit=600000:when=" + std::to_string(reads.front()))));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  {
    std::ofstream out(m_work / "old.txt", std::ios::binary | std::ios::trunc);
    out << second;
  }
  const ChildOutcome outcome = run.Wait();
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(ReadFile(m_work / "new.txt"), Converted(second));
}

// A failed flush of the folder after the rename (or, in place, after the
// journal is removed) says what the file holds.
TEST_F(InPlace, FolderFlushFailsAtTheEnd) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string oldFile = ManyMembers("staff", 500);
  WriteFile(m_work / "old.txt", oldFile);
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "renamed");
    fs::remove(m_work / "other.txt");
    WriteFile(m_work / "new.txt", "before\r\n");
    if (inPlace) fs::create_hard_link(m_work / "new.txt", m_work / "other.txt");
    const std::vector<int> flushes = CallsOn(m_work, "fsync", "fsync(");
    ASSERT_FALSE(flushes.empty());
    WriteFile(m_work / "new.txt", "before\r\n");
    const ChildOutcome outcome = RunChild(
        Convert(m_work, Strace("inject=fsync:error=EIO:when=" + std::to_string(flushes.back()))));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "Wrote new.txt, but can't flush its folder");
    EXPECT_EQ(ReadFile(m_work / "new.txt"), Converted(oldFile));
    EXPECT_EQ(Leftovers(m_work), Names());
  }
}

// A journal that is not one, or not whole, restores nothing and is not lost:
// the run says so and stops, the file untouched, the journal kept aside; the
// next run converts.
TEST_F(InPlace, OnlyAWholeJournalOfOneselfRestores) {
  const std::string oldFile = ManyMembers("staff", 500);
  WriteFile(m_work / "old.txt", oldFile);
  const struct {
    const char* name;
    std::string journal;
  } cases[] = {
      {"the first layout, cut short", "aliasconv journal 1 1 2 420 9 0\nbefo"},
      {"no header", "before\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Leftovers(m_work)) fs::remove(m_work / name);
    WriteFile(m_work / "new.txt", "before\r\n");
    WriteFile(m_work / ".new.txt.aliasconv-journal", c.journal);
    const ChildOutcome outcome = RunChild(Convert(m_work));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.errors.starts_with(
        "aliasconv: new.txt was not restored from .new.txt.aliasconv-journal left by an "
        "interrupted run: it is not a whole journal; the journal is kept as "
        ".new.txt.aliasconv-journal.kept-"))
        << outcome.errors;
    EXPECT_EQ(ReadFile(m_work / "new.txt"), "before\r\n");
    const Names left = Leftovers(m_work);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadFile(m_work / left.front()), c.journal);
    const ChildOutcome next = RunChild(Convert(m_work));
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.errors, "");
    EXPECT_EQ(ReadFile(m_work / "new.txt"), Converted(oldFile));
  }
}

}  // namespace
