#include "files/in_place_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "files/journal.h"
#include "files/journal_leftovers_posix.h"
#include "files/journal_place_posix.h"
#include "files/posix_file_steps.h"

namespace {

constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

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

// Gives the file open as fd the narrower of the mode recorded and the one
// it has now: what its owner took away meanwhile stays away, and only the
// set-ID bits that writing cleared come back.
void NarrowMode(int fd, mode_t recorded) {
  struct stat now;
  if (fstat(fd, &now) != 0) return;
  const auto wanted = static_cast<mode_t>(NarrowedMode(recorded, now.st_mode));
  if (wanted != (now.st_mode & 07777)) {
    [[maybe_unused]] const int ignored = fchmod(fd, wanted);
  }
}

// Puts former, the bytes the file open as fd had, back into it, on the disk.
bool PutBack(int fd, const std::string& former, mode_t mode) {
  const bool back = WriteAllAt(fd, former) &&
                    ftruncate(fd, static_cast<off_t>(former.size())) == 0 && fsync(fd) == 0;
  NarrowMode(fd, mode);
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

// Judges the journal open as journal (taken to be the one named in place)
// by the bytes of the file open and locked as fd: puts the former bytes
// back when the file holds what an interrupted write leaves, removes a
// journal the file no longer needs, and leaves the file alone otherwise,
// the journal kept (moved aside when keepAside is set, found telling
// where and why).
RecoveryResult RestoreFrom(int fd, const JournalPlace& place, int& journal, Recovery& found,
                           bool keepAside) {
  struct stat status, named;
  if (!Believed(journal, status)) return RecoveryResult::kNothing;
  // Another run may have restored and removed it while this one waited.
  if (fstatat(place.folder.fd, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(named, status)) {
    return RecoveryResult::kNothing;
  }
  std::string bytes, now;
  if (!ReadAll(journal, bytes) || !ReadAll(fd, now)) return RecoveryResult::kStillDamaged;
  const ParsedJournal parsed = ParseJournal(bytes);
  JournalVerdict verdict = JudgeJournal(bytes, parsed, now);
  found.because = verdict == JournalVerdict::kUnreadable ? NotRestoredBecause::kNotAJournal
                                                         : NotRestoredBecause::kFileChanged;
  // Device and inode numbers recur on another disk; its own identity does
  // not, and a journal of another file system is never applied here.
  if (parsed.state != JournalState::kUnreadable && parsed.header.fileSystem != FileSystemOf(fd)) {
    verdict = JournalVerdict::kChanged;
    found.because = NotRestoredBecause::kOtherFileSystem;
  }
  switch (verdict) {
    case JournalVerdict::kUnneeded:
      Discard(place, journal);
      FlushFolder(place.folder, fd);
      return RecoveryResult::kNothing;
    case JournalVerdict::kRestore: {
      // A set-ID bit the file has lost since is not given back: the
      // interrupted write may have cleared it, or its owner taken it away.
      struct stat status;
      if (fstat(fd, &status) != 0) return RecoveryResult::kStillDamaged;
      const auto recorded = static_cast<mode_t>(parsed.header.mode & 07777);
      const mode_t mode = recorded & (status.st_mode & 07777);
      found.setIdNotGivenBack = (recorded & ~mode) & kSetIdBits;
      found.modeThen = recorded;
      found.modeNow = mode;
      if (!PutBack(fd, std::string(parsed.former), mode)) return RecoveryResult::kStillDamaged;
      Discard(place, journal);
      FlushFolder(place.folder, fd);
      return RecoveryResult::kRestored;
    }
    case JournalVerdict::kChanged:
    case JournalVerdict::kUnreadable:
      break;
  }
  found.keptAs = keepAside ? KeepAside(place) : place.shown;
  return RecoveryResult::kNotRestored;
}

// Deals with a journal an interrupted run left in place, before the file
// open as fd is read: it may put the file's former bytes back.
void SettleLeftover(int fd, const JournalPlace& place) {
  int leftover = OpenJournal(place);
  if (leftover < 0) return;
  Recovery ignored;
  RestoreFrom(fd, place, leftover, ignored, false);
  CloseIfOpen(leftover);
}

// Makes the journal of the file open as fd, whose former bytes are former
// and whose new ones content produces (measured as measured), in place,
// and puts it on the disk; its descriptor, or -1.
int MakeJournal(int fd, const struct stat& status, const std::string& former,
                const NewFileContent& content, const MeasuringSink& measured,
                const JournalPlace& place, const TerminatingSignalsHeld& held) {
  JournalHeader header;
  header.device = static_cast<std::uint64_t>(status.st_dev);
  header.inode = static_cast<std::uint64_t>(status.st_ino);
  header.mode = static_cast<std::uint64_t>(status.st_mode & 07777);
  header.fileSystem = FileSystemOf(fd);
  header.formerSize = former.size();
  header.formerHash = JournalHash(former);
  header.newSize = measured.Size();
  header.newHash = measured.Hash();
  // Made before the journal: running out of memory leaves none behind.
  const std::string line = JournalHeaderLine(header);
  if (KeepsItsNames(place.folder.fd)) return -1;
  int journal = openat(place.folder.fd, place.name.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (journal < 0) return -1;
  DescriptorSink sink(journal, held);
  MeasuringSink again(&sink);
  // The name too must be on the disk before the file is touched.
  if (!sink.Write(line.data(), line.size()) || !sink.Write(former.data(), former.size()) ||
      !content.WriteTo(again) || !again.Same(measured) || fsync(journal) != 0 ||
      !FlushFolder(place.folder, journal)) {
    Discard(place, journal);
    return -1;
  }
  return journal;
}

}  // namespace

NewFileResult OverwriteInPlace(int fd, const std::string& path, const NewFileContent& content,
                               const TerminatingSignalsHeld& held, std::string& note,
                               const ContentDigest* expected) {
  if (!LockWholeFile(fd)) return NewFileResult::kCantLock;
  // The new bytes counted and hashed first: the journal's header tells them.
  MeasuringSink measured(nullptr);
  content.WriteTo(measured);
  struct stat before;
  std::string former;
  // The former bytes, read under the lock: a file changed since the caller
  // read it stays as it is.
  const auto readFormer = [&]() -> std::optional<NewFileResult> {
    if (fstat(fd, &before) != 0 || !ReadAll(fd, former)) return NewFileResult::kCantWrite;
    if (expected != nullptr && DigestOf(former) != *expected) return NewFileResult::kChanged;
    return std::nullopt;
  };
  JournalPlace beside, shared;
  JournalPlace* place = &beside;
  int journal = -1;
  // A leftover of an interrupted run is dealt with before the former bytes
  // are read: it may change them.
  if (BesideTheFile(path, beside)) {
    SettleLeftover(fd, beside);
    if (const std::optional<NewFileResult> stop = readFormer()) return *stop;
    journal = MakeJournal(fd, before, former, content, measured, beside, held);
  }
  if (journal < 0 && !held.Pending()) {
    std::string why;
    if (fstat(fd, &before) != 0) return NewFileResult::kCantWrite;
    if (InTheUsersFolder(before, true, shared, why)) {
      place = &shared;
      // What else the folder holds is told now, or it would pile up unseen.
      note = LeftoverJournals(shared);
      SettleLeftover(fd, shared);
      if (const std::optional<NewFileResult> stop = readFormer()) return *stop;
      journal = MakeJournal(fd, before, former, content, measured, shared, held);
    } else if (!why.empty()) {
      note = "no journal of " + path + " can be kept: " + why;
    }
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
  MeasuringSink checked(&sink);
  written = lseek(fd, 0, SEEK_SET) == 0 && content.WriteTo(checked) && sink.Written() == size &&
            checked.Same(measured) && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
            fsync(fd) == 0;
  NarrowMode(fd, before.st_mode);
  if (!written) {
    // Left in place when even this fails: the next run puts them back.
    if (PutBack(fd, former, before.st_mode)) {
      Discard(*place, journal);
    } else {
      note.insert(0, path + " may have been left part written; its former content is in " +
                         place->shown + '\n');
    }
    CloseIfOpen(journal);
    return NewFileResult::kCantWrite;
  }
  Discard(*place, journal);
  // A journal that came back after a power loss would undo this success.
  return FlushFolder(place->folder, fd) ? NewFileResult::kWritten : NewFileResult::kNotFlushed;
}

Recovery RecoverNewFile(const char* path) {
  Recovery found;
  const std::string given = path;
  JournalPlace beside, shared;
  JournalPlace* place = &beside;
  int journal = -1;
  struct stat status;
  if (BesideTheFile(given, beside)) journal = OpenJournal(beside);
  // Another's file of that name (in a folder anyone may write to) is not
  // read, and hides nothing in the user's own folder.
  if (journal >= 0 && !Believed(journal, status)) CloseIfOpen(journal);
  if (journal < 0) {
    std::string why;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return found;
    place = &shared;
    if (InTheUsersFolder(status, false, shared, why)) journal = OpenJournal(shared);
    if (journal >= 0 && !Believed(journal, status)) CloseIfOpen(journal);
    if (journal < 0) return found;
  }
  found.journal = place->shown;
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
    found.result = LockWholeFile(fd) ? RestoreFrom(fd, *place, journal, found, true)
                                     : RecoveryResult::kStillDamaged;
  } else if (fd < 0 && errno == ENOENT) {
    // Both its names gone: the journal may be the only copy of its text. An
    // empty one was never filled.
    if (status.st_size == 0) {
      Discard(*place, journal);
    } else {
      found.result = RecoveryResult::kNotRestored;
      found.because = NotRestoredBecause::kFileGone;
      found.keptAs = KeepAside(*place);
    }
  } else if (fd < 0) {
    found.result = RecoveryResult::kStillDamaged;
  }
  return found;
}
