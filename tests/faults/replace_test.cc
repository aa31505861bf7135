// Replacing the new file whole, under real faults: a full file system,
// failing system calls and signals injected by strace, and a second run
// writing the same file at once; then the cases where the file is written
// in place instead, or refused. The program runs as a child process.
// Afterwards the new file holds its former bytes or the whole conversion,
// and no temporary file is left beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/lead_bytes.h"
#include "driver/convert_bytes.h"
#include "support/child_process.h"
#include "support/conversions.h"
#include "support/file_bytes.h"
#include "support/file_status.h"
#include "support/mounted.h"
#include "support/real_tools.h"
#include "support/test_folder.h"
#include "table/alias_table.h"

namespace {

namespace fs = std::filesystem;

constexpr mode_t kUsualUmask = 022;
constexpr const char* kTmpfsOptions = "size=16k";
constexpr std::size_t kTmpfsBytes = 16 * 1024;

const std::string kCantWrite = "Can't write new.txt";
// Five 16 KiB write blocks of output.
constexpr int kInjectedMembers = 4000;

// Calls of some system calls that a run makes.
struct CallsMade {
  std::vector<int> onFiles;  // the calls on the files it converts, counted from 1
  int total = 0;
};

// A system call that fails at one of its calls.
struct Injection {
  const char* syscalls;
  const char* error;
  Names messages;       // what a failed run may say; none: every run converts
  bool everyCallFails;  // each injected call must fail the run
  std::string mustSay;  // what some injected run must say, if anything
};

// Bytes compared without printing kilobytes of them: the sizes, and where
// they first differ.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto at =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  return testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected, differing from byte " << (at - actual.begin());
}

void RemoveLeftoverTemps(const fs::path& folder) {
  for (const std::string& name : LeftoverTemps(folder)) fs::remove(folder / name);
}

void ExpectLink(const fs::path& link, const fs::path& to) {
  EXPECT_TRUE(fs::is_symlink(link)) << link;
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(link, error), to) << link;
}

// Fills the file system that holds path until a write fails.
void FillUp(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(4096, 'f');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
  }
}

// A fresh work folder per test, and one below it per case of a table.
class Replace : public testing::Test {
 protected:
  void SetUp() override {
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    RemoveFolder(m_work);
    fs::create_directories(m_work);
    fs::permissions(m_work, fs::perms(0755));
  }

