// POSIX: a temporary file in the new file's folder, synced and renamed over
// it; the new file itself where a rename cannot stand in for a write.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "newformat/new_file.h"

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The kernel gives up on a chain of symbolic links at about this depth too.
constexpr int kMaxLinkDepth = 40;

// The temporary file that a signal must remove; set only while it exists.
const char* volatile g_pendingTemp = nullptr;

extern "C" void RemoveTempAndResignal(int signal) {
  if (const char* temp = g_pendingTemp) unlink(temp);
  // The signal is blocked while its handler runs: raised again with the
  // default action, it ends the process with its usual status on return.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Keeps the cleanup signals out while the temporary file and the record of
// it change together.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, &m_saved);
  }
  ~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &m_saved, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t m_saved;
};

class FileDescriptorSink final : public NewFileSink {
 public:
  explicit FileDescriptorSink(int fd) : m_fd(fd) {}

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
    }
    return !m_failed;
  }

 private:
  int m_fd;
  bool m_failed = false;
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

// The file that path names once every symbolic link on the way is followed:
// replacing it keeps the links.
std::string FollowLinks(const char* path) {
  std::string target = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat status;
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char link[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) break;
    const std::string to(link, static_cast<std::size_t>(length));
    target = to.front() == '/' ? to : FolderOf(target) + '/' + to;
  }
  return target;
}

// A temporary file beside the file it will replace: removed again unless it
// was renamed, also when a cleanup signal ends the process first.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Remove(); }

  /// Creates it exclusively beside target with the mode and owner of
  /// existing (when there is one). False with errno set when it cannot be.
  bool Create(const std::string& target, const struct stat* existing) {
    const std::string folder = FolderOf(target) + '/';
    const std::string name = NameOf(target);
    // Until the mode is set the content is nobody else's business.
    const mode_t mode = existing != nullptr ? 0600 : 0666;
    for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
      m_path = TempFilePath(folder, name, static_cast<unsigned long>(getpid()), attempt);
      CleanupSignalsBlocked blocked;
      m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (m_fd >= 0) {
        Guard();
        break;
      }
      if (errno != EEXIST) return false;
    }
    if (m_fd < 0) return false;
    if (existing != nullptr) {
      // The owner first: changing it may clear set-user-ID bits that the
      // mode then restores.
      if (fchown(m_fd, existing->st_uid, existing->st_gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(m_fd, static_cast<uid_t>(-1), existing->st_gid);
      }
      if (fchmod(m_fd, existing->st_mode & 07777) != 0) return false;
    }
    return true;
  }

  int Descriptor() const { return m_fd; }

  /// Forces the content to the disk and closes the file.
  bool SyncAndClose() {
    const bool synced = fsync(m_fd) == 0;
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    return synced && closed;
  }

  /// Renames it over target; false with errno set when that fails.
  bool RenameOver(const std::string& target) {
    CleanupSignalsBlocked blocked;
    if (rename(m_path.c_str(), target.c_str()) != 0) return false;
    Unguard();
    return true;
  }

  /// Closes and removes it, unless it was renamed.
  void Remove() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    if (!m_guarded) return;
    CleanupSignalsBlocked blocked;
    unlink(m_path.c_str());
    Unguard();
  }

 private:
  void Guard() {
    g_pendingTemp = m_path.c_str();
    m_guarded = true;
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = RemoveTempAndResignal;
      sigemptyset(&action.sa_mask);
      sigaction(kCleanupSignals[i], &action, &m_savedActions[i]);
      // A signal the caller ignores (nohup) stays ignored.
      if (m_savedActions[i].sa_handler == SIG_IGN) sigaction(kCleanupSignals[i], &m_savedActions[i], nullptr);
    }
  }

  void Unguard() {
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      sigaction(kCleanupSignals[i], &m_savedActions[i], nullptr);
    }
    g_pendingTemp = nullptr;
    m_guarded = false;
  }

  std::string m_path;
  int m_fd = -1;
  bool m_guarded = false;
  struct sigaction m_savedActions[std::size(kCleanupSignals)] {};
};

NewFileResult WriteInPlace(const char* path, const NewFileContent& content) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return NewFileResult::kCantOpen;
  FileDescriptorSink sink(fd);
  bool written = content.WriteTo(sink);
  struct stat status;
  // Devices and FIFOs cannot be synced; a file with several names can.
  if (written && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && fsync(fd) != 0) {
    written = false;
  }
  if (close(fd) != 0) written = false;
  return written ? NewFileResult::kWritten : NewFileResult::kCantWrite;
}

// Renaming over a file that others may rely on by more than its name (a
// device, a FIFO, a second hard link) would cut them off from the new content.
bool MustWriteInPlace(const struct stat& existing) {
  return !S_ISREG(existing.st_mode) || existing.st_nlink > 1;
}

}  // namespace

NewFileResult WriteNewFile(const char* path, const NewFileContent& content) {
  const std::string target = FollowLinks(path);
  struct stat existing;
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return WriteInPlace(path, content);
  if (exists && MustWriteInPlace(existing)) return WriteInPlace(path, content);
  // A file that may not be written may not be replaced either.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return NewFileResult::kCantOpen;
  }
  if (NameOf(target).empty()) return WriteInPlace(path, content);

  TempFile temp;
  if (!temp.Create(target, exists ? &existing : nullptr)) {
    if (temp.Descriptor() >= 0) return NewFileResult::kCantWrite;
    // The folder refuses new files; the file itself may still be writable.
    if (errno == EACCES || errno == EPERM || errno == EROFS) return WriteInPlace(path, content);
    return NewFileResult::kCantOpen;
  }
  FileDescriptorSink sink(temp.Descriptor());
  if (!content.WriteTo(sink) || !temp.SyncAndClose()) return NewFileResult::kCantWrite;
  if (temp.RenameOver(target)) return NewFileResult::kWritten;
  // A file that is a mount point of its own cannot be renamed over.
  if (errno == EXDEV || errno == EBUSY) {
    temp.Remove();
    return WriteInPlace(path, content);
  }
  return NewFileResult::kCantWrite;
}
