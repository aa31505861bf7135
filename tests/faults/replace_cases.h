// Test helpers for replacing the new file under real faults: the errors
// a run may report, strace's counts of a run's calls and its injections
// run case by case, a file system filled up, and the fixtures with a fresh
// work folder per test (Replace) and a table of new files (ReplaceFiles).
#pragma once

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

namespace replace_cases {

namespace fs = std::filesystem;

constexpr mode_t kUsualUmask = 022;
constexpr const char* kTmpfsOptions = "size=16k";
constexpr std::size_t kTmpfsBytes = 16 * 1024;

inline const std::string kCantWrite = "Can't write new.txt";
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
inline testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto at =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  return testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected, differing from byte " << (at - actual.begin());
}

inline void RemoveLeftoverTemps(const fs::path& folder) {
  for (const std::string& name : LeftoverTemps(folder)) fs::remove(folder / name);
}

inline void ExpectLink(const fs::path& link, const fs::path& to) {
  EXPECT_TRUE(fs::is_symlink(link)) << link;
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(link, error), to) << link;
}

// Fills the file system that holds path until a write fails.
inline void FillUp(const fs::path& path) {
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

}  // namespace replace_cases
