// POSIX: where the journal of a file written in place is kept. Beside the
// file when its folder takes a new file; otherwise in a folder of the
// user's own, /var/tmp/aliasconv-UID, which nobody else can own, enter or
// put names into: a shared folder's names can be taken by anyone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "files/posix_file_steps.h"

/// Where a file's journal is: a folder and a name in it, and the path by
/// which a user finds it.
struct JournalPlace {
  OpenFolder folder;
  std::string name;
  std::string shown;

  JournalPlace() = default;
  JournalPlace(const JournalPlace&) = delete;
  JournalPlace& operator=(const JournalPlace&) = delete;
  ~JournalPlace() { CloseIfOpen(folder.fd); }
};

/// The journal beside the file that path names, named after it.
bool BesideTheFile(const std::string& path, JournalPlace& place);

/// The journal of the file status describes in the user's own folder for
/// journals, made (mode 0700) when create is set and it is missing. False,
/// with why set when the folder is there but not the user's own alone.
bool InTheUsersFolder(const struct stat& status, bool create, JournalPlace& place,
                      std::string& why);

/// Opens the journal named in place, when there is one.
int OpenJournal(const JournalPlace& place);

/// Renames the journal named in place to a name of its own, out of the way
/// of the next journal: the path by which a user finds it then, or its own
/// when it could not be renamed.
std::string KeepAside(const JournalPlace& place);

/// The identity of the file system holding the file open as fd (f_fsid,
/// and its UUID where the system tells it), which a new file system does
/// not share even where its device number does.
std::uint64_t FileSystemOf(int fd);
