// aliascheck --fix writing the old file back under real faults: each call
// of a kind failing in turn (injected by strace), a run killed while it
// writes in place, a user who may not write the file; and what the
// replacement keeps (mode, links, a file with nothing to fix left alone).
// Afterwards the file holds its former bytes or every fix, what the run
// said matches which, and no temporary file or journal is left beside it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/file_status.h"
#include "support/real_tools.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Lines enough, with comments long enough, that the fixed file takes
// several write blocks, and its aliases still convert.
constexpr int kLines = 1000;

const std::string kCantWrite = "aliascheck: aliases: can't write the fixes; it is unchanged\n";
const std::string kCantOpen =
    "aliascheck: aliases: can't open it to write the fixes; it is unchanged\n";
const std::string kCantRead = "aliascheck: aliases: can't read it, so not fixed\n";
const std::string kNotFlushed = "aliascheck: aliases: fixed, but can't flush its folder\n";

// kLines definitions, each with blanks that the fix escapes (fixed) or not.
std::string Aliases(bool fixed) {
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    text += "list" + std::to_string(i) + (fixed ? ": ann\\ bob, carol" : ": ann bob, carol");
    text += "  # " + std::string(100, '-') + '\n';
  }
  return text;
}

const std::string kOld = Aliases(false);
const std::string kFixed = Aliases(true);

// What --fix left in a file, for messages: the bytes are too many to print.
std::string Which(const std::string& bytes) {
  if (bytes == kOld) return "the former bytes";
  if (bytes == kFixed) return "every fix";
  return std::to_string(bytes.size()) + " other bytes";
}

class FixFaults : public testing::Test {
 protected:
  void SetUp() override {
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    std::error_code error;
    fs::remove_all(m_work, error);
    fs::create_directories(m_work);
    fs::permissions(m_work, fs::perms(0755));
  }

  // aliascheck --fix on file in m_work, started through wrapper (strace).
  ChildCommand FixCommand(const std::string& file = "aliases", const Names& wrapper = {}) const {
    ChildCommand command;
    command.argv = wrapper;
    command.argv.insert(command.argv.end(), {ALIASCHECK_PROGRAM, "-q", "--fix", file});
    command.folder = m_work.string();
    command.environment = {{"LC_ALL", "C"}};
    // LeakSanitizer stops the world by tracing the process, which strace
    // already does.
    const char* asan = std::getenv("ASAN_OPTIONS");
    command.environment.push_back(
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"});
    return command;
  }

  // Which calls of syscalls a clean run makes on the file or its temporary
  // file (counted from 1, as strace's when=N counts), and one past the last.
  std::vector<int> CallsOnTheFile(const std::string& syscalls) const {
    const fs::path log = m_work.parent_path() / (m_work.filename().string() + ".log");
    WriteFile(m_work / "aliases", kOld);
    const ChildOutcome outcome = RunChild(FixCommand("aliases", Strace("trace=" + syscalls, log)));
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    std::ifstream in(log);
    std::vector<int> calls;
    int total = 0;
    for (std::string line; std::getline(in, line);) {
      // Not the lines that tell how the process ended.
      if (line.find(" +++ ") != std::string::npos || line.find(" --- ") != std::string::npos) {
        continue;
      }
      ++total;
      // The file by its name or descriptor, or the temporary file; not
      // the report, which names it too.
      if (line.find("\"aliases\"") != std::string::npos ||
          line.find("/aliases>") != std::string::npos ||
          line.find(".aliasconv-") != std::string::npos) {
        calls.push_back(total);
      }
    }
    fs::remove(log);
    calls.push_back(total + 1);
    return calls;
  }

  fs::path m_work;
};

// A system call failing at one of its calls.
struct Injection {
  const char* syscalls;
  const char* error;
  std::string mustSay;  // what some injected run must say, if anything
};

// Each call on the file of a kind failing in turn: a failed read, write,
// flush or rename leaves the former bytes and says so; a temporary file refused or a
// mode that cannot be given falls back to writing in place, which fixes.
TEST_F(FixFaults, InjectedFailuresLeaveTheFormerBytesOrEveryFix) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const Injection injections[] = {
      {"write", "ENOSPC", kCantWrite},
      {"fsync", "EIO", kCantWrite},
      {"rename,renameat,renameat2", "ENOSPC", kCantWrite},
      {"openat", "ENOSPC", kCantOpen},
      {"read", "EIO", kCantRead},
      {"openat", "EACCES", ""},
      {"fchmod", "EPERM", ""},
  };
  for (const Injection& injection : injections) {
    SCOPED_TRACE(std::string(injection.syscalls) + " failing with " + injection.error);
    bool said = false;
    for (const int n : CallsOnTheFile(injection.syscalls)) {
      SCOPED_TRACE("call " + std::to_string(n));
      WriteFile(m_work / "aliases", kOld);
      const ChildOutcome outcome = RunChild(FixCommand(
          "aliases", Strace(std::string("inject=") + injection.syscalls +
                            ":error=" + injection.error + ":when=" + std::to_string(n))));
      const std::string now = ReadFile(m_work / "aliases");
      EXPECT_TRUE(now == kOld || now == kFixed) << Which(now);
      if (outcome.status == 0) {
        EXPECT_EQ(outcome.errors, "");
        EXPECT_EQ(Which(now), Which(kFixed));
      } else {
        EXPECT_EQ(outcome.status, 1) << outcome.errors;
        // Without a word, the check or the report of what is left could
        // not read the file: it says so on standard output.
        if (outcome.errors == kNotFlushed) {
          EXPECT_EQ(Which(now), Which(kFixed));
        } else if (!outcome.errors.empty()) {
          EXPECT_TRUE(outcome.errors == kCantWrite || outcome.errors == kCantOpen ||
                      outcome.errors == kCantRead)
              << outcome.errors;
          EXPECT_EQ(Which(now), Which(kOld));
        }
      }
      said = said || outcome.errors == injection.mustSay;
      EXPECT_EQ(Leftovers(m_work), Names());
      if (HasFailure()) return;
    }
    if (!injection.mustSay.empty()) {
      EXPECT_TRUE(said) << "no injected run said \"" << injection.mustSay << '"';
    }
  }
}

