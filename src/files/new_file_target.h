// The steps of replacing one file, as a platform takes them: one twin per
// platform (new_file_target_posix.cc, new_file_target_win32.cc) defines
// NewFileTarget; WriteNewFile decides between the steps.
#pragma once

#include <memory>
#include <string>

#include "files/new_file.h"

/// What comes after a step.
enum class ReplaceStep {
  kGoOn,        // the next step of replacing the file
  kInPlace,     // replacing would lose something or cannot work: write in place
  kCantOpen,    // nothing was created or changed
  kCantWrite,   // the file is as it was
  kNotFlushed,  // the file holds the content; its folder is not on the disk
  kChanged,     // the file does not hold the bytes expected; nothing was changed
};

/// The file a path names and, while it is being replaced, its temporary
/// file. Destroyed, it closes everything and removes the temporary file.
class NewFileTarget {
 public:
  NewFileTarget();
  ~NewFileTarget();
  NewFileTarget(const NewFileTarget&) = delete;
  NewFileTarget& operator=(const NewFileTarget&) = delete;

  /// Opens the file at path for writing, links followed by the system,
  /// and finds its folder. kGoOn when a replacement can keep what it has.
  /// With expected, the file is replaced or written only while it holds
  /// those bytes (kChanged, or kChanged from WriteInPlace, otherwise).
  ReplaceStep Open(const char* path, const ContentDigest* expected);
  /// Creates the temporary file beside it, under a name nobody can guess.
  ReplaceStep CreateTemp();
  /// Writes content to the temporary file; false when a write failed.
  bool WriteTemp(const NewFileContent& content);
  /// Gives the temporary file everything the file has (owner, mode, ACL,
  /// attributes, flags) and puts it on the disk.
  ReplaceStep FinishTemp();
  /// Renames the temporary file over the file and puts the folder on the
  /// disk; kGoOn once the new file is there to stay. An expected content is
  /// compared right before, under the lock of WriteInPlace.
  ReplaceStep RenameTemp();
  /// Closes and removes the temporary file, if there is one.
  void RemoveTemp();
  /// Writes content into the file itself: locked against other writers,
  /// its former content kept on the disk until the new one is there, and
  /// put back when anything fails. note is set to what the user must be
  /// told beyond the result (as WriteNewFile's).
  NewFileResult WriteInPlace(const NewFileContent& content, std::string& note);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
