// Writing the new file in place, on real file systems: a table of them
// (ext4, ext2, xfs, btrfs and tmpfs, each on a loop image or mount of its
// own) run through the replacement's cases (renamed and in place, a full
// disk, SIGKILL at every step followed by the next run, two runs at once).
// Root, strace and the mkfs tools are needed; without them the test skips
// itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "faults/in_place_cases.h"
#include "support/conversions.h"
#include "support/file_bytes.h"
#include "support/mounted.h"

namespace {

using namespace in_place_cases;

const std::string kCantWrite = "Can't write new.txt";

// The journal of the file at path kept in the user's own folder in
// /var/tmp, by device and inode.
fs::path SharedJournal(const fs::path& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return "/var/tmp/aliasconv-" + std::to_string(geteuid()) + "/aliasconv-" +
         std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) + ".journal";
}

// Fills the file system holding folder until nothing more fits.
void FillUp(const fs::path& folder) {
  const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  off_t at = 0;
  for (off_t chunk = off_t{1} << 30; chunk >= 4096;) {
    if (fallocate(fd, 0, at, chunk) == 0) {
      at += chunk;
    } else if (errno == EOPNOTSUPP) {
      break;
    } else {
      chunk /= 2;
    }
  }
  const std::string block(4096, 'f');
  while (pwrite(fd, block.data(), block.size(), at) > 0) at += static_cast<off_t>(block.size());
  for (int i = 0; i < 4096; ++i) {
    if (pwrite(fd, "f", 1, at++) != 1) break;
  }
  fsync(fd);
  close(fd);
  // Small files may still fit into a file system's metadata: take that too.
  for (int i = 0; i < 64; ++i) {
    const fs::path small = folder / ("small" + std::to_string(i));
    std::ofstream out(small, std::ios::binary);
    if (!(out << std::string(2048, 's') << std::flush)) break;
  }
}

// One row of the table: a folder on the file system holding old.txt and
// new.txt (holding previous) is arranged, and the program runs there.
struct SystemCase {
  const char* name;
  std::function<void(const fs::path& folder)> check;
};

