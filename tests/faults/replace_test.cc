// Replacing the new file whole, under real faults: a full file system,
// failing system calls and signals injected by strace, and a second run
// writing the same file at once. The program runs as a child process.
// Afterwards the new file holds its former bytes or the whole conversion,
// and no temporary file is left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "faults/replace_cases.h"

namespace {

using namespace replace_cases;

TEST_F(Replace, FullFileSystemKeepsTheNewFile) {
  if (geteuid() != 0) SKIP_WITHOUT_TOOL("mounting a small tmpfs needs root");
  const std::string oldFile = ManyMembers("staff", 3000);
  const std::string output = Converted(oldFile);
  ASSERT_GT(output.size(), 3 * kTmpfsBytes);
  const std::string previous = Converted("staff: ann\n");
  const struct {
    const char* name;
    const char* folder;  // where the program runs, below the case folder
    const char* oldArg;
    const char* newArg;     // {case} stands for the case folder
    bool newExists;         // with a previous conversion (unless it is the old file)
    bool fillFirst;         // nothing is free before the run
    bool hardLink = false;  // new has a second name
  } cases[] = {
      {"same path", "fs", "aliases", "aliases", false, false},
      {"separate new holding a previous conversion", ".", "old.txt", "fs/aliases", true, false},
      {"a new file is not left behind", ".", "old.txt", "{case}/fs/new", false, false},
      {"no room at all", "fs", "../old.txt", "aliases", true, true},
      // Written in place: the only copy of the old text stays whole.
      {"same path with a second hard link", "fs", "aliases", "aliases", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = CaseFolder(c.name);
    fs::create_directories(folder / "fs");
    const Mounted tmpfs =
        Mounted::WithSystemCall("tmpfs", folder / "fs", "tmpfs", 0, kTmpfsOptions);
    if (!tmpfs.Ok()) SKIP_WITHOUT_TOOL("cannot mount a tmpfs: " + tmpfs.Error());
    std::string newArg = c.newArg;
    if (newArg.starts_with("{case}")) newArg.replace(0, 6, folder.string());
    const fs::path run = folder / c.folder;
    const fs::path oldPath = run / c.oldArg;
    const fs::path newPath = run / newArg;
    WriteFile(oldPath, oldFile);
    if (c.newExists) WriteFile(newPath, previous);
    if (c.hardLink) fs::create_hard_link(newPath, folder / "fs" / "other");
    if (c.fillFirst) FillUp(folder / "fs" / "filler");
    const std::optional<std::string> newBefore = ReadFileIfPresent(newPath);

    const ChildOutcome outcome = RunChild(Convert(run, c.oldArg, newArg));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "Can't write " + newArg);
    EXPECT_EQ(ReadFileIfPresent(newPath), newBefore);
    EXPECT_TRUE(SameBytes(ReadFile(oldPath), oldFile));
    EXPECT_EQ(LeftoverTemps(folder / "fs"), Names());
  }
}

// Each call of a kind failing in turn, on an output of five write blocks.
TEST_F(Replace, InjectedFailuresLeaveTheNewFileWhole) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string previous = Converted("staff: ann\n");
  ExpectInjections(
      {
          {"write", "ENOSPC", {kCantWrite}, true, ""},
          {"fsync", "ENOSPC", {kCantWrite}, true, ""},
          {"fsync", "EIO", {kCantWrite}, true, ""},
          {"close", "ENOSPC", {kCantWrite}, false, kCantWrite},
          {"rename,renameat,renameat2", "ENOSPC", {kCantWrite}, true, ""},
          // A new file that is a mount point of its own: written in place.
          {"rename,renameat,renameat2", "EXDEV", {}, false, ""},
          {"rename,renameat,renameat2", "EBUSY", {}, false, ""},
          {"openat",
           "ENOSPC",
           {"can't open old.txt", "Can't open new.txt"},
           false,
           "Can't open new.txt"},
          // A folder that refuses the temporary file: written in place; a
          // new file that refuses to be opened: not written at all.
          {"openat", "EACCES", {"can't open old.txt", "Can't open new.txt"}, false, ""},
          // A mode that cannot be given to the temporary file: written in
          // place.
          {"fchmod", "EPERM", {}, false, ""},
          {"fchown", "EPERM", {}, false, ""},
      },
      previous, [&](const std::string& now) { return SameBytes(now, previous); });
}

