// POSIX: the small steps that replacing a file and writing it in place
// share: writing all of a buffer while no signal waits, locking a whole
// file, finding and flushing its folder.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "files/content_digest.h"
#include "files/held_signals_posix.h"
#include "files/new_file.h"

/// Writes to a descriptor from where it stands; a failed write, or a
/// terminating signal that has come, stops it for good.
class DescriptorSink final : public NewFileSink {
 public:
  DescriptorSink(int fd, const TerminatingSignalsHeld& held) : m_fd(fd), m_held(held) {}

  bool Write(const char* data, std::size_t size) override;
  /// How many bytes were written.
  std::size_t Written() const { return m_written; }

 private:
  int m_fd;
  const TerminatingSignalsHeld& m_held;
  bool m_failed = false;
  std::size_t m_written = 0;
};

/// The folder part of path ("." when it has none, "/" for the root).
std::string FolderOf(const std::string& path);
/// The last part of path, after its last slash.
std::string NameOf(const std::string& path);

/// A folder opened to work in: for reading when it may be read, so that it
/// can be flushed; otherwise only as a place to name files in.
struct OpenFolder {
  int fd = -1;
  bool readable = false;
};

/// Opens the folder at path; fd is -1 when it cannot be.
OpenFolder OpenFolderAt(const char* path);
/// Puts the names in the folder on the disk (the whole file system's when
/// the folder could not be opened for reading, through file). False when
/// that failed.
bool FlushFolder(const OpenFolder& folder, int file);

/// Whether the folder keeps every name it has (append-only, immutable): a
/// file made there could be neither renamed nor removed.
bool KeepsItsNames(int folder);

/// Takes the whole file open for writing as fd against other writers,
/// waiting for them: flock(2) and an open file description's record lock,
/// since either alone may be unsupported (flock on NFS without a lock
/// daemon; record locks on old kernels). False when neither can be had.
bool LockWholeFile(int fd);

/// Whether the regular file open for reading as fd holds exactly the bytes
/// expected, read again from its start.
Holding HoldsExpected(int fd, const ContentDigest& expected);

/// Whether a and b are the same file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Closes fd when it is open and marks it closed.
void CloseIfOpen(int& fd);
