// Replacing the new file, case by case of what the new file is: links,
// paths spelled in every way, modes and owners kept, a mount point, devices
// and a FIFO written in place, what cannot be opened refused, and a run
// without root's privileges. The program runs as a child process;
// afterwards no temporary file is left beside the new file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faults/replace_cases.h"

namespace {

using namespace replace_cases;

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
