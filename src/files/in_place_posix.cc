#include "files/in_place_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/journal.h"
#include "files/posix_file_steps.h"

namespace {

// Survives a restart where the system keeps /var/tmp, as the FHS asks.
constexpr const char* kSharedFolder = "/var/tmp";
// Mode bits that writing clears for a file that is not root's to write.
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

// Where a file's journal is: a folder and a name in it, and the path by
// which a user finds it.
struct JournalPlace {
  OpenFolder folder;
  std::string name;
  std::string shown;

  JournalPlace() = default;
  JournalPlace(const JournalPlace&) = delete;
  JournalPlace& operator=(const JournalPlace&) = delete;
  ~JournalPlace() { CloseIfOpen(folder.fd); }
};

// The journal beside the file that path names, named after it.
bool BesideTheFile(const std::string& path, JournalPlace& place) {
  const std::string name = NameOf(path);
  if (name.empty()) return false;
  const std::string folder = FolderOf(path);
  place.folder = OpenFolderAt(folder.c_str());
  place.name = JournalFileName(name);
  place.shown = path.find('/') == std::string::npos ? place.name
                : folder == "/"                     ? "/" + place.name
                                                    : folder + "/" + place.name;
  return place.folder.fd >= 0;
}

// The journal of the file status describes, in the shared folder.
bool InTheSharedFolder(const struct stat& status, JournalPlace& place) {
  place.folder = OpenFolderAt(kSharedFolder);
  place.name = SharedJournalFileName(static_cast<std::uint64_t>(status.st_dev),
                                     static_cast<std::uint64_t>(status.st_ino));
  place.shown = std::string(kSharedFolder) + "/" + place.name;
  return place.folder.fd >= 0;
}

// All of fd's bytes from offset 0; false when a read failed.
bool ReadAll(int fd, std::string& bytes) {
  bytes.clear();
  char block[16 * 1024];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(block, static_cast<std::size_t>(got));
    at += got;
  }
}

