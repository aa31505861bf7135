/*
 * Decides and handles where a file's journal is kept. BesideTheFile names the journal after the
 * file in the file's own folder. InTheUsersFolder uses /var/tmp/aliasconv-UID instead, refuses it
 * unless the effective user owns it and no group or other bit is set, and names the journal by
 * device and inode. OpenJournal and KeepAside work only through the folder descriptor and name
 * held in JournalPlace, so one of those two must fill it first.
 */
#include "files/journal_place_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/journal.h"
#include "files/new_file.h"

namespace {

// Survives a restart where the system keeps /var/tmp, as the FHS asks.
constexpr const char* kSharedFolder = "/var/tmp";
constexpr std::size_t kRandomBytes = 8;

#ifdef __linux__
// The file system's own UUID, as FS_IOC_GETFSUUID (Linux 6.7) gives it;
// older headers lack it.
struct FileSystemUuid {
  unsigned char length;
  unsigned char uuid[16];
};
constexpr unsigned long kGetFileSystemUuid = _IOR(0x15, 0, FileSystemUuid);
#endif

// The permission bits as four octal digits: mode 040750 gives "0750".
std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

bool BesideTheFile(const std::string& path, JournalPlace& place) {
  const std::string name = NameOf(path);
  if (name.empty()) return false;
  const std::string folder = FolderOf(path);
  place.folder = OpenFolderAt(folder.c_str());
  place.name = JournalFileName(name);
  // A bare name stays bare, relative to the working folder; "/x" gives "/.x.aliasconv-journal",
  // with no doubled slash.
  place.shown = path.find('/') == std::string::npos ? place.name
                : folder == "/"                     ? "/" + place.name
                                                    : folder + "/" + place.name;
  // place.name and place.shown are set even when the folder fails to open.
  return place.folder.fd >= 0;
}

bool InTheUsersFolder(const struct stat& status, bool create, JournalPlace& place,
                      std::string& why) {
  const std::string folder = std::string(kSharedFolder) + "/aliasconv-" + std::to_string(geteuid());
  // A failing mkdir, as when the folder is already there, is not checked: the open and the checks
  // below decide.
  if (create) mkdir(folder.c_str(), 0700);
  // Not followed if a link: another user may have put it there.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Only a link or a non-folder in the way sets why; any other failure returns false with why
    // left empty.
    if (errno == ELOOP || errno == ENOTDIR) {
      struct stat named;
      const bool link = lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
      why = folder + (link ? " is a symbolic link" : " is not a folder");
    }
    return false;
  }
  struct stat own;
  if (fstat(fd, &own) != 0) {
    close(fd);
    return false;
  }
  // why must come in empty: any text already in it makes this return false.
  if (own.st_uid != geteuid()) {
    why = folder + " is owned by user " + std::to_string(own.st_uid);
  } else if ((own.st_mode & 077) != 0) {
    why = folder + " is open to others (mode " + Octal(own.st_mode) + ")";
  }
  if (!why.empty()) {
    close(fd);
    return false;
  }
  place.folder.fd = fd;
  place.folder.readable = true;
  place.name = SharedJournalFileName(static_cast<std::uint64_t>(status.st_dev),
                                     static_cast<std::uint64_t>(status.st_ino));
  place.shown = folder + "/" + place.name;
  return true;
}

int OpenJournal(const JournalPlace& place) {
  return openat(place.folder.fd, place.name.c_str(),
                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

std::string KeepAside(const JournalPlace& place) {
  for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
    char random[kRandomBytes];
    // Without random bytes there is no new name, so the journal keeps its own.
    if (getentropy(random, sizeof random) != 0) break;
    const std::string kept = KeptJournalName(place.name, std::string_view(random, sizeof random));
    // Never over another kept journal: a link fails where the name is taken.
    int moved = renameat2(place.folder.fd, place.name.c_str(), place.folder.fd, kept.c_str(),
                          RENAME_NOREPLACE);
    // EINVAL means the file system does not take RENAME_NOREPLACE; a link fails with EEXIST where
    // the name is taken, so link then unlink keeps the same rule.
    if (moved != 0 && errno == EINVAL &&
        linkat(place.folder.fd, place.name.c_str(), place.folder.fd, kept.c_str(), 0) == 0) {
      moved = unlinkat(place.folder.fd, place.name.c_str(), 0);
    }
    if (moved == 0) {
      // The folder is flushed so that the new name is on the disk.
      FlushFolder(place.folder, -1);
      return place.shown.substr(0, place.shown.size() - place.name.size()) + kept;
    }
    if (errno != EEXIST) break;
  }
  return place.shown;
}

std::uint64_t FileSystemOf(int fd) {
  struct statvfs system;
  // Zero when the file system cannot be asked.
  if (fstatvfs(fd, &system) != 0) return 0;
  const auto fsid = static_cast<std::uint64_t>(system.f_fsid);
#ifdef __linux__
  // XFS makes f_fsid of the device number alone, which a new disk shares;
  // its UUID it does not.
  FileSystemUuid uuid{};
  // A length over 16 is not believed. Hashing the UUID bytes from fsid makes both count toward the
  // identity.
  if (ioctl(fd, kGetFileSystemUuid, &uuid) == 0 && uuid.length <= sizeof uuid.uuid) {
    const std::string_view bytes(reinterpret_cast<const char*>(uuid.uuid), uuid.length);
    return JournalHash(bytes, fsid);
  }
#endif
  return fsid;
}