// Killed while it writes in place (the file has a second hard link), a run
// leaves its journal; the next --fix puts the former bytes back first, says
// so, and fixes them.
TEST_F(FixFaults, KilledInPlaceThenRestoredAndFixed) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  WriteFile(m_work / "aliases", kOld);
  fs::create_hard_link(m_work / "aliases", m_work / "other");
  const fs::path log = m_work.parent_path() / (m_work.filename().string() + ".log");
  RunChild(FixCommand("aliases", Strace("trace=write", log.string())));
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
  WriteFile(m_work / "aliases", kOld);
  const ChildOutcome killed = RunChild(FixCommand(
      "aliases", Strace("inject=write:signal=SIGKILL:when=" + std::to_string(overwrite))));
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  EXPECT_NE(Which(ReadFile(m_work / "aliases")), Which(kOld)) << "the kill came too early";
  EXPECT_TRUE(fs::exists(m_work / ".aliases.aliasconv-journal"));
  const ChildOutcome next = RunChild(FixCommand());
  EXPECT_EQ(next.status, 0) << next.errors;
  EXPECT_EQ(next.errors,
            "aliascheck: restored aliases from .aliases.aliasconv-journal left by an interrupted "
            "run\n");
  EXPECT_EQ(Which(ReadFile(m_work / "other")), Which(kFixed));
  EXPECT_TRUE(fs::equivalent(m_work / "aliases", m_work / "other"));
  EXPECT_EQ(Leftovers(m_work), Names());
}

// A file in a case folder of its own, set up, fixed and looked at.
struct KeepCase {
  const char* name;
  std::function<void(const fs::path& folder)> setUp;
  const char* file;  // the argument, in the folder
  int status;
  std::string errors;
  std::function<void(const fs::path& folder)> check;
};

