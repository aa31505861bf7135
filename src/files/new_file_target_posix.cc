// POSIX: the file opened by the kernel's own walk of its path (links and
// their protections included), a temporary file created and renamed
// relative to the descriptor of its folder, so that no path grows longer
// than the one given.
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <climits>
#include <string>

#include "files/new_file_target.h"
#include "files/removal_on_signal_posix.h"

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
// append-only and immutable ones refuse the open for writing already.
constexpr unsigned kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                                FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                                FS_NOCOMP_FL | FS_PROJINHERIT_FL;
#endif

class DescriptorSink final : public NewFileSink {
 public:
  explicit DescriptorSink(int fd) : m_fd(fd) {}

  bool Write(const char* data, std::size_t size) override {
    while (size > 0 && !m_failed) {
      const ssize_t written = ::write(m_fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        m_failed = true;
        break;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
      m_written += static_cast<std::size_t>(written);
    }
    return !m_failed;
  }

  std::size_t Written() const { return m_written; }

 private:
  int m_fd;
  bool m_failed = false;
  std::size_t m_written = 0;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The path the kernel keeps for an open file, as /proc shows it.
bool PathOfDescriptor(int fd, std::string& path) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
  path.assign(buffer, static_cast<std::size_t>(length));
  return path.front() == '/';
}

// A folder that keeps every name it has (append-only, immutable) would
// keep a temporary file too: neither renamed nor removed.
bool KeepsItsNames(int folder) {
#ifdef FS_IOC_GETFLAGS
  int flags = 0;
  return ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
  (void)folder;
  return false;
#endif
}

// Gives to the flags that from has; false when one cannot be given.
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
  return ioctl(to, FS_IOC_SETFLAGS, &flags) == 0;
#else
  (void)from;
  (void)to;
  return true;
#endif
}

