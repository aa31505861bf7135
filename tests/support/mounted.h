// Test helpers: a file system mounted for one test and unmounted however the
// test ends. Mounting needs root; a test checks Ok() and skips with Error().
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "support/child_process.h"

class Mounted {
 public:
  /// mount(2) itself, as for a tmpfs or a bind mount; target must exist.
  static Mounted WithSystemCall(const char* source, const std::filesystem::path& target,
                                const char* type, unsigned long flags, const char* options) {
    const bool mounted = mount(source, target.c_str(), type, flags, options) == 0;
    return Mounted(target, mounted, mounted ? "" : std::strerror(errno));
  }

  /// The mount program: `mount ARGUMENTS TARGET`, target made first;
  /// Error() is what the program said.
  static Mounted WithProgram(const std::filesystem::path& target, const std::string& arguments) {
    std::filesystem::create_directories(target);
    const ChildOutcome outcome = RunShell(".", "mount " + arguments + " '" + target.string() + "'");
    return Mounted(target, outcome.status == 0, outcome.errors);
  }

  /// A file system of type made for the test at work/TYPE: a tmpfs, or an
  /// image work/TYPE.img made by its mkfs and mounted through a loop device.
  static Mounted NewFileSystem(const std::string& type, const std::filesystem::path& work) {
    const std::filesystem::path target = work / type;
    std::filesystem::create_directories(target);
    // Appended, not added: g++ 12 warns falsely (-Wrestrict) of "'" + string.
    std::string quoted = "'";
    quoted += target.string();
    quoted += '\'';
    std::string script;
    if (type == "tmpfs") {
      script = "mount -t tmpfs -o size=4m tmpfs " + quoted;
    } else {
      const std::string image = (work / (type + ".img")).string();
      // xfs wants 300 MiB at least, btrfs over 100: sparse images cost nothing.
      const std::string size = type == "xfs" ? "320M" : type == "btrfs" ? "160M" : "16M";
      const std::string mkfs = type == "xfs"     ? "mkfs.xfs -q -f"
                               : type == "btrfs" ? "mkfs.btrfs -q -f"
                                                 : "mkfs." + type + " -q -F";
      script = "truncate -s " + size + " " + image + " && " + mkfs + " " + image +
               " >/dev/null && mount -o loop " + image + " " + quoted;
    }
    const ChildOutcome outcome = RunShell(work, script);
    // A mount that did not happen leaves the folder on the work file system.
    struct stat here {
    }, above{};
    const bool mounted = outcome.status == 0 && stat(target.c_str(), &here) == 0 &&
                         stat(work.c_str(), &above) == 0 && here.st_dev != above.st_dev;
    return Mounted(target, mounted, outcome.errors);
  }

  Mounted(Mounted&& other) noexcept
      : m_target(std::move(other.m_target)),
        m_mounted(std::exchange(other.m_mounted, false)),
        m_error(std::move(other.m_error)) {}
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  Mounted& operator=(Mounted&&) = delete;
  ~Mounted() {
    if (m_mounted && umount2(m_target.c_str(), 0) != 0) umount2(m_target.c_str(), MNT_DETACH);
  }

  bool Ok() const { return m_mounted; }
  /// Why the mount failed.
  const std::string& Error() const { return m_error; }
  /// Where the file system is mounted.
  const std::filesystem::path& Root() const { return m_target; }

 private:
  Mounted(std::filesystem::path target, bool mounted, std::string error)
      : m_target(std::move(target)), m_mounted(mounted), m_error(std::move(error)) {}

  std::filesystem::path m_target;
  bool m_mounted;
  std::string m_error;
};
