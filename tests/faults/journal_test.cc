// The in-place journal judged by the file's bytes, under real faults: a run
// killed (strace injecting SIGKILL) while it writes the new file in place,
// then the file given new bytes by its user in each way users do, on each
// file system of the table; the next aliasconv (with a good and a failing
// old file) and aliascheck --fix leave the user's bytes and say the journal
// was not restored. The case the journal exists for, killed in the middle
// of writing, keeps restoring; a journal of another disk with the same
// numbers is never applied. Root, strace and the mkfs tools are needed;
// without them a test skips itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "faults/journal_cases.h"

namespace {

using namespace journal_cases;

// How a user gives the file new bytes after the run was killed: done in the
// folder, the bytes the file then holds.
struct Change {
  const char* name;
  std::function<std::string(const fs::path& folder, const Texts& texts)> make;
};

// What runs next, and its program's name in its messages.
struct FollowUp {
  const char* name;
  Names argv;
  const char* program;
};

// After a killed run, whatever way the user gave the file new bytes, no
// later run puts the journal's bytes over them: each says which journal it
// found, that the file changed since, and that it was not restored, and
// keeps that journal aside.
TEST_F(Journal, ChangedFileIsNeverRestoredOver) {
  const Texts texts;
  const Change changes[] = {
      {"both names removed, a new file made",
       [](const fs::path& folder, const Texts&) {
         fs::remove(folder / "new.txt");
         fs::remove(folder / "other.txt");
         WriteFile(folder / "new.txt", "staff: anew\r\n");
         return std::string("staff: anew\r\n");
       }},
      {"edited in place",
       [](const fs::path& folder, const Texts&) {
         EXPECT_EQ(
             RunShell(folder, "printf 'EDITED\\r\\n' | dd of=new.txt conv=notrunc 2>/dev/null")
                 .status,
             0);
         return ReadFile(folder / "new.txt");
       }},
      {"cat > new.txt",
       [](const fs::path& folder, const Texts&) {
         WriteFile(folder / "backup.txt", "staff: backup\r\n");
         EXPECT_EQ(RunShell(folder, "cat backup.txt > new.txt").status, 0);
         return std::string("staff: backup\r\n");
       }},
      {"a run through the other name",
       [](const fs::path& folder, const Texts& t) {
         const ChildOutcome other =
             RunChild(Command(folder, {ALIASCONV_PROGRAM, "second.txt", "other.txt"}));
         EXPECT_EQ(other.status, 0) << other.errors;
         return Converted(t.second);
       }},
  };
  const FollowUp followUps[] = {
      {"aliasconv, a good old file", {ALIASCONV_PROGRAM, "old.txt", "new.txt"}, "aliasconv"},
      {"aliasconv, a failing old file", {ALIASCONV_PROGRAM, "missing.txt", "new.txt"}, "aliasconv"},
      {"aliascheck --fix", {ALIASCHECK_PROGRAM, "-q", "--fix", "new.txt"}, "aliascheck"},
  };
  int ran = 0;
  for (const std::string type : {"ext4", "btrfs", "tmpfs"}) {
    SCOPED_TRACE(type);
    const std::optional<Mounted> system = System(type);
    if (!system) continue;
    ++ran;
    const fs::path probe = system->Root() / "probe";
    Arrange(probe, texts);
    const std::vector<int> writes = WritesIntoTheFile(probe);
    ASSERT_GT(writes.size(), 2u);
    int cases = 0;
    for (const Change& change : changes) {
      for (const FollowUp& next : followUps) {
        SCOPED_TRACE(std::string(change.name) + ", then " + next.name);
        const fs::path folder = system->Root() / ("case" + std::to_string(++cases));
        Arrange(folder, texts);
        const ChildOutcome killed = Convert(folder, "old.txt", Killed(writes[1]));
        EXPECT_EQ(killed.status, 128 + SIGKILL);
        ASSERT_TRUE(fs::exists(folder / kJournal));
        const std::string journal = ReadFile(folder / kJournal);
        const std::string users = change.make(folder, texts);
        const ChildOutcome outcome = RunChild(Command(folder, next.argv));
        EXPECT_NE(outcome.status, 0);
        const std::string said = std::string(next.program) + ": new.txt was not restored from " +
                                 kJournal +
                                 " left by an interrupted run: new.txt has changed since; the "
                                 "journal is kept as " +
                                 kJournal + ".kept-";
        EXPECT_TRUE(outcome.errors.starts_with(said)) << outcome.errors;
        EXPECT_EQ(ReadFile(folder / "new.txt"), users);
        EXPECT_FALSE(fs::exists(folder / kJournal));
        const Names kept = Kept(folder);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadFile(folder / kept.front()), journal);
        EXPECT_NE(outcome.errors.find(kept.front()), std::string::npos) << outcome.errors;
        if (HasFailure()) return;
      }
    }
  }
  if (ran == 0) SKIP_WITHOUT_TOOL("no file system of the table could be mounted");
}

