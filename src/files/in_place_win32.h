// Windows: writing a file in place without ever losing its only copy. Its
// former bytes and the new ones go to a journal beside it first, made with
// the file's own access rules; only then is it overwritten. A failure puts
// the former bytes back; after the process was ended, the next run judges
// the journal by the file's bytes (RecoverNewFile), believing only one the
// user owns.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "files/new_file.h"

/// The journal of the file at full (its name beginning at nameStart):
/// beside it, named after it.
std::wstring JournalPathOf(const std::wstring& full, std::size_t nameStart);

/// The journal of the file at path as a user names it.
std::string ShownJournalPath(const std::string& path);

/// Writes content over the file open and locked as file, its former bytes
/// kept in the journal at journal until the new ones are on the disk (path
/// names the file as the user gave it). False when writing failed: the file
/// holds its former bytes again or, when even putting them back failed,
/// note says where they are.
bool OverwriteInPlace(HANDLE file, const std::wstring& journal, const std::string& path,
                      const NewFileContent& content, std::string& note);
