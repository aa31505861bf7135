// Checks of old files read from the file system or a stream, once from
// start to end in blocks.
#pragma once

#include <cstdio>

#include "check/engine/file_check.h"
#include "common/lead_bytes.h"
#include "files/content_digest.h"

/// Checks the old alias file at path, read once from start to end (a pipe
/// or device as well); a file that cannot be opened or read gives one error
/// for the whole file. With read, every byte read goes to it too, to the
/// end of the file even where the check stops early.
FileCheck CheckOldFile(const char* path, const LeadByteSet& leads, const CheckSettings& settings,
                       ContentDigester* read = nullptr);

/// Checks the old alias file read from stream (standard input), once from
/// start to end.
FileCheck CheckOldStream(std::FILE* stream, const LeadByteSet& leads,
                         const CheckSettings& settings);
