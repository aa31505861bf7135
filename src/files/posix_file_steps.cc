/*
 * Low-level POSIX steps that replacing a file and rewriting it in place both use. DescriptorSink
 * pushes bytes to a descriptor and watches for a waiting terminating signal. OpenFolderAt and
 * FlushFolder open a file's folder and make its names durable. KeepsItsNames tells whether names
 * in a folder can change, and LockWholeFile locks a file against other writers. HoldsExpected
 * rereads a file to compare it with a digest, and CloseIfOpen leaves a closed descriptor at -1.
 */
#include "files/posix_file_steps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

// Loops because write may take only part of the buffer; EINTR retries, while an error or a
// zero-byte write latches m_failed so later calls write nothing.
bool DescriptorSink::Write(const char* data, std::size_t size) {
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
  // A terminating signal waiting in m_held fails the write even when every byte went out.
  if (!m_failed && m_held.Pending()) m_failed = true;
  return !m_failed;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // For example, "a/b" gives "a", "/b" gives "/", and "b" gives ".".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A path ending in a slash, such as "a/", gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OpenFolder OpenFolderAt(const char* path) {
  OpenFolder folder;
  // readable records whether fsync can be used on the descriptor later.
  folder.fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  folder.readable = folder.fd >= 0;
#ifdef O_PATH
  // Write and search permission are all that naming files there needs.
  if (folder.fd < 0 && errno == EACCES) folder.fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return folder;
}

bool FlushFolder(const OpenFolder& folder, int file) {
  // EINVAL counts as success, since it means this file system cannot sync a folder.
  if (folder.readable) return fsync(folder.fd) == 0 || errno == EINVAL;
#ifdef __linux__
  // A folder opened only with O_PATH cannot be fsynced, so the whole file system holding file is
  // synced instead.
  if (file >= 0) return syncfs(file) == 0;
#else
  (void)file;
#endif
  return false;
}

bool KeepsItsNames(int folder) {
#ifdef STATX_ATTR_APPEND
  struct statx status {};
  // An empty path with AT_EMPTY_PATH makes statx describe the folder descriptor itself.
  if (statx(folder, "", AT_EMPTY_PATH, 0, &status) != 0) return false;
  const auto kept =
      static_cast<decltype(status.stx_attributes)>(STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
  // Masking with stx_attributes_mask keeps only attributes that the file system reports.
  return (status.stx_attributes & status.stx_attributes_mask & kept) != 0;
#else
  (void)folder;
  return false;
#endif
}

bool LockWholeFile(int fd) {
  int result;
  // Retries while a signal interrupts the wait.
  while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  const bool flocked = result == 0;
#ifdef F_OFD_SETLKW
  // Zeroed l_start and l_len cover the whole file, however long it grows.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  while ((result = fcntl(fd, F_OFD_SETLKW, &whole)) != 0 && errno == EINTR) {
  }
  // Success of the record lock alone is enough; otherwise the result of flock decides.
  if (result == 0) return true;
#endif
  return flocked;
}

Holding HoldsExpected(int fd, const ContentDigest& expected) {
  struct stat status;
  if (fstat(fd, &status) != 0) return Holding::kUnreadable;
  // A size mismatch settles kOther without reading any bytes.
  if (static_cast<std::uint64_t>(status.st_size) != expected.size) return Holding::kOther;
  ContentDigester digester;
  char block[16 * 1024];
  for (off_t at = 0;;) {
    // pread reads at an explicit offset and leaves the descriptor's own offset where it was.
    const ssize_t got = pread(fd, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Holding::kUnreadable;
    if (got == 0) break;
    digester.Add(std::string_view(block, static_cast<std::size_t>(got)));
    at += got;
  }
  return digester.Digest() == expected ? Holding::kExpected : Holding::kOther;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}
