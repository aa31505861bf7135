// Test helpers for writing the new file in place under real faults: the
// program run (through strace, say), the calls it makes on a file, and a
// fixture with a fresh work folder and the file systems of the table
// unmounted however a test ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_status.h"
#include "support/real_tools.h"
#include "support/test_folder.h"

namespace in_place_cases {

namespace fs = std::filesystem;

// The program on old.txt and new.txt in folder, with wrapper in front
// (strace and its expression, for one).
inline ChildCommand Convert(const fs::path& folder, const Names& wrapper = {}) {
  ChildCommand command;
  command.argv = wrapper;
  command.argv.insert(command.argv.end(), {ALIASCONV_PROGRAM, "old.txt", "new.txt"});
  command.folder = folder.string();
  command.environment = {{"LC_ALL", "C"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  command.umask = 022;
  return command;
}

// Which calls of syscalls (counted from 1 as strace's when=N counts them)
// a clean run makes on a file whose path holds marker.
inline std::vector<int> CallsOn(const fs::path& folder, const std::string& syscalls,
                                const std::string& marker) {
  const fs::path log = folder.parent_path() / (folder.filename().string() + ".calls.log");
  RunChild(Convert(folder, Strace("trace=" + syscalls, log.string())));
  std::ifstream in(log);
  std::vector<int> calls;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" +++ ") != std::string::npos || line.find(" --- ") != std::string::npos)
      continue;
    ++n;
    if (line.find(marker) != std::string::npos) calls.push_back(n);
  }
  fs::remove(log);
  return calls;
}

class InPlace : public testing::Test {
 protected:
  void SetUp() override {
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    Clear();
    fs::create_directories(m_work);
  }
  void TearDown() override { Clear(); }

  void Clear() {
    std::error_code error;
    for (const char* type : {"ext4", "ext2", "xfs", "btrfs", "tmpfs"}) {
      umount2((m_work / type).c_str(), MNT_DETACH);
    }
    fs::remove_all(m_work, error);
  }

  fs::path m_work;
};

}  // namespace in_place_cases
