// aliascheck --fix and another program that changes the file between the
// check's reading and the replacement: strace holds the run at a call made
// before it compares (the temporary file's flush before a rename, the lock
// before writing in place), the change is made then, and must be what the
// file holds afterwards, with a message and status 1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/file_status.h"
#include "support/real_tools.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Blanks that the fix escapes, one definition a line.
const std::string kOld = "staff: ann bob, carol\nops: dan eve, fay\n";
const std::string kFixed = "staff: ann\\ bob, carol\nops: dan\\ eve, fay\n";
const std::string kChanged = "aliascheck: aliases: changed while it was checked, so not fixed\n";

// What another program does to the file while the run waits.
struct Change {
  const char* name;
  bool secondLink;  // a second hard link: the file is written in place
  std::function<void(const fs::path& file)> make;
};

void Append(const fs::path& file) {
  std::ofstream(file, std::ios::binary | std::ios::app) << "web: gus\n";
}

// The same size, one byte other: only the bytes tell.
void OverwriteOneByte(const fs::path& file) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(0);
  out << 'S';
}

void ReplaceByRename(const fs::path& file) {
  WriteFile(file.string() + ".new", "web: gus\n");
  fs::rename(file.string() + ".new", file);
}

// Whether the strace log at path shows a call of name begun.
bool Reached(const fs::path& log, const std::string& name) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(' ' + name + '(') != std::string::npos) return true;
  }
  return false;
}

class FixChanged : public testing::Test {
 protected:
  void SetUp() override {
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    std::error_code error;
    fs::remove_all(m_work, error);
    fs::create_directories(m_work);
  }

  fs::path m_work;
};

TEST_F(FixChanged, ChangeBeforeTheReplacementStays) {
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const Change changes[] = {
      {"nothing", false, nullptr},
      {"nothing, in place", true, nullptr},
      {"appended", false, Append},
      {"appended, in place", true, Append},
      {"one byte", false, OverwriteOneByte},
      {"one byte, in place", true, OverwriteOneByte},
      {"replaced by a rename", false, ReplaceByRename},
      {"removed", false, [](const fs::path& file) { fs::remove(file); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const fs::path folder = m_work / change.name;
    fs::create_directories(folder);
    const fs::path file = folder / "aliases";
    WriteFile(file, kOld);
    if (change.secondLink) fs::create_hard_link(file, folder / "other");
    const fs::path log = m_work / "strace.log";
    fs::remove(log);
    const std::string held = change.secondLink ? "flock" : "fsync";
    ChildCommand command;
    command.argv = {"strace", "-f",
                    "-o",     log.string(),
                    "-e",     "trace=" + held,
                    "-e",     "inject=" + held + ":delay_exit=1000000:when=1"};
    command.argv.insert(command.argv.end(), {ALIASCHECK_PROGRAM, "-q", "--fix", "aliases"});
    command.folder = folder.string();
    command.environment = {{"LC_ALL", "C"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    Child run(command);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Reached(log, held) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(Reached(log, held)) << "the run never called " << held;
    if (change.make) change.make(file);
    const std::optional<std::string> changed = ReadFileIfPresent(file);
    const ChildOutcome outcome = run.Wait();
    if (!change.make) {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(ReadFile(file), kFixed);
    } else {
      EXPECT_EQ(outcome.status, 1) << outcome.errors;
      EXPECT_EQ(outcome.errors, kChanged);
      EXPECT_EQ(ReadFileIfPresent(file), changed);
    }
    EXPECT_EQ(Leftovers(folder), Names());
  }
}

}  // namespace