// Every file system of the table through every case of the replacement:
// renamed and in place, SIGKILL at every step of both followed by the next
// run, two runs at once, No_COW on btrfs, and a full disk.
TEST_F(InPlace, EveryFileSystemKeepsTheOnlyCopy) {
  if (geteuid() != 0) SKIP_WITHOUT_TOOL("mounting file systems needs root");
  if (const std::optional<std::string> why = WhyNoStrace()) SKIP_WITHOUT_TOOL(*why);
  const std::string oldFile = ManyMembers("staff", 3000);
  const std::string output = Converted(oldFile);
  const std::string previous = Converted("staff: ann\n");
  const std::string second = ManyMembers("second", 2000);
  const Names outputs = {output, Converted(second)};
  // A fresh folder for one case, new.txt holding previous, with a second
  // name when in place.
  int cases = 0;
  auto arrange = [&](const fs::path& root, bool inPlace) {
    const fs::path folder = root / ("case" + std::to_string(++cases));
    fs::create_directories(folder);
    WriteFile(folder / "old.txt", oldFile);
    WriteFile(folder / "second.txt", second);
    WriteFile(folder / "new.txt", previous);
    if (inPlace) fs::create_hard_link(folder / "new.txt", folder / "other.txt");
    return folder;
  };
  auto noLeftovers = [&](const fs::path& folder) {
    EXPECT_EQ(Leftovers(folder), Names());
    EXPECT_FALSE(fs::exists(SharedJournal(folder / "new.txt")));
  };
  int ran = 0;
  for (const std::string type : {"ext4", "ext2", "xfs", "btrfs", "tmpfs"}) {
    SCOPED_TRACE(type);
    if (type != "tmpfs" && WhyNoTools({type == "ext2" ? "mkfs.ext2" : "mkfs." + type})) {
      std::cout << type << ": mkfs." << type << " is not installed, skipped\n";
      if (ToolsMustRun()) ADD_FAILURE() << "mkfs." << type << " is not installed";
      continue;
    }
    const Mounted system = Mounted::NewFileSystem(type, m_work);
    if (!system.Ok()) {
      std::cout << type << ": cannot be mounted here, skipped: " << system.Error() << '\n';
      if (ToolsMustRun()) ADD_FAILURE() << type << " cannot be mounted: " << system.Error();
      continue;
    }
    ++ran;
    const fs::path& root = system.Root();
    {
      SCOPED_TRACE("replaced by a rename");
      const fs::path folder = arrange(root, false);
      const ino_t inode = InodeOf(folder / "new.txt");
      const ChildOutcome outcome = RunChild(Convert(folder));
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(ReadFile(folder / "new.txt"), output);
      EXPECT_NE(InodeOf(folder / "new.txt"), inode);
      noLeftovers(folder);
    }
    {
      SCOPED_TRACE("written in place");
      const fs::path folder = arrange(root, true);
      const ChildOutcome outcome = RunChild(Convert(folder));
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(ReadFile(folder / "other.txt"), output);
      noLeftovers(folder);
    }
    // SIGKILL at every call on the files: the file is whole, or the next run
    // restores it from the journal (and says so) before converting.
    {
      const fs::path folder = arrange(root, true);
      std::vector<std::pair<std::string, int>> steps;
      for (const std::string syscall :
           {"write", "pwrite64", "fsync", "fallocate", "ftruncate", "unlinkat"}) {
        for (const int n : CallsOn(folder, syscall, "/case")) steps.emplace_back(syscall, n);
      }
      EXPECT_FALSE(steps.empty());
      for (const auto& [syscall, n] : steps) {
        SCOPED_TRACE("in place, SIGKILL at " + syscall + " " + std::to_string(n));
        WriteFile(folder / "new.txt", previous);
        RunChild(Convert(
            folder, Strace("inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(n))));
        const std::string left = ReadFile(folder / "new.txt");
        const bool journaled = fs::exists(folder / ".new.txt.aliasconv-journal");
        EXPECT_TRUE(left == previous || left == output || journaled) << left.size() << " bytes";
        const ChildOutcome next = RunChild(Convert(folder));
        EXPECT_EQ(next.status, 0) << next.errors;
        EXPECT_TRUE(next.errors.empty() ||
                    next.errors ==
                        "aliasconv: restored new.txt from .new.txt.aliasconv-journal "
                        "left by an interrupted run\n")
            << next.errors;
        // Told only when a whole journal was there; always when the file was
        // left damaged.
        if (!next.errors.empty()) {
          EXPECT_TRUE(journaled);
        }
        if (left != previous && left != output) {
          EXPECT_NE(next.errors, "");
        }
        EXPECT_EQ(ReadFile(folder / "other.txt"), output);
        noLeftovers(folder);
        if (HasFailure()) return;
      }
    }
    // Replaced by a rename, SIGKILL at every call on the files may leave a
    // temporary file, never a damaged file, and the next run converts.
    {
      const fs::path folder = arrange(root, false);
      std::vector<std::pair<std::string, int>> steps;
      for (const std::string syscall : {"write", "fsync", "fchmod", "renameat"}) {
        for (const int n : CallsOn(folder, syscall, "/case")) steps.emplace_back(syscall, n);
      }
      EXPECT_FALSE(steps.empty());
      for (const auto& [syscall, n] : steps) {
        SCOPED_TRACE("replaced, SIGKILL at " + syscall + " " + std::to_string(n));
        WriteFile(folder / "new.txt", previous);
        RunChild(Convert(
            folder, Strace("inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(n))));
        const std::string left = ReadFile(folder / "new.txt");
        EXPECT_TRUE(left == previous || left == output) << left.size() << " bytes";
        for (const std::string& name : Leftovers(folder)) fs::remove(folder / name);
        const ChildOutcome next = RunChild(Convert(folder));
        EXPECT_EQ(next.status, 0) << next.errors;
        EXPECT_EQ(next.errors, "");
        EXPECT_EQ(ReadFile(folder / "new.txt"), output);
        if (HasFailure()) return;
      }
    }
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(inPlace ? "two runs at once, in place" : "two runs at once, replaced");
      const fs::path folder = arrange(root, inPlace);
      for (int pair = 0; pair < 10; ++pair) {
        ChildCommand other = Convert(folder);
        other.argv[1] = "second.txt";
        Child a(Convert(folder));
        Child b(other);
        EXPECT_EQ(a.Wait().status, 0);
        EXPECT_EQ(b.Wait().status, 0);
        const std::string now = ReadFile(folder / "new.txt");
        EXPECT_NE(std::find(outputs.begin(), outputs.end(), now), outputs.end()) << now.size();
      }
      noLeftovers(folder);
    }
    if (type == "btrfs") {
      // No_COW holds only when set on an empty file.
      SCOPED_TRACE("No_COW kept");
      const fs::path folder = arrange(root, false);
      fs::remove(folder / "new.txt");
      ASSERT_EQ(RunShell(folder, "touch new.txt && chattr +C new.txt").status, 0);
      WriteFile(folder / "new.txt", previous);
      const ChildOutcome outcome = RunChild(Convert(folder));
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(ReadFile(folder / "new.txt"), output);
      EXPECT_NE(RunShell(folder, "lsattr new.txt").output.substr(0, 22).find('C'),
                std::string::npos);
      noLeftovers(folder);
    }
    // Full last: nothing after it needs room.
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(inPlace ? "full disk, in place" : "full disk, replaced");
      const fs::path folder = arrange(root, inPlace);
      FillUp(root);
      const ChildOutcome outcome = RunChild(Convert(folder));
      const std::string now = ReadFile(folder / "new.txt");
      if (outcome.status == 0) {
        EXPECT_EQ(now, output);
      } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, kCantWrite);
        EXPECT_EQ(now, previous);
      }
      std::cout << type << (inPlace ? ", in place" : ", replaced") << ", full disk: status "
                << outcome.status
                << (now == previous ? ", the former content\n" : ", the output\n");
      noLeftovers(folder);
      fs::remove(root / "filler");
    }
  }
  if (ran == 0) SKIP_WITHOUT_TOOL("no file system of the table could be mounted");
}

}  // namespace
