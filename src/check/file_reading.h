// Checks of old files read from the file system or a stream, once from
// start to end in blocks.
#pragma once

#include <cstdio>

#include "check/file_check.h"
#include "common/lead_bytes.h"

/// Checks the old alias file at path, read once from start to end (a pipe
/// or device as well); a file that cannot be opened or read gives one error
/// for the whole file.
FileCheck CheckOldFile(const char* path, const LeadByteSet& leads, const CheckSettings& settings);

/// Checks the old alias file read from stream (standard input), once from
/// start to end.
FileCheck CheckOldStream(std::FILE* stream, const LeadByteSet& leads,
                         const CheckSettings& settings);
