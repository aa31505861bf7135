// Replacing the new file, traced by strace: the order of the system calls
// that make a success survive a power cut, and signals at every step of a
// run, as its own process and as the init of a PID namespace (unshare, with
// root). Without strace the tests skip themselves.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/convert_bytes.h"
#include "support/child_process.h"
#include "support/conversions.h"
#include "support/file_bytes.h"
#include "support/file_status.h"
#include "support/real_tools.h"
#include "support/test_folder.h"
#include "table/alias_table.h"

namespace {

namespace fs = std::filesystem;

// The program under strace, its trace with the paths of descriptors.
ChildOutcome Traced(const fs::path& folder, const std::string& newArg,
                    const std::string& expression, const fs::path& log, const Names& wrapper = {}) {
  Names command = Strace(expression, log.string());
  command.insert(command.end(), wrapper.begin(), wrapper.end());
  ChildCommand child;
  child.argv = command;
  child.argv.insert(child.argv.end(), {ALIASCONV_PROGRAM, "old.txt", newArg});
  child.folder = folder.string();
  child.environment = {{"LC_ALL", "C"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  return RunChild(child);
}

Names Lines(const fs::path& log) {
  std::ifstream in(log);
  Names lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The temporary name quoted in a line of a trace (".NAME.aliasconv-RANDOM.tmp",
// RANDOM of eight or more letters and digits), or none.
std::string TempNameIn(const std::string& line) {
  const std::size_t at = line.find("\".");
  if (at == std::string::npos) return "";
  const std::size_t end = line.find('"', at + 1);
  const std::string name = line.substr(at + 1, end - at - 1);
  const std::size_t random = name.rfind(".aliasconv-");
  if (random == std::string::npos || !name.ends_with(".tmp") ||
      name.find('/') != std::string::npos) {
    return "";
  }
  const std::string letters = name.substr(random + 11, name.size() - random - 11 - 4);
  const bool unguessable =
      letters.size() >= 8 && std::all_of(letters.begin(), letters.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
      });
  return unguessable ? name : "";
}

// The number, counted from 1 in the process that makes it as strace's
// when=N counts, of the first call of syscall on the temporary file.
int FirstCallOnTemp(const fs::path& folder, const std::string& syscall, const Names& wrapper) {
  const fs::path log = folder / "calls.log";
  Traced(folder, "new.txt", "trace=" + syscall, log, wrapper);
  std::map<std::string, int> counts;
  for (const std::string& line : Lines(log)) {
    if (line.find(" +++ ") != std::string::npos || line.find(" --- ") != std::string::npos)
      continue;
    const std::string pid = line.substr(0, line.find(' '));
    const int n = ++counts[pid];
    if (line.find(".aliasconv-") != std::string::npos) return n;
  }
  return -1;
}

class Traces : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = WhyNoTools({"strace"})) SKIP_WITHOUT_TOOL(*why);
    if (RunShell(".", "strace -o /dev/null true").status != 0)
      SKIP_WITHOUT_TOOL("strace cannot trace here");
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    std::error_code error;
    fs::remove_all(m_work, error);
    fs::create_directories(m_work);
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(m_work, error);
  }
  fs::path m_work;
};

// A success is on the disk: the temporary file is synced before the rename,
// the folder after it, and nothing follows but the end of the process. Its
// name is unpredictable, made exclusively, and holds one slash at most.
TEST_F(Traces, SuccessSurvivesAPowerCut) {
  const struct {
    const char* name;
    std::function<void(const fs::path& folder)> arrange;
    std::string newArg;
    std::string renamedIn;  // the end of the path of the folder of the rename
    bool needsRoot;
  } cases[] = {
      {"created", [](const fs::path&) {}, "new.txt", "/created", false},
      {"replaced", [](const fs::path& f) { WriteFile(f / "new.txt", "before\r\n"); }, "new.txt",
       "/replaced", false},
      {"replaced through a link into another folder",
       [](const fs::path& f) {
         fs::create_directories(f / "data");
         WriteFile(f / "data" / "target.txt", "before\r\n");
         fs::create_symlink("data/target.txt", f / "new.txt");
       },
       "new.txt", "/data", false},
      {"leftovers of earlier runs at PID 1",
       [](const fs::path& f) {
         for (int n = 0; n < 100; ++n) {
           WriteFile(f / (".new.txt.aliasconv-1-" + std::to_string(n) + ".tmp"), "");
         }
       },
       "new.txt", "/leftovers-of-earlier-runs-at-PID-1", true},
      {"in the root folder", [](const fs::path&) {}, "/aliasconv-test-new.txt", "/", true},
  };
  const std::string oldFile = ManyMembers("staff", 1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;
    std::string folderName = c.name;
    std::replace(folderName.begin(), folderName.end(), ' ', '-');
    const fs::path folder = m_work / folderName;
    fs::create_directories(folder);
    WriteFile(folder / "old.txt", oldFile);
    c.arrange(folder);
    const Names wrapper = std::string(c.name).find("PID 1") != std::string::npos
                              ? Names{"unshare", "--pid", "--fork"}
                              : Names{};
    Names temps;
    for (int run = 0; run < 2; ++run) {
      const fs::path log = m_work / (folderName + ".log");
      const ChildOutcome outcome =
          Traced(folder, c.newArg,
                 "trace=openat,fsync,fdatasync,rename,renameat,renameat2,exit_group", log, wrapper);
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      const Names lines = Lines(log);
      // The temporary file: created exclusively, synced, renamed; then the
      // folder synced.
      int created = -1, syncedFile = -1, renamed = -1, syncedFolder = -1, ended = -1;
      std::string temp;
      for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (created < 0 && line.find("openat(") != std::string::npos &&
            line.find("O_EXCL") != std::string::npos) {
          temp = TempNameIn(line);
          if (!temp.empty()) created = i;
        }
        if (!temp.empty() && line.find("fsync(") != std::string::npos &&
            line.find(temp) != std::string::npos) {
          syncedFile = i;
        }
        if (!temp.empty() && line.find("rename") != std::string::npos &&
            line.find(temp) != std::string::npos && line.find("= 0") != std::string::npos) {
          renamed = i;
        }
        if (renamed >= 0 && syncedFolder < 0 && line.find("fsync(") != std::string::npos &&
            line.find(c.renamedIn + ">)") != std::string::npos && line.ends_with("= 0")) {
          syncedFolder = i;
        }
        if (line.find("exit_group(0)") != std::string::npos) ended = i;
        EXPECT_EQ(line.find("//"), std::string::npos) << line;
      }
      EXPECT_GE(created, 0);
      EXPECT_GT(syncedFile, created);
      EXPECT_GT(renamed, syncedFile);
      EXPECT_GT(syncedFolder, renamed);
      EXPECT_GT(ended, syncedFolder);
      temps.push_back(temp);
      if (HasFailure()) {
        for (const std::string& line : lines) std::cerr << line << '\n';
        return;
      }
    }
    EXPECT_NE(temps[0], temps[1]) << "the same temporary name twice";
    if (c.newArg.front() == '/') fs::remove(c.newArg);
  }
}