// What the file had, kept: its mode, its links, and, with nothing to fix,
// the file itself untouched.
TEST_F(FixFaults, TheFileKeepsWhatItHad) {
  const std::string clean = "staff: ann, bob\n";
  const KeepCase cases[] = {
      {"mode",
       [](const fs::path& folder) {
         WriteFile(folder / "aliases", kOld);
         fs::permissions(folder / "aliases", fs::perms(0640));
       },
       "aliases", 0, "",
       [](const fs::path& folder) {
         EXPECT_EQ(Which(ReadFile(folder / "aliases")), Which(kFixed));
         EXPECT_EQ(ModeOf(folder / "aliases"), 0640u);
       }},
      {"symbolic link",
       [](const fs::path& folder) {
         fs::create_directories(folder / "etc");
         WriteFile(folder / "etc" / "aliases", kOld);
         fs::create_symlink("etc/aliases", folder / "aliases");
       },
       "aliases", 0, "",
       [](const fs::path& folder) {
         EXPECT_TRUE(fs::is_symlink(folder / "aliases"));
         EXPECT_EQ(fs::read_symlink(folder / "aliases"), "etc/aliases");
         EXPECT_EQ(Which(ReadFile(folder / "etc" / "aliases")), Which(kFixed));
       }},
      {"second hard link",
       [](const fs::path& folder) {
         WriteFile(folder / "aliases", kOld);
         fs::create_hard_link(folder / "aliases", folder / "other");
       },
       "aliases", 0, "",
       [](const fs::path& folder) {
         EXPECT_TRUE(fs::equivalent(folder / "aliases", folder / "other"));
         EXPECT_EQ(Which(ReadFile(folder / "other")), Which(kFixed));
       }},
      {"nothing to fix",
       [&](const fs::path& folder) {
         WriteFile(folder / "aliases", clean);
         fs::last_write_time(folder / "aliases",
                             fs::last_write_time(folder / "aliases") - std::chrono::hours(24));
         fs::create_hard_link(folder / "aliases", folder / "before");
       },
       "aliases", 0, "",
       [&](const fs::path& folder) {
         EXPECT_EQ(ReadFile(folder / "aliases"), clean);
         EXPECT_TRUE(fs::equivalent(folder / "aliases", folder / "before"));
         EXPECT_LT(fs::last_write_time(folder / "aliases"),
                   fs::file_time_type::clock::now() - std::chrono::hours(23));
       }},
      {"not a regular file", [](const fs::path&) {}, "/dev/null", 1,
       "aliascheck: /dev/null: not a regular file, so not fixed\n", [](const fs::path&) {}},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = m_work / c.name;
    fs::create_directories(folder);
    c.setUp(folder);
    ChildCommand command = FixCommand(c.file);
    command.folder = folder.string();
    const ChildOutcome outcome = RunChild(command);
    EXPECT_EQ(outcome.status, c.status) << outcome.errors;
    EXPECT_EQ(outcome.errors, c.errors);
    c.check(folder);
    EXPECT_EQ(Leftovers(folder), Names());
  }
}

// A user who may not write the file: refused with a message, status 1 and
// the file unchanged; the report of what is left is that of the whole file.
TEST_F(FixFaults, ReadOnlyFileIsRefused) {
  if (geteuid() == 0 && !(OthersMayReach(m_work) && OthersMayReach(ALIASCHECK_PROGRAM))) {
    GTEST_SKIP() << "running as nobody, the program could not reach " << m_work;
  }
  WriteFile(m_work / "aliases", kOld);
  fs::permissions(m_work / "aliases", fs::perms(0444));
  fs::permissions(m_work, fs::perms(0777));
  ChildCommand command = FixCommand();
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    command.user = nobody != nullptr ? nobody->pw_uid : 65534;
    command.group = nobody != nullptr ? nobody->pw_gid : 65534;
  }
  const ChildOutcome outcome = RunChild(command);
  fs::permissions(m_work, fs::perms(0755));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, kCantOpen);
  ChildCommand check = command;
  check.argv.erase(std::find(check.argv.begin(), check.argv.end(), "--fix"));
  EXPECT_EQ(outcome.output, RunChild(check).output);
  EXPECT_EQ(Which(ReadFile(m_work / "aliases")), Which(kOld));
  EXPECT_EQ(ModeOf(m_work / "aliases"), 0444u);
  EXPECT_EQ(Leftovers(m_work), Names());
}

}  // namespace
