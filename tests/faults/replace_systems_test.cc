// Replacing the new file on real file systems, one table per concern: what
// a replaced file keeps (ACLs, extended attributes, flags, set-user-ID bits)
// on an ext4 image made and loop-mounted here, and where the file is written
// in place or refused instead. The tools (mkfs.ext4, setfacl, setfattr,
// chattr, setpriv, prlimit) and root are needed; a test without them skips
// itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

constexpr int kNobody = 65534;
constexpr int kStranger = 1234;  // a user with no account

// Everything a replacement must keep of the file at path, as the tools show
// it: ACL, extended attributes of every namespace, flags, mode and owner.
std::string Properties(const fs::path& folder, const std::string& path) {
  const std::string quoted = "'" + path + "'";
  return RunShell(folder, "getfacl -cp " + quoted + " 2>&1; getfattr -d -m - -e hex " + quoted +
                              " 2>&1 | grep -v '^# file'; lsattr -d " + quoted +
                              " 2>&1 | cut -d' ' -f1; stat -c '%a %u %g %h' " + quoted)
      .output;
}

// Other users may run the program: every folder on the way to it may be
// entered by them (a checkout in root's home folder may not).
bool OthersMayRunTheProgram() { return OthersMayReach(ALIASCONV_PROGRAM); }

// Whether the case `name` can run here: one run as another user (given a
// user) needs the program within their reach. Says so when it is skipped.
bool CaseCanRun(const std::string& name, std::optional<uid_t> user) {
  if (!user || OthersMayRunTheProgram()) return true;
  std::cout << "other users cannot reach " << ALIASCONV_PROGRAM << ": \"" << name << "\" skipped\n";
  return false;
}

// The program on old.txt and newArg in folder, as user when given, with
// wrapper (a command and its arguments) in front.
ChildOutcome Convert(const fs::path& folder, const std::string& newArg,
                     std::optional<uid_t> user = std::nullopt, const Names& wrapper = {}) {
  ChildCommand command;
  command.argv = wrapper;
  command.argv.insert(command.argv.end(), {ALIASCONV_PROGRAM, "old.txt", newArg});
  command.folder = folder.string();
  command.environment = {{"LC_ALL", "C"}};
  command.umask = 022;
  if (user) {
    command.user = *user;
    command.group = *user;
  }
  return RunChild(command);
}

// A fresh work folder per test, holding an ext4 image mounted at fs/.
class OnExt4 : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = WhyNoTools(m_tools, true)) SKIP_WITHOUT_TOOL(*why);
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    std::error_code error;
    umount2((m_work / "fs").c_str(), MNT_DETACH);
    fs::remove_all(m_work, error);
    fs::create_directories(m_work);
    const ChildOutcome made =
        RunShell(m_work, "truncate -s 24M ext4.img && mkfs.ext4 -q -F ext4.img");
    if (made.status != 0) SKIP_WITHOUT_TOOL("mkfs.ext4 failed: " + made.errors);
    m_ext4 = std::make_unique<Mounted>(Mounted::WithProgram(
        m_work / "fs", "-o loop,acl,user_xattr '" + (m_work / "ext4.img").string() + "'"));
    if (!m_ext4->Ok()) SKIP_WITHOUT_TOOL("cannot loop-mount an ext4 image: " + m_ext4->Error());
    fs::permissions(m_work / "fs", fs::perms(0755));
  }
  void TearDown() override {
    m_ext4.reset();
    std::error_code error;
    fs::remove_all(m_work, error);
  }

  // A folder on the image for one case, others allowed in.
  fs::path CaseFolder(std::string name) const {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '-');
    const fs::path folder = m_work / "fs" / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0777));
    return folder;
  }

  Names m_tools = {"mkfs.ext4", "mount",  "setfacl", "getfacl", "setfattr",
                   "getfattr",  "chattr", "lsattr",  "truncate"};
  fs::path m_work;
  std::unique_ptr<Mounted> m_ext4;
};

// Rows of what a file has before the run: a shell script run in the case
// folder, where old.txt and new.txt (owned by root, 0644) are; the program
// then runs as user.
struct KeptCase {
  const char* name;
  std::string arrange;
  std::optional<uid_t> user;
  bool inPlace;  // the file stays the same inode
};

