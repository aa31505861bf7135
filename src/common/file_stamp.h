// What tells one version of an open file from another, to notice a file
// that is rewritten while it is read.
#pragma once

#include <cstdio>

/// A regular file's identity, size and the times of its last change, as the
/// system keeps them.
struct FileStamp {
  unsigned long long device = 0;  // with file, which file it is
  unsigned long long file = 0;
  long long size = 0;
  long long modified = 0;  // in the system's own unit
  long long changed = 0;
  bool operator==(const FileStamp&) const = default;
};

/// The stamp of the regular file open as file; false for anything else
/// (a pipe's times change as it is written) or when it cannot be had.
bool StampOf(std::FILE* file, FileStamp& stamp);

/// Whether any process has a file open for writing.
enum class Writers {
  kNone,
  kSome,
  kUnknown,  // the system does not tell this process
};

/// Whether the regular file open for reading as file is open for writing,
/// by this process or another, right now.
Writers WritersOf(std::FILE* file);

/// How long a file must stay as it is after its last change for a reading
/// of it to be taken as a whole version, not a moment between two steps of
/// another program's rewriting it (emptied, not yet written again).
constexpr long long kSettledAfterMs = 50;

/// How many milliseconds are left until stamp's last change is
/// kSettledAfterMs old: 0 once it is; at most kSettledAfterMs, also for a
/// change stamped in the future (a clock set back, a server ahead).
long long MsUntilSettled(const FileStamp& stamp);

/// Waits ms milliseconds.
void PauseMs(long long ms);