// Takes an advisory lock for the whole file, waiting for other writers.
void LockForWriting(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

struct NewFileTarget::State {
  std::string path;       // as given
  int file = -1;          // the file, open for writing, when it exists
  struct stat status {};  // of file
  bool missing = false;   // nothing at path, not even a link
  int folder = -1;        // the folder holding the file's name
  std::string name;       // the file's name in folder
  int temp = -1;
  std::string tempName;
  bool tempExists = false;  // and guarded against signals

  State() { CatchTerminatingSignals(); }
  ~State() {
    RemoveTemp();
    CloseIfOpen(file);
    CloseIfOpen(folder);
    RestoreTerminatingSignals();
  }

  void RemoveTemp() {
    CloseIfOpen(temp);
    if (!tempExists) return;
    TerminatingSignalsBlocked blocked;
    unlinkat(folder, tempName.c_str(), 0);
    ClearPendingTemp();
    tempExists = false;
  }

  // Opens folderPath and checks that name there is the open file.
  bool FindIn(const std::string& folderPath, const std::string& fileName) {
    CloseIfOpen(folder);
    folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    struct stat there;
    if (fstatat(folder, fileName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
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

ReplaceStep NewFileTarget::Open(const char* path) {
  State& s = *m_state;
  s.path = path;
  // A file size limit makes a write fail, as a full disk does.
  signal(SIGXFSZ, SIG_IGN);
  if (NameOf(s.path).empty()) return ReplaceStep::kInPlace;
  for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
    CloseIfOpen(s.file);
    const int found = open(path, kLookOnly | O_CLOEXEC);
    if (found < 0) {
      struct stat link;
      if (errno != ENOENT) return ReplaceStep::kCantOpen;
      // A link to nowhere makes its target, where the kernel says.
      if (lstat(path, &link) == 0) return ReplaceStep::kInPlace;
      s.missing = true;
      s.folder = open(FolderOf(s.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (s.folder < 0) return ReplaceStep::kInPlace;
      s.name = NameOf(s.path);
      return KeepsItsNames(s.folder) ? ReplaceStep::kInPlace : ReplaceStep::kGoOn;
    }
    struct stat looked;
    const bool regular = fstat(found, &looked) == 0 && S_ISREG(looked.st_mode);
    close(found);
    if (!regular) return ReplaceStep::kInPlace;
    // Opened for writing now, so that a file that may not be written
    // (read-only, append-only, immutable) is refused before anything is.
    s.file = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s.file < 0) return ReplaceStep::kCantOpen;
    if (fstat(s.file, &s.status) != 0 || !S_ISREG(s.status.st_mode)) continue;
    if (s.FindFolder()) {
      // Renaming would cut the other names off from the new content.
      if (s.status.st_nlink > 1 || KeepsItsNames(s.folder)) return ReplaceStep::kInPlace;
      return ReplaceStep::kGoOn;
    }
    // A folder that cannot be opened (no read permission, no /proc to
    // find it from) stays so: only a name replaced under our feet is worth
    // another try.
    if (s.folder < 0) break;
  }
  // Replaced under our feet every time, or not to be found from its
  // descriptor: the open file itself takes the content.
  CloseIfOpen(s.folder);
  return s.file >= 0 ? ReplaceStep::kInPlace : ReplaceStep::kCantOpen;
}

ReplaceStep NewFileTarget::CreateTemp() {
  State& s = *m_state;
  // Until the owner and mode are set the content is nobody else's business.
  const mode_t mode = s.missing ? 0666 : 0600;
  for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
    char random[kRandomBytes];
    if (getentropy(random, sizeof random) != 0) {
      return ReplaceStep::kInPlace;
    }
    s.tempName = TempFileName(s.name, std::string_view(random, sizeof random));
    TerminatingSignalsBlocked blocked;
    s.temp = openat(s.folder, s.tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (s.temp >= 0) {
      SetPendingTemp(s.folder, s.tempName.c_str());
      s.tempExists = true;
      return ReplaceStep::kGoOn;
    }
    if (errno != EEXIST) break;
  }
  // The folder refuses new files (permissions, no free inode, a read-only
  // file system); the file itself may still take the content.
  return ReplaceStep::kInPlace;
}

bool NewFileTarget::WriteTemp(const NewFileContent& content) {
  DescriptorSink sink(m_state->temp);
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
    // The ACL, or the permission bits alone where there is none; then the
    // special bits, which changing the owner cleared.
    if (perm_copy_fd(s.path.c_str(), s.file, s.tempName.c_str(), s.temp, nullptr) != 0 ||
        fchmod(s.temp, s.status.st_mode & 07777) != 0) {
      return ReplaceStep::kInPlace;
    }
    // Every attribute /etc/xattr.conf does not exclude.
    if (attr_copy_fd(s.path.c_str(), s.file, s.tempName.c_str(), s.temp, nullptr, nullptr) != 0 ||
        !CopyFlags(s.file, s.temp)) {
      return ReplaceStep::kInPlace;
    }
  }
  const bool synced = fsync(s.temp) == 0;
  const bool closed = close(s.temp) == 0;
  s.temp = -1;
  return synced && closed ? ReplaceStep::kGoOn : ReplaceStep::kCantWrite;
}

ReplaceStep NewFileTarget::RenameTemp() {
  State& s = *m_state;
  {
    TerminatingSignalsBlocked blocked;
    if (renameat(s.folder, s.tempName.c_str(), s.folder, s.name.c_str()) != 0) {
      // A sticky folder and another's file, a file that is a mount point of
      // its own: the file itself may still take the content.
      const bool inPlace = errno == EXDEV || errno == EBUSY || errno == EPERM || errno == EACCES;
      return inPlace ? ReplaceStep::kInPlace : ReplaceStep::kCantWrite;
    }
    ClearPendingTemp();
    s.tempExists = false;
  }
  // The rename is on the disk only once its folder is.
  if (fsync(s.folder) != 0 && errno != EINVAL) return ReplaceStep::kCantWrite;
  return ReplaceStep::kGoOn;
}

void NewFileTarget::RemoveTemp() { m_state->RemoveTemp(); }

NewFileResult NewFileTarget::WriteInPlace(const NewFileContent& content) {
  State& s = *m_state;
  bool created = false;
  int fd = s.file;
  s.file = -1;
  if (fd < 0 && s.missing) {
    fd = open(s.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) fd = open(s.path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return NewFileResult::kCantOpen;
  struct stat before;
  const bool regular = fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  bool written = true;
  DescriptorSink sink(fd);
  if (regular) {
    LockForWriting(fd);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The room first: without it the former content stays untouched.
    const std::size_t size = content.Size();
    const int reserved = size > 0 ? posix_fallocate(fd, 0, static_cast<off_t>(size)) : 0;
    if (reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG || reserved == EIO) {
      written = false;
    } else {
      written = lseek(fd, 0, SEEK_SET) == 0 && content.WriteTo(sink);
      // A failed write leaves what came before it, never a former tail.
      if (ftruncate(fd, static_cast<off_t>(sink.Written())) != 0) written = false;
      if (written && fsync(fd) != 0) written = false;
      // Writing cleared the set-user-ID and set-group-ID bits of a file
      // that is not root's to write; its owner may set them again.
      struct stat after;
      if (fstat(fd, &after) == 0 && after.st_mode != before.st_mode) {
        [[maybe_unused]] const int ignored = fchmod(fd, before.st_mode & 07777);
      }
    }
  } else {
    // Devices and FIFOs take the bytes as they come and cannot be synced.
    written = content.WriteTo(sink);
  }
  if (close(fd) != 0) written = false;
  if (!written && created) unlink(s.path.c_str());
  return written ? NewFileResult::kWritten : NewFileResult::kCantWrite;
}