// The case the journal exists for: killed in the middle of writing the
// file, the next run puts the former bytes back, says so, and converts.
TEST_F(Journal, KilledMidWriteIsRestored) {
  const Texts texts;
  int ran = 0;
  for (const std::string type : {"ext4", "btrfs", "tmpfs"}) {
    SCOPED_TRACE(type);
    const std::optional<Mounted> system = System(type);
    if (!system) continue;
    ++ran;
    const fs::path folder = system->Root() / "case";
    Arrange(folder, texts);
    const std::vector<int> writes = WritesIntoTheFile(folder);
    ASSERT_GT(writes.size(), 2u);
    for (std::size_t i = 1; i < writes.size(); ++i) {
      SCOPED_TRACE("killed at write " + std::to_string(i + 1) + " into the file");
      Arrange(folder, texts);
      Convert(folder, "old.txt", Killed(writes[i]));
      EXPECT_NE(ReadFile(folder / "other.txt"), texts.previous);
      const ChildOutcome next = Convert(folder);
      EXPECT_EQ(next.status, 0);
      EXPECT_EQ(next.errors,
                "aliasconv: restored new.txt from " + kJournal + " left by an interrupted run\n");
      EXPECT_EQ(ReadFile(folder / "other.txt"), texts.output);
      EXPECT_FALSE(fs::exists(folder / kJournal));
      EXPECT_EQ(Kept(folder), Names());
      if (HasFailure()) return;
    }
  }
  if (ran == 0) SKIP_WITHOUT_TOOL("no file system of the table could be mounted");
}

// A journal kept in the user's folder for a file on one disk is never put
// over a file on a new disk that has the same device and inode numbers.
TEST_F(Journal, NewDiskWithTheSameNumbers) {
  const Texts texts;
  for (const std::string type : {"ext4", "xfs", "btrfs", "tmpfs"}) {
    SCOPED_TRACE(type);
    struct stat first {};
    fs::path journal;
    {
      const std::optional<Mounted> system = System(type);
      if (!system) continue;
      const fs::path folder = system->Root() / "case";
      Arrange(folder, texts);
      const std::vector<int> writes = WritesIntoTheFile(folder);
      ASSERT_GT(writes.size(), 2u);
      Arrange(folder, texts);
      // The folder takes no new file: the journal goes to the user's own.
      ASSERT_EQ(RunShell(folder, "chattr +i .").status, 0);
      Convert(folder, "old.txt", Killed(writes[1]));
      stat((folder / "new.txt").c_str(), &first);
      journal = "/var/tmp/aliasconv-0/aliasconv-" + std::to_string(first.st_dev) + "-" +
                std::to_string(first.st_ino) + ".journal";
      EXPECT_TRUE(fs::exists(journal));
      RunShell(folder, "chattr -i .");
    }
    const std::optional<Mounted> system = System(type);
    if (!system) continue;
    const fs::path folder = system->Root() / "case";
    Arrange(folder, texts);
    struct stat second {};
    stat((folder / "new.txt").c_str(), &second);
    if (second.st_dev != first.st_dev || second.st_ino != first.st_ino) {
      std::cout << type << ": the new disk has other numbers; nothing to mix up\n";
      fs::remove(journal);
      continue;
    }
    const std::string before = ReadFile(journal);
    const ChildOutcome outcome = Convert(folder);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.errors.starts_with(
        "aliasconv: new.txt was not restored from " + journal.string() +
        " left by an interrupted run: it was made for a file on another file system; the "
        "journal is kept as " +
        journal.string() + ".kept-"))
        << outcome.errors;
    EXPECT_EQ(ReadFile(folder / "other.txt"), texts.previous);
    EXPECT_FALSE(fs::exists(journal));
    for (const std::string& name : Kept(journal.parent_path())) {
      if (!name.starts_with(journal.filename().string())) continue;
      EXPECT_EQ(ReadFile(journal.parent_path() / name), before);
      fs::remove(journal.parent_path() / name);
    }
  }
}

}  // namespace
