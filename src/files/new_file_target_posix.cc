// POSIX: the file looked at by the kernel's own walk of its path (links and
// their protections included) without opening it for writing, a temporary
// file created and renamed relative to the descriptor of its folder, so that
// no path grows longer than the one given. The terminating signals are held
// back from the first step to the last.
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <climits>
#include <string>

#include "files/held_signals_posix.h"
#include "files/in_place_posix.h"
#include "files/new_file_target.h"
#include "files/posix_file_steps.h"

namespace {

#ifdef O_PATH
// Looks at what a path names without opening it: a FIFO does not wait for a
// reader, a device is not touched.
constexpr int kLookOnly = O_PATH;
#else
constexpr int kLookOnly = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif
// Tries at finding the file's folder while other runs replace it.
constexpr int kFindAttempts = 20;
constexpr std::size_t kRandomBytes = 10;

#ifdef FS_IOC_GETFLAGS
// The flags a user sets with chattr that stay with a file's content; the
// append-only and immutable ones refuse writing already.
constexpr unsigned kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                                FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                                FS_NOCOMP_FL | FS_PROJINHERIT_FL;
#endif

// The path the kernel keeps for an open file, as /proc shows it.
bool PathOfDescriptor(int fd, std::string& path) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
  path.assign(buffer, static_cast<std::size_t>(length));
  return path.front() == '/';
}