// The replaced (or in place written) file has everything it had; where a
// property cannot be given to a new file, the file is written in place.
TEST_F(OnExt4, EverythingTheFileHadIsKept) {
  const std::string oldFile = ManyMembers("staff", 500);
  const std::string output = Converted(oldFile);
  const std::string nobody = std::to_string(kNobody);
  const KeptCase cases[] = {
      {"named user in the ACL", "setfacl -m u:nobody:rw,g::r new.txt", std::nullopt, false},
      {"ACL with a mask narrower than the group",
       "chmod 0664 new.txt && setfacl -m g:nogroup:rwx,m::r new.txt", std::nullopt, false},
      {"default ACL of the folder does not reach the file",
       "setfacl -d -m u:nobody:rw,o::rw . && chmod 0600 new.txt", std::nullopt, false},
      {"attributes of every namespace",
       "setfattr -n user.origin -v hq new.txt && setfattr -n trusted.stamp -v 7 new.txt && "
       "setfattr -n security.label -v s0 new.txt",
       std::nullopt, false},
      {"flags S d A", "chattr +S +d +A new.txt", std::nullopt, false},
      {"set-user-ID and set-group-ID of the user's own file",
       "chown " + nobody + ":" + nobody + " new.txt && chmod 06755 new.txt", kNobody, false},
      {"set-group-ID of the user's own file with a second name, in place",
       "chown " + nobody + ":" + nobody + " new.txt && chmod 02755 new.txt && ln new.txt other.txt",
       kNobody, true},
      {"owner that the user cannot give", "chown 0:" + nobody + " new.txt && chmod 0664 new.txt",
       kNobody, true},
      {"user attribute and ACL of the user's own file",
       "chown " + nobody + ":" + nobody + " new.txt && setfacl -m u:" + std::to_string(kStranger) +
           ":r new.txt && setfattr -n user.origin -v hq new.txt",
       kNobody, false},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!CaseCanRun(c.name, c.user)) continue;
    const fs::path folder = CaseFolder(c.name);
    WriteFile(folder / "old.txt", oldFile);
    WriteFile(folder / "new.txt", "before\r\n");
    fs::permissions(folder / "old.txt", fs::perms(0644));
    fs::permissions(folder / "new.txt", fs::perms(0644));
    const ChildOutcome arranged = RunShell(folder, c.arrange);
    ASSERT_EQ(arranged.status, 0) << arranged.errors;
    const std::string before = Properties(folder, "new.txt");
    const ino_t inode = InodeOf(folder / "new.txt");

    const ChildOutcome outcome = Convert(folder, "new.txt", c.user);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(ReadFile(folder / "new.txt"), output);
    EXPECT_EQ(Properties(folder, "new.txt"), before);
    EXPECT_EQ(InodeOf(folder / "new.txt") == inode, c.inPlace);
    EXPECT_EQ(Leftovers(folder), Names());
    RunShell(folder, "chattr -S -d -A new.txt 2>/dev/null");
  }
}

// Rows where renaming cannot work, or writing must not begin.
struct FallbackCase {
  const char* name;
  std::function<std::unique_ptr<Mounted>(const fs::path& folder)> arrange;
  std::string newArg;
  std::optional<uid_t> user;
  Names wrapper;
  int status;
  std::string message;
  bool inPlace;            // the file (when the run converts) keeps its inode
  std::string shows = "";  // the file whose content is checked, if not newArg
};