  fs::path CaseFolder(std::string name) const {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ' ' || c == '/'; }, '-');
    const fs::path folder = m_work / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755));
    return folder;
  }

  // The program on oldArg and newArg, run in folder under the C locale.
  static ChildCommand Convert(const fs::path& folder, const std::string& oldArg,
                              const std::string& newArg) {
    ChildCommand command;
    command.argv = {ALIASCONV_PROGRAM, oldArg, newArg};
    command.folder = folder.string();
    command.environment = {{"LC_ALL", "C"}};
    command.umask = kUsualUmask;
    return command;
  }

  // The program on old.txt and new.txt in folder, started through wrapper,
  // under strace, which applies expression and writes its trace (with the
  // paths of file descriptors) to log.
  static ChildOutcome UnderStrace(const fs::path& folder, const std::string& expression,
                                  const std::string& log = "/dev/null", const Names& wrapper = {}) {
    ChildCommand command = Convert(folder, "old.txt", "new.txt");
    command.argv.insert(command.argv.begin(), wrapper.begin(), wrapper.end());
    const Names strace = Strace(expression, log);
    command.argv.insert(command.argv.begin(), strace.begin(), strace.end());
    // LeakSanitizer stops the world by tracing the process, which strace
    // already does.
    const char* asan = std::getenv("ASAN_OPTIONS");
    command.environment.push_back(
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"});
    return RunChild(command);
  }

  // Which calls of the given system calls a clean run makes on the old
  // file, the new one or its temporary file (counted from 1 as strace's
  // when=N counts them), and how many it makes in all. The others are the
  // C library's or a sanitizer runtime's own, which checks their results.
  static CallsMade CallsOnFiles(const fs::path& folder, const std::string& syscalls) {
    const fs::path log = folder / "trace.log";
    const ChildOutcome outcome = UnderStrace(folder, "trace=" + syscalls, log.string());
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    std::ifstream in(log);
    CallsMade calls;
    for (std::string line; std::getline(in, line);) {
      // Not the lines that tell how the process ended.
      if (line.find(" +++ ") != std::string::npos || line.find(" --- ") != std::string::npos) {
        continue;
      }
      ++calls.total;
      if (line.find("old.txt") != std::string::npos || line.find("new.txt") != std::string::npos) {
        calls.onFiles.push_back(calls.total);
      }
    }
    return calls;
  }

  // The program on old.txt (kInjectedMembers members) and new.txt in the
  // work folder, with each injection at each of its calls in turn; new.txt
  // holds previous before each run, and what a failed run leaves there must
  // satisfy failedLeaves.
  void ExpectInjections(
      const std::vector<Injection>& injections, const std::string& previous,
      const std::function<testing::AssertionResult(const std::string&)>& failedLeaves) const {
    const fs::path folder = m_work;
    const std::string oldFile = ManyMembers("staff", kInjectedMembers);
    const std::string output = Converted(oldFile);
    WriteFile(folder / "old.txt", oldFile);
    for (const Injection& injection : injections) {
      SCOPED_TRACE(std::string(injection.syscalls) + " failing with " + injection.error);
      WriteFile(folder / "new.txt", previous);
      const CallsMade calls = CallsOnFiles(folder, injection.syscalls);
      ASSERT_FALSE(calls.onFiles.empty());
      bool said = false;
      // One call past the last: the injection no longer changes the outcome.
      std::vector<int> when = calls.onFiles;
      when.push_back(calls.total + 1);
      for (const int n : when) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls.total));
        WriteFile(folder / "new.txt", previous);
        const ChildOutcome outcome =
            UnderStrace(folder, std::string("inject=") + injection.syscalls +
                                    ":error=" + injection.error + ":when=" + std::to_string(n));
        const std::string now = ReadFile(folder / "new.txt");
        if (outcome.status == 0) {
          EXPECT_EQ(outcome.errors, "");
          EXPECT_TRUE(SameBytes(now, output));
        } else {
          EXPECT_TRUE(failedLeaves(now));
          EXPECT_EQ(outcome.status, 1);
          EXPECT_NE(std::find(injection.messages.begin(), injection.messages.end(), outcome.errors),
                    injection.messages.end())
              << outcome.errors;
        }
        if (n > calls.total || injection.messages.empty()) {
          EXPECT_EQ(outcome.status, 0) << outcome.errors;
        }
        if (n <= calls.total && injection.everyCallFails) {
          EXPECT_EQ(outcome.status, 1);
        }
        said = said || outcome.errors == injection.mustSay;
        EXPECT_EQ(LeftoverTemps(folder), Names());
        if (testing::Test::HasFailure()) return;
      }
      if (!injection.mustSay.empty()) {
        EXPECT_TRUE(said) << "no injected run said \"" << injection.mustSay << '"';
      }
    }
  }

  static void RemoveFolder(const fs::path& folder) {
    std::error_code error;
    // A case that failed half-way may have left a folder without write
    // permission.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (fs::is_directory(it->symlink_status(error))) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
      }
    }
    fs::remove_all(folder, error);
  }

  fs::path m_work;
};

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

// A case of the program writing NEW in a fresh folder holding old.txt.
struct FileCase {
  const char* name;
  std::function<void(const fs::path& folder)> arrange;
  std::string newArg;
  int status;
  std::string message;
  std::function<void(const fs::path& folder, const std::string& output)> check;
  mode_t umask = kUsualUmask;
};

