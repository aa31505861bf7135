// Test helpers for the in-place journal under real faults: the texts of a
// case, its folder arranged so that new.txt is written in place (a second
// name), the program run, killed at a chosen write into the file, and a
// fixture with new file systems of the table.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/conversions.h"
#include "support/file_bytes.h"
#include "support/file_status.h"
#include "support/mounted.h"
#include "support/real_tools.h"
#include "support/test_folder.h"

namespace journal_cases {

namespace fs = std::filesystem;

constexpr int kNobody = 65534;
constexpr int kStranger = 1234;  // a user with no account
inline const std::string kJournal = ".new.txt.aliasconv-journal";

inline ChildCommand Command(const fs::path& folder, const Names& argv, const Names& wrapper = {},
                            std::optional<uid_t> user = std::nullopt) {
  ChildCommand command;
  command.argv = wrapper;
  command.argv.insert(command.argv.end(), argv.begin(), argv.end());
  command.folder = folder.string();
  command.environment = {{"LC_ALL", "C"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  command.umask = 022;
  if (user) {
    command.user = *user;
    command.group = *user;
  }
  return command;
}

inline ChildOutcome Convert(const fs::path& folder, const std::string& oldFile = "old.txt",
                            const Names& wrapper = {}, std::optional<uid_t> user = std::nullopt) {
  return RunChild(Command(folder, {ALIASCONV_PROGRAM, oldFile, "new.txt"}, wrapper, user));
}

inline Names Killed(int write) {
  return Strace("inject=write:signal=SIGKILL:when=" + std::to_string(write));
}

// Which writes (counted from 1 as strace's when=N counts them) a clean run
// in folder (aliasconv by default, or argv) makes into new.txt itself; the
// run writes new.txt.
inline std::vector<int> WritesIntoTheFile(const fs::path& folder, std::optional<uid_t> user = {},
                                          const Names& argv = {ALIASCONV_PROGRAM, "old.txt",
                                                               "new.txt"}) {
  const fs::path log = folder / "writes.log";
  RunChild(Command(folder, argv, Strace("trace=write", log.string()), user));
  std::ifstream in(log);
  std::vector<int> writes;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" +++ ") != std::string::npos || line.find(" --- ") != std::string::npos)
      continue;
    ++n;
    if (line.find("/new.txt>") != std::string::npos) writes.push_back(n);
  }
  fs::remove(log);
  return writes;
}

// The journals kept aside in folder.
inline Names Kept(const fs::path& folder) { return NamesHolding(folder, ".kept-"); }

// The files of one case: old.txt converts to output over new.txt, which
// holds previous and has a second name, so that it is written in place.
struct Texts {
  std::string oldFile = ManyMembers("staff", 3000);
  std::string output = Converted(oldFile);
  std::string previous = Converted("staff: ann\n");
  std::string second = ManyMembers("second", 2000);
};

inline void Arrange(const fs::path& folder, const Texts& texts) {
  fs::create_directories(folder);
  WriteFile(folder / "old.txt", texts.oldFile);
  WriteFile(folder / "second.txt", texts.second);
  fs::remove(folder / "other.txt");
  WriteFile(folder / "new.txt", texts.previous);
  fs::create_hard_link(folder / "new.txt", folder / "other.txt");
}

class Journal : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) SKIP_WITHOUT_TOOL("mounting file systems needs root");
    if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    Clear();
    fs::create_directories(m_work);
    fs::permissions(m_work, fs::perms(0755));
  }
  void TearDown() override { Clear(); }

  void Clear() {
    std::error_code error;
    for (const char* type : {"ext4", "xfs", "btrfs", "tmpfs"})
      umount2((m_work / type).c_str(), MNT_DETACH);
    fs::remove_all(m_work, error);
  }

  // A new file system of type, or nothing (said, or failed under CI).
  std::optional<Mounted> System(const std::string& type) {
    if (type != "tmpfs" && WhyNoTools({"mkfs." + type})) {
      std::cout << type << ": mkfs." << type << " is not installed, skipped\n";
      if (ToolsMustRun()) ADD_FAILURE() << "mkfs." << type << " is not installed";
      return std::nullopt;
    }
    Mounted system = Mounted::NewFileSystem(type, m_work);
    if (!system.Ok()) {
      std::cout << type << ": cannot be mounted here, skipped: " << system.Error() << '\n';
      if (ToolsMustRun()) ADD_FAILURE() << type << " cannot be mounted: " << system.Error();
      return std::nullopt;
    }
    fs::permissions(system.Root(), fs::perms(0755));
    return system;
  }

  fs::path m_work;
};

}  // namespace journal_cases
