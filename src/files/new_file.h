// Writing a file so that it is replaced whole or not at all: the bytes go to
// a temporary file beside it, which is renamed over it once complete and on
// the disk. Where a rename would change what others rely on or lose what the
// file had (a device, a FIFO, a second hard link, an owner, ACL, attribute
// or flag that cannot be given to a new file, a folder that refuses new
// files or renames) the file is written in place instead. Nothing here knows
// what the bytes mean.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/content_digest.h"

/// Where the bytes of the new file go while it is written.
class NewFileSink {
 public:
  /// Writes all of data. False when a write fails; nothing more is written
  /// after that.
  virtual bool Write(const char* data, std::size_t size) = 0;

 protected:
  ~NewFileSink() = default;
};

/// The content of the new file, produced as often as it is asked for (a
/// second time when a rename turns out impossible and the file is written in
/// place after all).
class NewFileContent {
 public:
  /// Writes the whole content to sink, stopping at the first failed write.
  /// False when a write failed.
  virtual bool WriteTo(NewFileSink& sink) const = 0;
  /// How many bytes WriteTo writes when no write fails.
  virtual std::size_t Size() const = 0;

 protected:
  ~NewFileContent() = default;
};

enum class NewFileResult {
  kWritten,     // the file at path holds the whole content, on the disk
  kCantOpen,    // nothing was created or changed
  kCantWrite,   // writing failed; the file is as it was before (written in
                // place and not even restorable, its journal restores it)
  kCantLock,    // to be written in place, it could not be locked; unchanged
  kNotFlushed,  // the file holds the whole content, but its folder could
                // not be put on the disk: a power loss may undo the rename
  kChanged,     // the file no longer held the bytes expected; unchanged
};

/// What a run found of an earlier one that was interrupted while writing
/// the file in place.
enum class RecoveryResult {
  kNothing,       // no journal of it, or one it no longer needed (then removed)
  kRestored,      // the file holds its former bytes again; the journal is gone
  kStillDamaged,  // the file may hold a part of the new bytes; the journal stays
  kNotRestored,   // a journal that does not fit the file: kept, the file untouched
};

/// Why a journal was not restored.
enum class NotRestoredBecause {
  kFileChanged,      // the file holds what no interrupted write leaves
  kFileGone,         // there is no file of that name any more
  kNotAJournal,      // not a journal this program can read
  kOtherFileSystem,  // made for a file on another file system
};

/// What RecoverNewFile found and did.
struct Recovery {
  RecoveryResult result = RecoveryResult::kNothing;
  NotRestoredBecause because = NotRestoredBecause::kFileChanged;
  std::string journal;  // the journal found, as a user names it
  std::string keptAs;   // where a journal not restored is now
  // Restored: the set-ID bits the file had when the interrupted run began
  // and has no more, which are not given back (its owner may have taken
  // them away); 0 when none.
  unsigned setIdNotGivenBack = 0;
  unsigned modeThen = 0;  // the file's mode then, and now
  unsigned modeNow = 0;
};

/// Tries at naming a temporary file before giving up on names in use.
constexpr int kTempFileAttempts = 100;

/// How much of a file's name the name of its temporary file keeps: the
/// whole then stays within the usual limit of 255.
constexpr std::size_t kMaxNameInTemp = 200;

/// What follows the file's name in its temporary file's name:
/// ".aliasconv-RANDOM.tmp", RANDOM made of the given bytes in letters and
/// digits.
std::string TempNameSuffix(std::string_view random);

/// The name of a temporary file standing in for the file called name:
/// ".NAME.aliasconv-RANDOM.tmp", RANDOM made of the given bytes in letters
/// and digits, NAME cut so that the whole stays within a file name's length
/// limit.
std::string TempFileName(std::string_view name, std::string_view random);

/// Writes content to the file at path, creating it (mode 0666 less the umask)
/// or replacing it, keeping its mode, owner, ACL, extended attributes and
/// flags (through a symbolic link, as the kernel resolves it, the file it
/// points to is replaced). A success is on the disk, rename included. A
/// signal that ends the process waits until the file is whole again and no
/// temporary file is left. With expected, the file is replaced only while it
/// holds those bytes, compared under the lock that writing in place takes,
/// right before the rename or the first byte written; a file that is gone,
/// or holds anything else, is left as it is (kChanged). note, when given, is
/// set to what the user must be told beyond the result, whatever it is, one
/// line or more: where the former content of a file left part written is,
/// why no journal could be kept for it, what else the folder its journal
/// went to holds.
NewFileResult WriteNewFile(const char* path, const NewFileContent& content,
                           const ContentDigest* expected = nullptr, std::string* note = nullptr);

/// Looks for the journal that an interrupted write in place of the file at
/// path left (killed, or the power lost) and judges it by the file's bytes:
/// puts the former bytes back when the file holds what that write left,
/// removes it when the file no longer needs it, and otherwise keeps it out
/// of the way and leaves the file alone.
Recovery RecoverNewFile(const char* path);

/// The line (newline included) that tells the user what recovery found of
/// the file at path, for program; empty when there is nothing to tell.
std::string RecoveryMessage(std::string_view program, std::string_view path,
                            const Recovery& recovery);

/// What a program does before it reads a file that an interrupted write may
/// have left part written: RecoverNewFile, with *message set to what the
/// user must be told (RecoveryMessage). False when the run must stop, the
/// file as it was.
bool RecoverBeforeReading(std::string_view program, const char* path, std::string* message);

/// Each line of a note of WriteNewFile as the program's own:
/// "PROGRAM: LINE\n", empty lines left out.
std::vector<std::string> NoteLines(std::string_view program, std::string_view note);