class ReplaceFiles : public Replace {
 protected:
  // Runs each case; unprivileged, a root test runs the program as nobody.
  void RunCases(const std::vector<FileCase>& cases, bool unprivileged = false) {
    const std::string oldFile = ManyMembers("staff", 1500);
    const std::string output = Converted(oldFile);
    for (const FileCase& c : cases) {
      SCOPED_TRACE(c.name);
      const fs::path folder = CaseFolder(c.name);
      WriteFile(folder / "old.txt", oldFile);
      fs::permissions(folder / "old.txt", fs::perms(0644));
      c.arrange(folder);
      ChildCommand command = Convert(folder, "old.txt", c.newArg);
      command.umask = c.umask;
      if (unprivileged && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        command.user = nobody != nullptr ? nobody->pw_uid : 65534;
        command.group = nobody != nullptr ? nobody->pw_gid : 65534;
      }
      const ChildOutcome outcome = RunChild(command);
      EXPECT_EQ(outcome.status, c.status) << outcome.errors;
      EXPECT_EQ(outcome.errors, c.message);
      EXPECT_EQ(outcome.output, "");
      if (c.check) c.check(folder, output);
      EXPECT_EQ(LeftoverTemps(folder), Names());
    }
  }
};

// Links keep pointing where they did: a second hard link sees the new
// content, a symbolic link stays one and the file it names is replaced.
TEST_F(ReplaceFiles, LinksStay) {
  // link, pointing to to, names target (below the case folder).
  auto linkTo = [](const fs::path& link, const fs::path& to, const fs::path& target) {
    return [=](const fs::path& folder) {
      fs::create_directories((folder / link).parent_path());
      fs::create_directories((folder / target).parent_path());
      WriteFile(folder / target, "before\r\n");
      fs::create_symlink(to, folder / link);
    };
  };
  auto replacedThrough = [](const fs::path& link, const fs::path& to, const fs::path& target) {
    return [=](const fs::path& folder, const std::string& output) {
      ExpectLink(folder / link, to);
      EXPECT_TRUE(SameBytes(ReadFile(folder / target), output));
      EXPECT_EQ(LeftoverTemps((folder / target).parent_path()), Names());
    };
  };
  RunCases({
      {"second hard link",
       [](const fs::path& folder) {
         WriteFile(folder / "new.txt", "before\r\n");
         fs::create_hard_link(folder / "new.txt", folder / "other.txt");
       },
       "new.txt", 0, "",
       [](const fs::path& folder, const std::string& output) {
         EXPECT_TRUE(SameBytes(ReadFile(folder / "new.txt"), output));
         EXPECT_TRUE(SameBytes(ReadFile(folder / "other.txt"), output));
         EXPECT_TRUE(fs::equivalent(folder / "new.txt", folder / "other.txt"));
         EXPECT_EQ(fs::hard_link_count(folder / "new.txt"), 2u);
       }},
      {"link in the same folder", linkTo("new.txt", "target.txt", "target.txt"), "new.txt", 0, "",
       replacedThrough("new.txt", "target.txt", "target.txt")},
      {"relative link into another folder",
       linkTo("links/new.txt", "../data/target.txt", "data/target.txt"), "links/new.txt", 0, "",
       replacedThrough("links/new.txt", "../data/target.txt", "data/target.txt")},
      {"link to a link",
       [](const fs::path& folder) {
         WriteFile(folder / "target.txt", "before\r\n");
         fs::create_symlink("target.txt", folder / "middle.txt");
         fs::create_symlink("middle.txt", folder / "new.txt");
       },
       "new.txt", 0, "",
       [](const fs::path& folder, const std::string& output) {
         ExpectLink(folder / "new.txt", "middle.txt");
         ExpectLink(folder / "middle.txt", "target.txt");
         EXPECT_TRUE(SameBytes(ReadFile(folder / "target.txt"), output));
       }},
      {"dangling link makes its target",
       [](const fs::path& folder) { fs::create_symlink("made.txt", folder / "new.txt"); },
       "new.txt", 0, "",
       [](const fs::path& folder, const std::string& output) {
         ExpectLink(folder / "new.txt", "made.txt");
         EXPECT_TRUE(SameBytes(ReadFile(folder / "made.txt"), output));
         EXPECT_EQ(ModeOf(folder / "made.txt"), 0644u);
       }},
  });
  // An absolute link, which needs the case folder's own path.
  const fs::path data = CaseFolder("absolute link") / "data";
  RunCases({{"absolute link", linkTo("new.txt", data / "target.txt", "data/target.txt"), "new.txt",
             0, "", replacedThrough("new.txt", data / "target.txt", "data/target.txt")}});
}

