// The old file rewritten in place, over and over, by another process while
// the converter runs again and again: each run converts one whole version
// or fails with a message saying why, never a moment of the rewriting (the
// file emptied and not yet written again) nor pieces of two versions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "support/child_process.h"
#include "support/conversions.h"
#include "support/file_bytes.h"
#include "support/real_tools.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs against a writer that closes the file after each version, and one
// that keeps it open (each of those runs waits for it a while).
constexpr int kRunsAgainstACloser = 150;
constexpr int kRunsAgainstAKeeper = 50;

// Two versions of different sizes, each converting.
const std::string kFirst = ManyMembers("first", 1500);
const std::string kSecond = ManyMembers("second", 200);

bool WriteAll(int fd, const std::string& bytes, off_t at) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put =
        pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// A process rewriting the file at path with the two versions in turn until
// it is ended: emptied, then written, a short pause after each version.
// Keeping it open throughout, or opening it for each version.
class Rewriter {
 public:
  Rewriter(const fs::path& path, bool keepsItOpen) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      int fd = keepsItOpen ? open(path.c_str(), O_RDWR) : -1;
      for (long n = 0;; ++n) {
        if (!keepsItOpen) fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || (keepsItOpen && ftruncate(fd, 0) != 0) ||
            !WriteAll(fd, n % 2 == 0 ? kSecond : kFirst, 0)) {
          _exit(1);
        }
        if (!keepsItOpen) close(fd);
        if (n == 1 && write(ready[1], "r", 1) != 1) _exit(1);
        const struct timespec pause { 0, 2000000 };
        nanosleep(&pause, nullptr);
      }
    }
    close(ready[1]);
    char byte = 0;
    m_ready = m_pid > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~Rewriter() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  Rewriter(const Rewriter&) = delete;
  Rewriter& operator=(const Rewriter&) = delete;
  bool Ready() const { return m_ready; }

 private:
  pid_t m_pid = -1;
  bool m_ready = false;
};

// Whether this process may take a read lease on the file at path, as the
// converter asks whether anyone has the old file open for writing.
bool LeaseTaken(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool taken = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (taken) fcntl(fd, F_SETLEASE, F_UNLCK);
  if (fd >= 0) close(fd);
  return taken;
}

TEST(OldRewritten, EveryRunConvertsOneWholeVersionOrFails) {
  const fs::path work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work);
  WriteFile(work / "old.txt", kFirst);
  // Without one, a writer that stops between its steps for longer than the
  // converter waits cannot be told from one that is done.
  if (!LeaseTaken(work / "old.txt")) SKIP_WITHOUT_TOOL("no read lease can be taken here");
  const std::string first = Converted(kFirst);
  const std::string second = Converted(kSecond);
  const std::string keptChanging = "old.txt kept changing while it was read";
  const std::string beingWritten =
      "old.txt is open for writing in another program, which may be rewriting it";
  for (const bool keepsItOpen : {false, true}) {
    SCOPED_TRACE(keepsItOpen ? "kept open" : "opened for each version");
    WriteFile(work / "old.txt", kFirst);
    const Rewriter rewriter(work / "old.txt", keepsItOpen);
    ASSERT_TRUE(rewriter.Ready());
    ChildCommand command;
    command.argv = {ALIASCONV_PROGRAM, "old.txt", "new.txt"};
    command.folder = work.string();
    command.environment = {{"LC_ALL", "C"}};
    int converted = 0, failed = 0;
    const int runs = keepsItOpen ? kRunsAgainstAKeeper : kRunsAgainstACloser;
    for (int run = 0; run < runs && !HasFailure(); ++run) {
      fs::remove(work / "new.txt");
      const ChildOutcome outcome = RunChild(command);
      if (outcome.status == 0) {
        ++converted;
        const std::string made = ReadFile(work / "new.txt");
        EXPECT_TRUE(made == first || made == second)
            << "run " << run << " converted a mix of " << made.size() << " bytes";
      } else {
        ++failed;
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.errors == beingWritten || outcome.errors == keptChanging)
            << outcome.errors;
      }
    }
    // Kept open, it is never done with.
    if (keepsItOpen) {
      EXPECT_EQ(converted, 0);
    }
    std::cout << (keepsItOpen ? "kept open: " : "opened for each version: ") << converted
              << " converted whole, " << failed << " refused\n";
  }
}

}  // namespace
