// Applying the checked fixes of an old file: the file is written back whole
// or not at all, through the replacement aliasconv writes its new file with
// (mode, owner, ACL, attributes and links kept, on the disk before it
// counts), or, read from a stream, the fixed text is handed back.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "check/engine/file_check.h"
#include "common/lead_bytes.h"

/// What fixing a file came to.
enum class FixResult {
  kNothingToFix,  // no fix changes it: not touched
  kFixed,         // it holds every fix, on the disk
  kCantRead,      // it, or its fixed text, could not be read whole: not touched
  kNotRegular,    // not a regular file, which cannot be read twice: not touched
  kChanged,       // another program changed it while it was read: not touched
  kCantOpen,      // it cannot be opened for writing: not touched
  kCantWrite,     // writing failed: as it was before
  kCantLock,      // it could not be locked to be written in place: not touched
  kNotFlushed,    // it holds every fix, but its folder is not on the disk
};

/// Checks the old file at path under settings (whose tell is replaced),
/// applies every fix its findings carry, as the diff of fixes applies
/// them, and writes the result over the file when it differs. note, when
/// given, is set to what the user must be told beyond the result (as
/// WriteNewFile's).
FixResult FixOldFile(const char* path, const LeadByteSet& leads, CheckSettings settings,
                     std::string* note = nullptr);

/// Reads the old file from stream, once, into memory, and sets *fixed to it
/// with every fix of its findings under settings (whose tell is replaced)
/// applied; false, with errno set, when reading fails.
bool FixOldStream(std::FILE* stream, const LeadByteSet& leads, CheckSettings settings,
                  std::string* fixed);

/// What program must tell the user of fixing the file at path (result, and
/// note, what the writer had to say beyond it), one line or more; empty when
/// there is nothing to tell.
std::string FixResultMessage(std::string_view program, std::string_view path, FixResult result,
                             const std::string& note);