// Where the in-place program converted, this one converts too: in place.
// Where it refused before writing, this one refuses before writing too.
TEST_F(OnExt4, FallbacksWhereARenameCannotWork) {
  const std::string oldFile = ManyMembers("staff", 3000);
  const std::string output = Converted(oldFile);
  const std::string previous = Converted("staff: ann\n");
  ASSERT_GT(output.size(), 8192u);
  const std::string nobody = std::to_string(kNobody);
  auto shell = [](std::string script) {
    return [script](const fs::path& folder) -> std::unique_ptr<Mounted> {
      const ChildOutcome arranged = RunShell(folder, script);
      EXPECT_EQ(arranged.status, 0) << arranged.errors;
      return nullptr;
    };
  };
  // NEW on a tmpfs of its own with nr_inodes inodes, every one in use.
  auto noFreeInode = [](const fs::path& folder) {
    auto tmpfs = std::make_unique<Mounted>(
        Mounted::WithProgram(folder / "small", "-t tmpfs -o nr_inodes=8,size=1m tmpfs"));
    WriteFile(folder / "small" / "new.txt", Converted("staff: ann\n"));
    for (int i = 0; i < 16; ++i) WriteFile(folder / "small" / ("filler" + std::to_string(i)), "");
    return tmpfs;
  };
  // A path 20 bytes short of PATH_MAX: its temporary file's path would
  // exceed it.
  std::string longFolder;
  while (longFolder.size() < 4096 - 20 - 250) longFolder += std::string(200, 'd') + '/';
  const std::string longPath = longFolder + std::string(4096 - 20 - longFolder.size() - 1, 'n');
  const FallbackCase cases[] = {
      {"append-only folder", shell("chattr +a ."), "new.txt", {}, {}, 0, "", true},
      {"immutable folder", shell("chattr +i ."), "new.txt", {}, {}, 0, "", true},
      {"sticky folder, another's file",
       shell("chmod 1777 . && chown " + nobody + " new.txt && chmod 0666 new.txt"),
       "new.txt",
       kStranger,
       {},
       0,
       "",
       true},
      {"no free inode", noFreeInode, "small/new.txt", {}, {}, 0, "", true},
      {"path near PATH_MAX",
       shell("mkdir -p " + longFolder + " && cp new.txt " + longPath),
       longPath,
       {},
       {},
       0,
       "",
       false},
      {"append-only file",
       shell("chattr +a new.txt"),
       "new.txt",
       {},
       {},
       1,
       "Can't open new.txt",
       true},
      {"immutable file",
       shell("chattr +i new.txt"),
       "new.txt",
       {},
       {},
       1,
       "Can't open new.txt",
       true},
      {"file size limit",
       shell(""),
       "new.txt",
       {},
       {"prlimit", "--fsize=8192"},
       1,
       "Can't write new.txt",
       true},
      {"file size limit, in place",
       shell("ln new.txt other.txt"),
       "new.txt",
       {},
       {"prlimit", "--fsize=8192"},
       1,
       "Can't write new.txt",
       true},
      // Under fs.protected_symlinks: another's link in a sticky
      // world-writable folder is not followed.
      {"another's link in a sticky folder",
       shell("chmod 1777 . && mv new.txt target.txt && ln -s target.txt new.txt && "
             "chown -h " +
             nobody + " new.txt"),
       "new.txt",
       {},
       {},
       1,
       "Can't open new.txt",
       true,
       "target.txt"},
  };
  const std::string protectedSymlinks = ReadFile("/proc/sys/fs/protected_symlinks");
  std::ofstream("/proc/sys/fs/protected_symlinks") << "1\n";
  const bool protects = ReadFile("/proc/sys/fs/protected_symlinks") == "1\n";
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.shows.empty() && !protects) {
      std::cout << "fs.protected_symlinks cannot be set: \"" << c.name << "\" skipped\n";
      continue;
    }
    if (!CaseCanRun(c.name, c.user)) continue;
    const fs::path folder = CaseFolder(c.name);
    WriteFile(folder / "old.txt", oldFile);
    WriteFile(folder / "new.txt", previous);
    fs::permissions(folder / "old.txt", fs::perms(0644));
    const std::unique_ptr<Mounted> mounted = c.arrange(folder);
    const std::string read = "cat '" + (c.shows.empty() ? c.newArg : c.shows) + "'";
    const std::string before = RunShell(folder, read).output;
    // A path near PATH_MAX is reached relative to the case folder only.
    const bool shortPath = c.newArg.size() < 256;
    const ino_t inode = shortPath ? InodeOf(folder / c.newArg) : 0;

    const ChildOutcome outcome = Convert(folder, c.newArg, c.user, c.wrapper);
    EXPECT_EQ(outcome.status, c.status) << outcome.errors;
    EXPECT_EQ(outcome.errors, c.message);
    const std::string now = RunShell(folder, read).output;
    EXPECT_EQ(now.size(), (c.status == 0 ? output : before).size());
    EXPECT_TRUE(now == (c.status == 0 ? output : before));
    if (c.status == 0 && shortPath) {
      EXPECT_EQ(InodeOf(folder / c.newArg) == inode, c.inPlace);
    }
    EXPECT_EQ(Leftovers(folder), Names());
    const std::string newFolder = fs::path(c.newArg).parent_path().string();
    const ChildOutcome listed =
        RunShell(folder, "ls -a '" + (newFolder.empty() ? "." : newFolder) + "'");
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_EQ(listed.output.find(".aliasconv-"), std::string::npos) << listed.output;
    RunShell(folder, "chattr -a -i . new.txt 2>/dev/null");
  }
  std::ofstream("/proc/sys/fs/protected_symlinks") << protectedSymlinks;
}

}  // namespace