bool WriteAllAt(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Gives back what writing cleared: the set-user-ID and set-group-ID bits.
void KeepSetIdBits(int fd, mode_t had) {
  struct stat now;
  if ((had & kSetIdBits) != 0 && fstat(fd, &now) == 0 && now.st_mode != had) {
    [[maybe_unused]] const int ignored = fchmod(fd, had & 07777);
  }
}

// Puts former, the bytes the file open as fd had, back into it, on the disk.
bool PutBack(int fd, const std::string& former, mode_t mode) {
  const bool back = WriteAllAt(fd, former) &&
                    ftruncate(fd, static_cast<off_t>(former.size())) == 0 && fsync(fd) == 0;
  KeepSetIdBits(fd, mode);
  return back;
}

// Removes the journal named in place, open as journal: an empty journal
// is no journal, should the name stay.
void Discard(const JournalPlace& place, int& journal) {
  if (unlinkat(place.folder.fd, place.name.c_str(), 0) != 0 && journal >= 0) {
    [[maybe_unused]] const int ignored = ftruncate(journal, 0);
    fsync(journal);
  }
  CloseIfOpen(journal);
}

// Only a journal of the user's own making is believed.
bool Believed(int journal, struct stat& status) {
  return fstat(journal, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         status.st_nlink == 1;
}

// The journal open as journal (taken to be the one named in place): when it
// is whole and made for the file open and locked as fd, the file's former
// bytes go back and the journal goes; one cut short (the file was not yet
// touched) or left by another file of that name goes too. kStillDamaged
// when the bytes could not be put back.
RecoveryResult RestoreFrom(int fd, const JournalPlace& place, int& journal) {
  struct stat status, file, named;
  if (!Believed(journal, status) || fstat(fd, &file) != 0) return RecoveryResult::kNothing;
  // Another run may have restored and removed it while this one waited.
  if (fstatat(place.folder.fd, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(named, status)) {
    return RecoveryResult::kNothing;
  }
  std::string bytes;
  JournalHeader header;
  std::string_view former;
  if (!ReadAll(journal, bytes) || !ParseJournal(bytes, header, former) ||
      header.device != static_cast<std::uint64_t>(file.st_dev) ||
      header.inode != static_cast<std::uint64_t>(file.st_ino)) {
    Discard(place, journal);
    return RecoveryResult::kNothing;
  }
  if (!PutBack(fd, std::string(former), static_cast<mode_t>(header.mode))) {
    return RecoveryResult::kStillDamaged;
  }
  Discard(place, journal);
  FlushFolder(place.folder, fd);
  return RecoveryResult::kRestored;
}

// Opens the journal named in place, when there is one.
int OpenJournal(const JournalPlace& place) {
  return openat(place.folder.fd, place.name.c_str(),
                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Makes the journal of the file open as fd, whose former bytes are former,
// in place, and puts it on the disk; its descriptor, or -1. A leftover of
// an interrupted run found there is dealt with first.
int MakeJournal(int fd, const struct stat& status, const std::string& former,
                const JournalPlace& place, const TerminatingSignalsHeld& held) {
  JournalHeader header;
  header.device = static_cast<std::uint64_t>(status.st_dev);
  header.inode = static_cast<std::uint64_t>(status.st_ino);
  header.mode = static_cast<std::uint64_t>(status.st_mode & 07777);
  header.size = former.size();
  header.hash = JournalHash(former);
  // Made before the journal: running out of memory leaves none behind.
  const std::string line = JournalHeaderLine(header);
  if (KeepsItsNames(place.folder.fd)) return -1;
  int journal = openat(place.folder.fd, place.name.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (journal < 0 && errno == EEXIST) {
    int leftover = OpenJournal(place);
    if (leftover >= 0) RestoreFrom(fd, place, leftover);
    CloseIfOpen(leftover);
    journal = openat(place.folder.fd, place.name.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (journal < 0) return -1;
  DescriptorSink sink(journal, held);
  // The name too must be on the disk before the file is touched.
  if (!sink.Write(line.data(), line.size()) || !sink.Write(former.data(), former.size()) ||
      fsync(journal) != 0 || !FlushFolder(place.folder, journal)) {
    Discard(place, journal);
    return -1;
  }
  return journal;
}

}  // namespace

NewFileResult OverwriteInPlace(int fd, const std::string& path, const NewFileContent& content,
                               const TerminatingSignalsHeld& held, const ContentDigest* expected) {
  if (!LockWholeFile(fd)) return NewFileResult::kCantLock;
  struct stat before;
  std::string former;
  if (fstat(fd, &before) != 0 || !ReadAll(fd, former)) return NewFileResult::kCantWrite;
  // Changed since the caller read it: the change stays.
  if (expected != nullptr && DigestOf(former) != *expected) return NewFileResult::kChanged;
  JournalPlace beside, shared;
  JournalPlace* place = &beside;
  int journal = -1;
  if (BesideTheFile(path, beside)) journal = MakeJournal(fd, before, former, beside, held);
  if (journal < 0 && !held.Pending() && InTheSharedFolder(before, shared)) {
    place = &shared;
    journal = MakeJournal(fd, before, former, shared, held);
  }
  // No copy on the disk, no overwriting.
  if (journal < 0) return NewFileResult::kCantWrite;
  const std::size_t size = content.Size();
  bool written = !held.Pending();
#ifdef FALLOC_FL_KEEP_SIZE
  // The room first, the size unchanged: without it the file stays as it is.
  // File systems without reservations (ext2, ext3 without extents) and
  // copy-on-write ones, where overwriting needs room too, rely on the journal.
  if (written && size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
    written = errno != ENOSPC && errno != EDQUOT && errno != EFBIG && errno != EIO;
  }
#endif
  if (!written) {
    Discard(*place, journal);
    return NewFileResult::kCantWrite;
  }
  DescriptorSink sink(fd, held);
  written = lseek(fd, 0, SEEK_SET) == 0 && content.WriteTo(sink) && sink.Written() == size &&
            ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
  KeepSetIdBits(fd, before.st_mode);
  if (!written) {
    // Left in place when even this fails: the next run puts them back.
    if (PutBack(fd, former, before.st_mode)) Discard(*place, journal);
    CloseIfOpen(journal);
    return NewFileResult::kCantWrite;
  }
  Discard(*place, journal);
  // A journal that came back after a power loss would undo this success.
  return FlushFolder(place->folder, fd) ? NewFileResult::kWritten : NewFileResult::kNotFlushed;
}

RecoveryResult RecoverNewFile(const char* path, std::string& journalPath) {
  const std::string given = path;
  JournalPlace beside, shared;
  JournalPlace* place = &beside;
  int journal = -1;
  if (BesideTheFile(given, beside)) journal = OpenJournal(beside);
  if (journal < 0) {
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return RecoveryResult::kNothing;
    place = &shared;
    if (InTheSharedFolder(status, shared)) journal = OpenJournal(shared);
    if (journal < 0) return RecoveryResult::kNothing;
  }
  struct stat status;
  if (!Believed(journal, status)) {
    CloseIfOpen(journal);
    return RecoveryResult::kNothing;
  }
  journalPath = place->shown;
  RecoveryResult result = RecoveryResult::kNothing;
  int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Closed however this ends, so that running out of memory leaves no lock.
  struct Closer {
    int& fd;
    int& journal;
    ~Closer() {
      CloseIfOpen(fd);
      CloseIfOpen(journal);
    }
  } closer{fd, journal};
  struct stat file;
  if (fd >= 0 && fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
    // Held from here: a run killed now leaves the journal as it found it.
    const TerminatingSignalsHeld held;
    result = LockWholeFile(fd) ? RestoreFrom(fd, *place, journal) : RecoveryResult::kStillDamaged;
  } else if (fd < 0 && errno != ENOENT) {
    result = RecoveryResult::kStillDamaged;
  }
  return result;
}