// However the path is spelled, the file it names is replaced and the
// temporary file, named after it, fits the file system's limit on names.
TEST_F(ReplaceFiles, PathsAsGiven) {
  const std::string longest(NAME_MAX, 'n');
  auto before = [](const fs::path& file) {
    return [=](const fs::path& folder) {
      fs::create_directories((folder / file).parent_path());
      WriteFile(folder / file, "before\r\n");
    };
  };
  auto replaced = [](const fs::path& file) {
    return [=](const fs::path& folder, const std::string& output) {
      EXPECT_TRUE(SameBytes(ReadFile(folder / file), output));
      EXPECT_EQ(LeftoverTemps((folder / file).parent_path()), Names());
    };
  };
  RunCases({
      {"longest name", before(longest), longest, 0, "", replaced(longest)},
      {"through dot and dot-dot", before("sub/new.txt"), "./sub/../sub/new.txt", 0, "",
       replaced("sub/new.txt")},
      {"space and percent", before("new %s.txt"), "new %s.txt", 0, "", replaced("new %s.txt")},
  });
  const fs::path folder = CaseFolder("absolute path");
  RunCases({{"absolute path", before("new.txt"), (folder / "new.txt").string(), 0, "",
             replaced("new.txt")}});
}

// A replaced file keeps its mode whatever the umask; a new one gets 0666
// less the umask.
TEST_F(ReplaceFiles, ModeKeptOrFromTheUmask) {
  auto existing = [](mode_t mode) {
    return [=](const fs::path& folder) {
      WriteFile(folder / "new.txt", "before\r\n");
      fs::permissions(folder / "new.txt", fs::perms(mode));
    };
  };
  auto none = [](const fs::path&) {};
  auto hasMode = [](mode_t mode) {
    return [=](const fs::path& folder, const std::string& output) {
      EXPECT_TRUE(SameBytes(ReadFile(folder / "new.txt"), output));
      EXPECT_EQ(ModeOf(folder / "new.txt"), mode);
    };
  };
  RunCases({
      {"0640 under umask 0", existing(0640), "new.txt", 0, "", hasMode(0640), 0},
      {"0604 under umask 077", existing(0604), "new.txt", 0, "", hasMode(0604), 077},
      {"0755 under umask 022", existing(0755), "new.txt", 0, "", hasMode(0755), 022},
      {"new under umask 022", none, "new.txt", 0, "", hasMode(0644), 022},
      {"new under umask 027", none, "new.txt", 0, "", hasMode(0640), 027},
      {"new under umask 0", none, "new.txt", 0, "", hasMode(0666), 0},
  });
}

// Another user's file keeps its owner, group and mode, set-user-ID bit
// included, when root replaces it.
TEST_F(ReplaceFiles, ForeignOwnerKept) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  auto ownedBy = [](uid_t user, gid_t group, mode_t mode) {
    return [=](const fs::path& folder) {
      WriteFile(folder / "new.txt", "before\r\n");
      ASSERT_EQ(chown((folder / "new.txt").c_str(), user, group), 0);
      ASSERT_EQ(chmod((folder / "new.txt").c_str(), mode), 0);
    };
  };
  auto stillOwnedBy = [](uid_t user, gid_t group, mode_t mode) {
    return [=](const fs::path& folder, const std::string& output) {
      struct stat status {};
      ASSERT_EQ(stat((folder / "new.txt").c_str(), &status), 0);
      EXPECT_TRUE(SameBytes(ReadFile(folder / "new.txt"), output));
      EXPECT_EQ(status.st_uid, user);
      EXPECT_EQ(status.st_gid, group);
      EXPECT_EQ(status.st_mode & 07777, mode);
    };
  };
  RunCases({
      {"1234:1234 0640", ownedBy(1234, 1234, 0640), "new.txt", 0, "",
       stillOwnedBy(1234, 1234, 0640)},
      {"1234:5678 0600", ownedBy(1234, 5678, 0600), "new.txt", 0, "",
       stillOwnedBy(1234, 5678, 0600)},
      {"set-user-ID 1234:1234 04755", ownedBy(1234, 1234, 04755), "new.txt", 0, "",
       stillOwnedBy(1234, 1234, 04755)},
  });
}

