// The in-place journal's protections under real faults: a set-ID bit the
// owner took away is not given back, a failed put-back says where the
// former content is, and names another user planted (the user's folder for
// journals, a journal beside the file) are refused or left alone. Root,
// strace and mkfs.ext4 are needed; without them a test skips itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "faults/journal_cases.h"

namespace {

using namespace journal_cases;

// A set-ID bit the owner took away, after the killed run or while the file
// is written, is not given back by the restore or the write; one that only
// writing cleared (by a user other than root) is.
TEST_F(Journal, SetIdBitsAreNeverWidened) {
  const Texts texts;
  const std::optional<Mounted> system = System("ext4");
  if (!system) return;
  const struct {
    const char* name;
    std::optional<uid_t> user;
    mode_t chmodAfterKill;  // 0: none
    mode_t after;
  } cases[] = {
      {"root, chmod 0700 after the killed run", std::nullopt, 0700, 0700},
      {"root, chmod u-s after the killed run", std::nullopt, 0755, 0755},
      {"root, nothing changed", std::nullopt, 0, 04755},
      {"its owner, chmod 0700 after the killed run", kNobody, 0700, 0700},
      // The killed write cleared the bit, as the kernel does for a writer
      // without CAP_FSETID: it cannot be told from its owner's chmod u-s.
      {"its owner, nothing changed", kNobody, 0, 0755},
  };
  int cases_ = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = system->Root() / ("case" + std::to_string(++cases_));
    Arrange(folder, texts);
    fs::permissions(folder, fs::perms(0777));
    for (const char* name : {"new.txt", "old.txt", "second.txt"}) {
      if (c.user) {
        ASSERT_EQ(chown((folder / name).c_str(), *c.user, *c.user), 0);
      }
    }
    fs::permissions(folder / "new.txt", fs::perms(04755));
    const std::vector<int> writes = WritesIntoTheFile(folder, c.user);
    ASSERT_GT(writes.size(), 2u);
    WriteFile(folder / "new.txt", texts.previous);
    fs::permissions(folder / "new.txt", fs::perms(04755));
    Convert(folder, "old.txt", Killed(writes[1]), c.user);
    ASSERT_TRUE(fs::exists(folder / kJournal));
    if (c.chmodAfterKill != 0) fs::permissions(folder / "new.txt", fs::perms(c.chmodAfterKill));
    const ChildOutcome next = Convert(folder, "old.txt", {}, c.user);
    EXPECT_EQ(next.status, 0) << next.errors;
    std::string said =
        "aliasconv: restored new.txt from " + kJournal + " left by an interrupted run\n";
    if ((c.after & 06000) == 0) {
      char modes[64];
      std::snprintf(modes, sizeof modes, "%04o now", static_cast<unsigned>(c.after));
      said += std::string("aliasconv: new.txt had mode 4755 when that run began and has ") + modes +
              ": its set-ID bits were not given back\n";
    }
    EXPECT_EQ(next.errors, said);
    EXPECT_EQ(ReadFile(folder / "other.txt"), texts.output);
    EXPECT_EQ(ModeOf(folder / "new.txt"), c.after) << std::oct << ModeOf(folder / "new.txt");
  }
  // Taken away while the file is written in place: its second write waits
  // half a second.
  SCOPED_TRACE("chmod 0700 during the write");
  const fs::path folder = system->Root() / "during";
  Arrange(folder, texts);
  fs::permissions(folder / "new.txt", fs::perms(04755));
  const std::vector<int> writes = WritesIntoTheFile(folder);
  ASSERT_GT(writes.size(), 2u);
  WriteFile(folder / "new.txt", texts.previous);
  fs::permissions(folder / "new.txt", fs::perms(04755));
  Child run(Command(folder, {ALIASCONV_PROGRAM, "old.txt", "new.txt"},
                    {"strace", "-f", "-o", "/dev/null", "-e",
                     "inject=write:delay_enter=500000:when=" + std::to_string(writes[1])}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  fs::permissions(folder / "new.txt", fs::perms(0700));
  const ChildOutcome outcome = run.Wait();
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(ReadFile(folder / "other.txt"), texts.output);
  EXPECT_EQ(ModeOf(folder / "new.txt"), 0700u) << std::oct << ModeOf(folder / "new.txt");
}

// When writing fails and so does putting the former bytes back, the run
// says where they are; the next run restores from there.
TEST_F(Journal, FailedPutBackSaysWhereTheFormerContentIs) {
  const Texts texts;
  const fs::path folder = m_work / "case";
  Arrange(folder, texts);
  const std::vector<int> writes = WritesIntoTheFile(folder);
  ASSERT_GT(writes.size(), 2u);
  Arrange(folder, texts);
  // The former bytes go back by pwrite, the new ones by write.
  const ChildOutcome failed =
      Convert(folder, "old.txt",
              {"strace", "-f", "-o", "/dev/null", "-e",
               "inject=write:error=ENOSPC:when=" + std::to_string(writes[1]), "-e",
               "inject=pwrite64:error=EIO"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.errors,
            "Can't write new.txt\naliasconv: new.txt may have been left part "
            "written; its former content is in " +
                kJournal + "\n");
  EXPECT_TRUE(fs::exists(folder / kJournal));
  const ChildOutcome next = Convert(folder);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.errors,
            "aliasconv: restored new.txt from " + kJournal + " left by an interrupted run\n");
  EXPECT_EQ(ReadFile(folder / "other.txt"), texts.output);
}

// The same for aliascheck --fix, whose report then says where the former
// bytes are; the next --fix restores them and fixes.
TEST_F(Journal, FailedPutBackOfFixesSaysWhereTheFormerContentIs) {
  std::string unfixed;
  for (int i = 0; i < 1000; ++i) {
    unfixed += "list" + std::to_string(i) + ": ann bob, carol  # " + std::string(100, '-') + '\n';
  }
  const fs::path folder = m_work / "case";
  fs::create_directories(folder);
  WriteFile(folder / "new.txt", unfixed);
  fs::create_hard_link(folder / "new.txt", folder / "other.txt");
  const Names fix = {ALIASCHECK_PROGRAM, "-q", "--fix", "new.txt"};
  const std::vector<int> writes = WritesIntoTheFile(folder, std::nullopt, fix);
  ASSERT_GE(writes.size(), 2u);
  const std::string fixed = ReadFile(folder / "new.txt");
  ASSERT_NE(fixed, unfixed);
  WriteFile(folder / "new.txt", unfixed);
  const ChildOutcome failed =
      RunChild(Command(folder, fix,
                       {"strace", "-f", "-o", "/dev/null", "-e",
                        "inject=write:error=ENOSPC:when=" + std::to_string(writes[1]), "-e",
                        "inject=pwrite64:error=EIO"}));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.errors,
            "aliascheck: new.txt: can't write the fixes\naliascheck: new.txt may have been left "
            "part written; its former content is in " +
                kJournal + "\n");
  EXPECT_TRUE(fs::exists(folder / kJournal));
  const ChildOutcome next = RunChild(Command(folder, fix));
  EXPECT_EQ(next.status, 0) << next.errors;
  EXPECT_EQ(next.errors,
            "aliascheck: restored new.txt from " + kJournal + " left by an interrupted run\n");
  EXPECT_EQ(ReadFile(folder / "other.txt"), fixed);
}

// The user's own folder for journals (the file's folder taking none):
// planted by another user, it is refused with the reason and the file is
// not written; another user's journal planted beside the file is neither
// believed nor touched.
TEST_F(Journal, PlantedNamesAreRefused) {
  const Texts texts;
  const std::optional<Mounted> system = System("ext4");
  if (!system) return;
  const std::string users = "/var/tmp/aliasconv-" + std::to_string(kStranger);
  const struct {
    const char* name;
    std::string plant;
    std::string why;
  } cases[] = {
      {"owned by another user",
       "mkdir -m 0777 " + users + " && chown " + std::to_string(kNobody) + " " + users,
       users + " is owned by user " + std::to_string(kNobody)},
      {"a symbolic link", "ln -s /tmp " + users, users + " is a symbolic link"},
      {"open to others",
       "mkdir -m 0777 " + users + " && chown " + std::to_string(kStranger) + " " + users,
       users + " is open to others (mode 0777)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = system->Root() / ("case" + std::to_string(++n));
    Arrange(folder, texts);
    ASSERT_EQ(RunShell(folder, "chown " + std::to_string(kStranger) +
                                   " new.txt && chmod 0777 . && rm -rf " + users + " && " +
                                   c.plant + " && chattr +i .")
                  .status,
              0);
    const ChildOutcome outcome = Convert(folder, "old.txt", {}, kStranger);
    RunShell(folder, "chattr -i . && rm -rf " + users);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors,
              "Can't write new.txt\naliasconv: no journal of new.txt can be kept: " + c.why + "\n");
    EXPECT_EQ(ReadFile(folder / "other.txt"), texts.previous);
  }
  SCOPED_TRACE("another user's journal beside the file");
  const fs::path folder = system->Root() / "sticky";
  Arrange(folder, texts);
  fs::permissions(folder, fs::perms(01777));
  WriteFile(folder / kJournal, "planted\n");
  ASSERT_EQ(chown((folder / kJournal).c_str(), kNobody, kNobody), 0);
  const ChildOutcome outcome = Convert(folder);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(ReadFile(folder / "other.txt"), texts.output);
  EXPECT_EQ(ReadFile(folder / kJournal), "planted\n");
  // Nor does it hide the user's own journal, kept in /var/tmp once the
  // folder takes no new file: a run killed then is still restored.
  // (Counted before: the count's log cannot be made there then.)
  const std::vector<int> writes = WritesIntoTheFile(folder);
  WriteFile(folder / "new.txt", texts.previous);
  ASSERT_GT(writes.size(), 2u);
  ASSERT_EQ(RunShell(folder, "chattr +i .").status, 0);
  Convert(folder, "old.txt", Killed(writes[1]));
  struct stat status {};
  stat((folder / "new.txt").c_str(), &status);
  const std::string journal = "/var/tmp/aliasconv-0/aliasconv-" + std::to_string(status.st_dev) +
                              "-" + std::to_string(status.st_ino) + ".journal";
  EXPECT_TRUE(fs::exists(journal));
  const ChildOutcome next = Convert(folder);
  RunShell(folder, "chattr -i .");
  EXPECT_EQ(next.status, 0) << next.errors;
  EXPECT_EQ(next.errors,
            "aliasconv: restored new.txt from " + journal + " left by an interrupted run\n");
  EXPECT_EQ(ReadFile(folder / "other.txt"), texts.output);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(ReadFile(folder / kJournal), "planted\n");
}

// A run that keeps its journal in the user's folder tells what else the
// folder holds (a journal waiting for another file's next run, one kept
// aside that no run restores) and touches neither.
TEST_F(Journal, LeftoversInTheUsersFolderAreTold) {
  const Texts texts;
  const std::optional<Mounted> system = System("ext4");
  if (!system) return;
  const fs::path folder = system->Root() / "case";
  Arrange(folder, texts);
  const std::vector<int> writes = WritesIntoTheFile(folder);
  ASSERT_GT(writes.size(), 2u);
  Arrange(folder, texts);
  WriteFile(folder / "second.txt", texts.previous);
  // The folder takes no new file: the journals go to the user's own.
  ASSERT_EQ(RunShell(folder, "chattr +i .").status, 0);
  Convert(folder, "old.txt", Killed(writes[1]));
  struct stat first {};
  stat((folder / "new.txt").c_str(), &first);
  const fs::path users = "/var/tmp/aliasconv-" + std::to_string(geteuid());
  const fs::path waiting = users / ("aliasconv-" + std::to_string(first.st_dev) + "-" +
                                    std::to_string(first.st_ino) + ".journal");
  ASSERT_TRUE(fs::exists(waiting));
  const fs::path kept = users / "aliasconv-zz.journal.kept-test";
  WriteFile(kept, "kept\n");

  const ChildOutcome outcome =
      RunChild(Command(folder, {ALIASCONV_PROGRAM, "old.txt", "second.txt"}));
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(ReadFile(folder / "second.txt"), texts.output);
  for (const std::string& line :
       {"aliasconv: " + waiting.string() +
            " holds the former content of another file that an interrupted run wrote in "
            "place; the next run that writes that file restores it if the file still holds "
            "what that run left\n",
        "aliasconv: " + kept.string() +
            " was kept aside by an earlier run and no run restores it; remove it once its "
            "content is safe\n"}) {
    EXPECT_NE(outcome.errors.find(line), std::string::npos) << outcome.errors;
  }
  EXPECT_TRUE(fs::exists(waiting));
  EXPECT_EQ(ReadFile(kept), "kept\n");

  // The waiting journal still restores its own file.
  const ChildOutcome again = Convert(folder);
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_TRUE(again.errors.starts_with("aliasconv: restored new.txt from " + waiting.string()))
      << again.errors;
  EXPECT_EQ(ReadFile(folder / "new.txt"), texts.output);
  EXPECT_FALSE(fs::exists(waiting));
  fs::remove(kept);
  RunShell(folder, "chattr -i .");
}

}  // namespace