// Written in place (a second hard link), any failed call leaves the former
// content: it is journaled before the first byte is overwritten and put
// back on failure, and no journal stays. A journal the folder refuses goes
// to the user's own folder in /var/tmp instead.
TEST_F(Replace, InjectedFailuresInPlaceKeepTheFormerContent) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string previous = "before\r\n";
  WriteFile(m_work / "new.txt", previous);
  fs::create_hard_link(m_work / "new.txt", m_work / "other.txt");
  struct stat status {};
  ASSERT_EQ(stat((m_work / "new.txt").c_str(), &status), 0);
  const fs::path shared = "/var/tmp/aliasconv-" + std::to_string(geteuid()) + "/aliasconv-" +
                          std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) +
                          ".journal";
  ExpectInjections(
      {
          {"write", "ENOSPC", {kCantWrite}, false, kCantWrite},
          {"fsync", "EIO", {kCantWrite}, false, kCantWrite},
          {"close", "ENOSPC", {kCantWrite}, false, ""},
          {"fallocate", "ENOSPC", {kCantWrite}, true, ""},
          {"ftruncate", "EIO", {kCantWrite}, true, ""},
      },
      previous, [&](const std::string& now) {
        if (fs::exists(m_work / ".new.txt.aliasconv-journal") || fs::exists(shared)) {
          return testing::AssertionFailure() << "a journal was left";
        }
        return SameBytes(now, previous);
      });
  EXPECT_TRUE(fs::equivalent(m_work / "new.txt", m_work / "other.txt"));
}

// A signal at each write: SIGKILL may leave the temporary file but never a
// damaged new file; the others remove it and end the run as they would,
// unless the caller ignores them (nohup).
TEST_F(Replace, SignalsDuringWritesLeaveTheNewFileWhole) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string oldFile = ManyMembers("staff", kInjectedMembers);
  const std::string output = Converted(oldFile);
  const std::string previous = Converted("staff: ann\n");
  const struct {
    const char* name;
    int status;
    Names wrapper;
  } signals[] = {
      {"SIGKILL", 128 + SIGKILL, {}}, {"SIGTERM", 128 + SIGTERM, {}}, {"SIGINT", 128 + SIGINT, {}},
      {"SIGHUP", 128 + SIGHUP, {}},   {"SIGHUP", 0, {"nohup"}},
  };
  const fs::path folder = m_work;
  WriteFile(folder / "old.txt", oldFile);
  WriteFile(folder / "new.txt", previous);
  const std::vector<int> writes = CallsOnFiles(folder, "write").onFiles;
  ASSERT_GT(writes.size(), 1u);
  for (const auto& s : signals) {
    for (const int n : writes) {
      SCOPED_TRACE(std::string(s.name) + " at write " + std::to_string(n) +
                   (s.wrapper.empty() ? "" : " under " + s.wrapper.front()));
      WriteFile(folder / "new.txt", previous);
      RemoveLeftoverTemps(folder);
      const ChildOutcome outcome = UnderStrace(
          folder, std::string("inject=write:signal=") + s.name + ":when=" + std::to_string(n),
          "/dev/null", s.wrapper);
      EXPECT_EQ(outcome.status, s.status) << outcome.errors;
      const std::string now = ReadFile(folder / "new.txt");
      if (s.status == 128 + SIGKILL) {
        EXPECT_TRUE(now == previous || now == output) << now.size() << " bytes";
      } else {
        EXPECT_EQ(outcome.errors, "");
        EXPECT_TRUE(SameBytes(now, s.status == 0 ? output : previous));
        EXPECT_EQ(LeftoverTemps(folder), Names());
      }
      if (HasFailure()) return;
    }
  }
  RemoveLeftoverTemps(folder);
}

// Two runs with different old files writing one new file at once, by
// replacing it or, with a second hard link, in place under a lock.
TEST_F(Replace, ConcurrentRunsLeaveOneWholeOutput) {
#if defined(ALIASCONV_SANITIZE)
  // A sanitized run starts ten times slower, and the race is the file
  // system's, not the program's memory.
  constexpr int kPairs = 50;
#else
  constexpr int kPairs = 200;
#endif
  const std::string first = ManyMembers("first", 3000);
  const std::string second = ManyMembers("second", 2000);
  const Names outputs = {Converted(first), Converted(second)};
  const fs::path folder = m_work;
  WriteFile(folder / "first.txt", first);
  WriteFile(folder / "second.txt", second);
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "replaced");
    int firstWon = 0;
    fs::remove(folder / "new.txt");
    fs::remove(folder / "other.txt");
    if (inPlace) {
      WriteFile(folder / "new.txt", "");
      fs::create_hard_link(folder / "new.txt", folder / "other.txt");
    }
    for (int pair = 0; pair < kPairs; ++pair) {
      SCOPED_TRACE("pair " + std::to_string(pair));
      // Half the pairs create the new file, half replace it.
      if (!inPlace && pair % 2 == 0) fs::remove(folder / "new.txt");
      Child a(Convert(folder, "first.txt", "new.txt"));
      Child b(Convert(folder, "second.txt", "new.txt"));
      for (const ChildOutcome& outcome : {a.Wait(), b.Wait()}) {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, "");
      }
      const std::string now = ReadFile(folder / "new.txt");
      EXPECT_NE(std::find(outputs.begin(), outputs.end(), now), outputs.end())
          << now.size() << " bytes, neither output";
      if (inPlace) {
        EXPECT_EQ(fs::hard_link_count(folder / "new.txt"), 2u);
      }
      EXPECT_EQ(LeftoverTemps(folder), Names());
      if (HasFailure()) return;
      firstWon += now == outputs[0];
    }
    std::cout << (inPlace ? "in place" : "replaced") << ": the first run's output won " << firstWon
              << " of " << kPairs << " pairs\n";
  }
}

}  // namespace