// Every catchable signal that ends the process, at every step of a
// replacement: the temporary file is removed, the new file is whole (its
// former bytes, or the output once renamed), and the process ends by the
// signal, also as the init of a PID namespace.
TEST_F(Traces, SignalsAtEveryStepRemoveTheTemporaryFile) {
  const std::string oldFile = ManyMembers("staff", 1000);
  const std::string output = Converted(oldFile);
  const std::string previous = Converted("staff: ann\n");
  const fs::path folder = m_work;
  WriteFile(folder / "old.txt", oldFile);
  const Names steps = {"write", "fchown", "fchmod", "fsync", "renameat"};
  const struct {
    const char* name;
    int number;
  } signals[] = {{"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},   {"SIGQUIT", SIGQUIT},
                 {"SIGPIPE", SIGPIPE},     {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM},
                 {"SIGXCPU", SIGXCPU},     {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},
                 {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGRTMIN+3", SIGRTMIN + 3}};
  for (const bool init : {false, true}) {
    if (init && (geteuid() != 0 || RunShell(".", "unshare --pid --fork true").status != 0)) {
      std::cout << "no PID namespace: the rows as init skipped\n";
      continue;
    }
    const Names wrapper = init ? Names{"unshare", "--pid", "--fork"} : Names{};
    std::map<std::string, int> whenOf;
    for (const std::string& step : steps) {
      WriteFile(folder / "new.txt", previous);
      whenOf[step] = FirstCallOnTemp(folder, step, wrapper);
      ASSERT_GT(whenOf[step], 0) << step;
    }
    for (const auto& s : signals) {
      for (const std::string& step : steps) {
        SCOPED_TRACE(std::string(s.name) + " at " + step + (init ? " as PID 1" : ""));
        const int when = whenOf[step];
        WriteFile(folder / "new.txt", previous);
        const std::string expression = "inject=" + step + ":signal=" + std::to_string(s.number) +
                                       ":when=" + std::to_string(when);
        const ChildOutcome outcome = Traced(folder, "new.txt", expression, "/dev/null", wrapper);
        EXPECT_EQ(outcome.status, 128 + s.number) << outcome.errors;
        EXPECT_EQ(outcome.errors, "");
        const std::string now = ReadFile(folder / "new.txt");
        EXPECT_TRUE(now == previous || (step == "renameat" && now == output)) << now.size();
        EXPECT_EQ(Leftovers(folder), Names());
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