// A new file that is a mount point of its own cannot be renamed over: it
// is written in place.
TEST_F(ReplaceFiles, MountPointWrittenInPlace) {
  if (geteuid() != 0) SKIP_WITHOUT_TOOL("a bind mount needs root");
  const fs::path folder = CaseFolder("bind-mounted new file");
  WriteFile(folder / "source.txt", "before\r\n");
  WriteFile(folder / "new.txt", "");
  const Mounted bind = Mounted::WithSystemCall((folder / "source.txt").c_str(), folder / "new.txt",
                                               nullptr, MS_BIND, nullptr);
  if (!bind.Ok()) SKIP_WITHOUT_TOOL("cannot bind-mount a file: " + bind.Error());
  const std::string oldFile = ManyMembers("staff", 1500);
  WriteFile(folder / "old.txt", oldFile);
  const ChildOutcome outcome = RunChild(Convert(folder, "old.txt", "new.txt"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_TRUE(SameBytes(ReadFile(folder / "new.txt"), Converted(oldFile)));
  EXPECT_TRUE(SameBytes(ReadFile(folder / "source.txt"), Converted(oldFile)));
  EXPECT_EQ(LeftoverTemps(folder), Names());
}

// Devices are written as they are, never replaced by a regular file.
TEST_F(ReplaceFiles, DevicesWrittenInPlace) {
  auto stillADevice = [](const char* path) {
    return [=](const fs::path&, const std::string&) {
      EXPECT_TRUE(fs::is_character_file(path));
      EXPECT_EQ(LeftoverTemps("/dev"), Names());
    };
  };
  auto nothing = [](const fs::path&) {};
  RunCases({
      {"/dev/null", nothing, "/dev/null", 0, "", stillADevice("/dev/null")},
      {"/dev/full", nothing, "/dev/full", 1, "Can't write /dev/full", stillADevice("/dev/full")},
  });
}

// A reader of a FIFO gets exactly the output, and the FIFO stays.
TEST_F(ReplaceFiles, FifoWithAReaderGetsTheOutput) {
  constexpr int kPatienceMs = 30000;
  const std::string oldFile = ManyMembers("staff", 4000);
  const fs::path folder = m_work;
  WriteFile(folder / "old.txt", oldFile);
  ASSERT_EQ(mkfifo((folder / "new.txt").c_str(), 0644), 0);
  // Open before the writer, without waiting for it; poll reports an end
  // only once a writer has come and gone.
  const int reader = open((folder / "new.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Child child(Convert(folder, "old.txt", "new.txt"));
  std::string got;
  for (bool ended = false; !ended;) {
    pollfd fd{reader, POLLIN, 0};
    const int ready = poll(&fd, 1, kPatienceMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 1) {
      // Closing the reader lets a writer that is still there end.
      ADD_FAILURE() << "no writer came";
      break;
    }
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      ended = n == 0;
      break;
    }
  }
  close(reader);
  const ChildOutcome outcome = child.Wait();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_TRUE(SameBytes(got, Converted(oldFile)));
  EXPECT_TRUE(fs::is_fifo(folder / "new.txt"));
  EXPECT_EQ(LeftoverTemps(folder), Names());
}

// What cannot be opened is reported as such and left as it was.
TEST_F(ReplaceFiles, RefusedWhenNotAFile) {
  RunCases({
      {"new is a folder", [](const fs::path& folder) { fs::create_directory(folder / "new.d"); },
       "new.d", 1, "Can't open new.d",
       [](const fs::path& folder, const std::string&) {
         EXPECT_TRUE(fs::is_empty(folder / "new.d"));
       }},
      {"new is a link to a folder",
       [](const fs::path& folder) {
         fs::create_directory(folder / "data");
         fs::create_directory_symlink("data", folder / "new.txt");
       },
       "new.txt", 1, "Can't open new.txt",
       [](const fs::path& folder, const std::string&) {
         ExpectLink(folder / "new.txt", "data");
         EXPECT_TRUE(fs::is_empty(folder / "data"));
       }},
      {"new in a missing folder", [](const fs::path&) {}, "missing/new.txt", 1,
       "Can't open missing/new.txt",
       [](const fs::path& folder, const std::string&) {
         EXPECT_FALSE(fs::exists(folder / "missing"));
       }},
      {"link loop",
       [](const fs::path& folder) {
         fs::create_symlink("b", folder / "a");
         fs::create_symlink("a", folder / "b");
       },
       "a", 1, "Can't open a",
       [](const fs::path& folder, const std::string&) {
         ExpectLink(folder / "a", "b");
         ExpectLink(folder / "b", "a");
       }},
  });
}

// Without root's privileges: a read-only new file is refused, and a new
// file in a folder that refuses the temporary file is written in place.
TEST_F(ReplaceFiles, UnprivilegedFallbacks) {
  if (geteuid() == 0 && !(OthersMayReach(m_work) && OthersMayReach(ALIASCONV_PROGRAM))) {
    GTEST_SKIP() << "running as nobody, the program could not reach " << m_work;
  }
  auto inode = std::make_shared<ino_t>(0);
  RunCases(
      {
          // Its folder would take the temporary file that could replace it.
          {"read-only new file",
           [](const fs::path& folder) {
             WriteFile(folder / "new.txt", "before\r\n");
             fs::permissions(folder / "new.txt", fs::perms(0444));
             fs::permissions(folder, fs::perms(0777));
           },
           "new.txt", 1, "Can't open new.txt",
           [](const fs::path& folder, const std::string&) {
             EXPECT_EQ(ReadFile(folder / "new.txt"), "before\r\n");
             EXPECT_EQ(ModeOf(folder / "new.txt"), 0444u);
           }},
          // Write and search permission are all that a rename needs.
          {"folder without read permission",
           [inode](const fs::path& folder) {
             WriteFile(folder / "new.txt", "before\r\n");
             fs::permissions(folder / "new.txt", fs::perms(0666));
             // The user's own file, which a rename may replace.
             if (geteuid() == 0) {
               const passwd* nobody = getpwnam("nobody");
               ASSERT_EQ(
                   chown((folder / "new.txt").c_str(), nobody != nullptr ? nobody->pw_uid : 65534,
                         nobody != nullptr ? nobody->pw_gid : 65534),
                   0);
             }
             fs::permissions(folder, fs::perms(0333));
             struct stat status {};
             stat((folder / "new.txt").c_str(), &status);
             *inode = status.st_ino;
           },
           "new.txt", 0, "",
           [inode](const fs::path& folder, const std::string& output) {
             fs::permissions(folder, fs::perms(0755));
             struct stat status {};
             ASSERT_EQ(stat((folder / "new.txt").c_str(), &status), 0);
             EXPECT_NE(status.st_ino, *inode);
             EXPECT_TRUE(SameBytes(ReadFile(folder / "new.txt"), output));
           }},
          {"folder refuses the temporary file",
           [inode](const fs::path& folder) {
             WriteFile(folder / "new.txt", "before\r\n");
             fs::permissions(folder / "new.txt", fs::perms(0666));
             fs::permissions(folder, fs::perms(0555));
             struct stat status {};
             stat((folder / "new.txt").c_str(), &status);
             *inode = status.st_ino;
           },
           "new.txt", 0, "",
           [inode](const fs::path& folder, const std::string& output) {
             fs::permissions(folder, fs::perms(0755));
             struct stat status {};
             ASSERT_EQ(stat((folder / "new.txt").c_str(), &status), 0);
             EXPECT_EQ(status.st_ino, *inode);
             EXPECT_TRUE(SameBytes(ReadFile(folder / "new.txt"), output));
             EXPECT_EQ(status.st_mode & 07777, 0666u);
           }},
      },
      true);
}

}  // namespace