// Whether the file at path, open as fd, may be written by this process:
// asked without opening it for writing, which would break another's lease
// on it (Samba's oplocks, an NFS server's delegations) or fail under one.
bool MayWrite(const char* path, int fd) {
#ifdef STATX_ATTR_APPEND
  struct statx status {};
  const auto refusing =
      static_cast<decltype(status.stx_attributes)>(STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
  if (statx(fd, "", AT_EMPTY_PATH, 0, &status) == 0 &&
      (status.stx_attributes & status.stx_attributes_mask & refusing) != 0) {
    return false;
  }
#else
  (void)fd;
#endif
  return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// Gives to the flags that from has, on to while it is still empty (No_COW
// holds only so); false when one is not there afterwards.
bool CopyFlags(int from, int to) {
#ifdef FS_IOC_GETFLAGS
  int had = 0;
  if (ioctl(from, FS_IOC_GETFLAGS, &had) != 0) return true;  // a file system without flags
  const unsigned wanted = static_cast<unsigned>(had) & kKeptFlags;
  if (wanted == 0) return true;
  int has = 0;
  if (ioctl(to, FS_IOC_GETFLAGS, &has) != 0) return false;
  if ((static_cast<unsigned>(has) & wanted) == wanted) return true;
  int flags = static_cast<int>(static_cast<unsigned>(has) | wanted);
  // Some file systems take a flag and drop it without a word.
  return ioctl(to, FS_IOC_SETFLAGS, &flags) == 0 && ioctl(to, FS_IOC_GETFLAGS, &has) == 0 &&
         (static_cast<unsigned>(has) & wanted) == wanted;
#else
  (void)from;
  (void)to;
  return true;
#endif
}

}  // namespace

struct NewFileTarget::State {
  TerminatingSignalsHeld held;  // first, so that it is let go last
  std::string path;             // as given
  int file = -1;                // the file, open to read what it has, when it exists
  struct stat status {};        // of file
  bool missing = false;         // nothing at path, not even a link
  OpenFolder folder;            // the folder holding the file's name
  std::string name;             // the file's name in folder
  int temp = -1;
  std::string tempName;
  bool tempExists = false;
  const ContentDigest* expected = nullptr;  // what the file must hold to be replaced

  ~State() {
    RemoveTemp();
    CloseIfOpen(file);
    CloseIfOpen(folder.fd);
  }

  void RemoveTemp() {
    CloseIfOpen(temp);
    if (!tempExists) return;
    unlinkat(folder.fd, tempName.c_str(), 0);
    tempExists = false;
  }

  // Opens folderPath and checks that name there is the open file.
  bool FindIn(const std::string& folderPath, const std::string& fileName) {
    CloseIfOpen(folder.fd);
    folder = OpenFolderAt(folderPath.c_str());
    if (folder.fd < 0) return false;
    struct stat there;
    if (fstatat(folder.fd, fileName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(there, status)) {
      return false;
    }
    name = fileName;
    return true;
  }

  // The folder and name of the open file: the path as given, or where the
  // kernel's walk through a link led.
  bool FindFolder() {
    if (FindIn(FolderOf(path), NameOf(path))) return true;
    std::string real;
    if (!PathOfDescriptor(file, real)) return false;
    // Once another run has replaced the file, the kernel shows its path as
    // "NAME (deleted)": no file of that name is the open one, and the
    // caller opens the path again.
    return FindIn(FolderOf(real), NameOf(real));
  }
};

NewFileTarget::NewFileTarget() : m_state(std::make_unique<State>()) {}
NewFileTarget::~NewFileTarget() = default;

ReplaceStep NewFileTarget::Open(const char* path, const ContentDigest* expected) {
  State& s = *m_state;
  s.path = path;
  s.expected = expected;
  // A file size limit makes a write fail, as a full disk does.
  signal(SIGXFSZ, SIG_IGN);
  if (NameOf(s.path).empty()) return ReplaceStep::kInPlace;
  for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
    CloseIfOpen(s.file);
    const int found = open(path, kLookOnly | O_CLOEXEC);
    if (found < 0) {
      struct stat link;
      if (errno != ENOENT) return ReplaceStep::kCantOpen;
      // Gone since it was read: nothing is made in its place.
      if (expected != nullptr) return ReplaceStep::kChanged;
      // A link to nowhere makes its target, where the kernel says.
      if (lstat(path, &link) == 0) return ReplaceStep::kInPlace;
      s.missing = true;
      s.folder = OpenFolderAt(FolderOf(s.path).c_str());
      if (s.folder.fd < 0) return ReplaceStep::kInPlace;
      s.name = NameOf(s.path);
      return KeepsItsNames(s.folder.fd) ? ReplaceStep::kInPlace : ReplaceStep::kGoOn;
    }
    struct stat looked {};
    const bool regular = fstat(found, &looked) == 0 && S_ISREG(looked.st_mode);
    // A file that may not be written (read-only, append-only, immutable)
    // is refused before anything is written.
    const bool mayWrite = regular && MayWrite(path, found);
    close(found);
    if (!regular) {
      if (expected != nullptr) return ReplaceStep::kChanged;
      s.status = looked;
      return ReplaceStep::kInPlace;
    }
    if (!mayWrite) return ReplaceStep::kCantOpen;
    // Opened to read its ACL, attributes and flags: for reading, which no
    // lease minds, or where it cannot be read, for writing.
    s.file = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // One whose bytes are expected must be read again before it is replaced.
    if (s.file < 0 && expected == nullptr) {
      s.file = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (s.file < 0) return ReplaceStep::kCantOpen;
    if (fstat(s.file, &s.status) != 0 || !S_ISREG(s.status.st_mode)) continue;
    if (s.FindFolder()) {
      // Renaming would cut the other names off from the new content.
      if (s.status.st_nlink > 1 || KeepsItsNames(s.folder.fd)) return ReplaceStep::kInPlace;
      return ReplaceStep::kGoOn;
    }
    // A folder that cannot be opened (no search permission, no /proc to
    // find it from) stays so: only a name replaced under our feet is worth
    // another try.
    if (s.folder.fd < 0) break;
  }
  // Replaced under our feet every time, or not to be found from its
  // descriptor: the file itself takes the content.
  CloseIfOpen(s.folder.fd);
  return s.file >= 0 ? ReplaceStep::kInPlace : ReplaceStep::kCantOpen;
}

ReplaceStep NewFileTarget::CreateTemp() {
  State& s = *m_state;
  // Until the owner and mode are set the content is nobody else's business.
  const mode_t mode = s.missing ? 0666 : 0600;
  for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
    char random[kRandomBytes];
    if (getentropy(random, sizeof random) != 0) return ReplaceStep::kInPlace;
    s.tempName = TempFileName(s.name, std::string_view(random, sizeof random));
    s.temp = openat(s.folder.fd, s.tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (s.temp >= 0) {
      s.tempExists = true;
      // Flags that hold only for an empty file (No_COW) go on before the
      // first byte; a flag the temporary file cannot take keeps the file.
      if (!s.missing && !CopyFlags(s.file, s.temp)) return ReplaceStep::kInPlace;
      return ReplaceStep::kGoOn;
    }
    if (errno != EEXIST) break;
  }
  // The folder refuses new files (permissions, no free inode, a read-only
  // file system); the file itself may still take the content.
  return ReplaceStep::kInPlace;
}

bool NewFileTarget::WriteTemp(const NewFileContent& content) {
  DescriptorSink sink(m_state->temp, m_state->held);
  return content.WriteTo(sink);
}

ReplaceStep NewFileTarget::FinishTemp() {
  State& s = *m_state;
  // After the content: a write by anyone but root clears the set-user-ID
  // and set-group-ID bits and file capabilities.
  if (!s.missing) {
    struct stat temp;
    if (fchown(s.temp, s.status.st_uid, s.status.st_gid) != 0 &&
        (fstat(s.temp, &temp) != 0 || temp.st_uid != s.status.st_uid ||
         temp.st_gid != s.status.st_gid)) {
      return ReplaceStep::kInPlace;
    }
    // A file without extended attributes has no ACL either: its permission
    // bits are all there is to give, unless the folder's default ACL gave
    // the temporary file one.
    const bool attributes =
        flistxattr(s.file, nullptr, 0) != 0 || flistxattr(s.temp, nullptr, 0) != 0;
    // The ACL, or the permission bits alone where there is none; then the
    // special bits, which changing the owner cleared. Every attribute
    // /etc/xattr.conf does not exclude.
    if ((attributes &&
         perm_copy_fd(s.path.c_str(), s.file, s.tempName.c_str(), s.temp, nullptr) != 0) ||
        fchmod(s.temp, s.status.st_mode & 07777) != 0 ||
        (attributes &&
         attr_copy_fd(s.path.c_str(), s.file, s.tempName.c_str(), s.temp, nullptr, nullptr) != 0)) {
      return ReplaceStep::kInPlace;
    }
  }
  if (s.held.Pending() || fsync(s.temp) != 0) return ReplaceStep::kCantWrite;
  return ReplaceStep::kGoOn;
}

ReplaceStep NewFileTarget::RenameTemp() {
  State& s = *m_state;
  // A mode the file's owner narrowed while the content was written stays
  // narrowed; a widened one is not taken.
  struct stat now;
  if (!s.missing && fstat(s.file, &now) == 0 &&
      (now.st_mode & 07777) != (s.status.st_mode & 07777)) {
    if (fchmod(s.temp, now.st_mode & s.status.st_mode & 07777) != 0 || fsync(s.temp) != 0) {
      return ReplaceStep::kCantWrite;
    }
  }
  const bool closed = close(s.temp) == 0;
  s.temp = -1;
  if (!closed || s.held.Pending()) return ReplaceStep::kCantWrite;
  if (s.expected != nullptr) {
    // Under the lock that writing in place takes, so that another run
    // writing it is waited for; held until the rename is done. Where the
    // lock cannot be had, writing in place says so.
    if (!LockWholeFile(s.file)) return ReplaceStep::kInPlace;
    // Compared last: the file still under its name (not replaced by
    // another) and holding what was read, to the byte.
    struct stat named;
    if (fstatat(s.folder.fd, s.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(named, s.status)) {
      return ReplaceStep::kChanged;
    }
    switch (HoldsExpected(s.file, *s.expected)) {
      case Holding::kExpected:
        break;
      case Holding::kOther:
        return ReplaceStep::kChanged;
      case Holding::kUnreadable:
        return ReplaceStep::kCantWrite;
    }
  }
  if (renameat(s.folder.fd, s.tempName.c_str(), s.folder.fd, s.name.c_str()) != 0) {
    // A sticky folder and another's file, a file that is a mount point of
    // its own: the file itself may still take the content.
    const bool inPlace = errno == EXDEV || errno == EBUSY || errno == EPERM || errno == EACCES;
    return inPlace ? ReplaceStep::kInPlace : ReplaceStep::kCantWrite;
  }
  s.tempExists = false;
  // The rename is on the disk only once its folder is.
  return FlushFolder(s.folder, s.file) ? ReplaceStep::kGoOn : ReplaceStep::kNotFlushed;
}

void NewFileTarget::RemoveTemp() { m_state->RemoveTemp(); }

NewFileResult NewFileTarget::WriteInPlace(const NewFileContent& content, std::string& note) {
  State& s = *m_state;
  CloseIfOpen(s.file);
  // Only a regular file that is there can hold what is expected.
  if (s.expected != nullptr && (s.missing || !S_ISREG(s.status.st_mode))) {
    return NewFileResult::kChanged;
  }
  bool created = false;
  int fd = -1;
  if (s.missing) {
    fd = open(s.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  // A regular file is read too: its former bytes are kept until the new
  // ones are on the disk. Devices and FIFOs are only written.
  const bool known = s.status.st_mode != 0;
  // Opening a FIFO waits for a reader, writing to it or to a device may
  // wait too: a signal must be able to end that, and there is nothing to
  // put back.
  if (known && !S_ISREG(s.status.st_mode)) s.held.Release();
  if (fd < 0 && (S_ISREG(s.status.st_mode) || !known)) {
    fd = open(s.path.c_str(), O_RDWR | (known ? 0 : O_CREAT) | O_NOCTTY | O_CLOEXEC, 0666);
  }
  const bool readable = fd >= 0 && !created;
  if (fd < 0 && !S_ISREG(s.status.st_mode)) {
    fd = open(s.path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  }
  if (fd < 0) return NewFileResult::kCantOpen;
  // Closed however this ends: running out of memory while the former
  // content is read must not leave the file locked.
  struct Closer {
    int& fd;
    ~Closer() { CloseIfOpen(fd); }
  } closer{fd};
  struct stat opened;
  const bool regular = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  NewFileResult result = NewFileResult::kWritten;
  if (regular && !created && !readable) {
    result = NewFileResult::kCantOpen;
  } else if (regular && !created) {
    result = OverwriteInPlace(fd, s.path, content, s.held, note, s.expected);
  } else if (s.expected != nullptr) {
    result = NewFileResult::kChanged;
  } else {
    // Devices and FIFOs take the bytes as they come and cannot be synced;
    // a file made here has nothing to lose.
    DescriptorSink sink(fd, s.held);
    const bool written = content.WriteTo(sink) && (!regular || fsync(fd) == 0);
    if (!written) result = NewFileResult::kCantWrite;
  }
  const bool closed = close(fd) == 0;
  fd = -1;
  if (!closed && result == NewFileResult::kWritten && created) result = NewFileResult::kCantWrite;
  if (result != NewFileResult::kWritten && created) unlink(s.path.c_str());
  return result;
}
