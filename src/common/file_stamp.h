// What tells one version of an open file from another, to notice a file
// that is rewritten while it is read.
#pragma once

#include <cstdio>

/// A regular file's size and the times of its last change, as the system
/// keeps them.
struct FileStamp {
  long long size = 0;
  long long modified = 0;  // in the system's own unit
  long long changed = 0;
  bool operator==(const FileStamp&) const = default;
};

/// The stamp of the regular file open as file; false for anything else
/// (a pipe's times change as it is written) or when it cannot be had.
bool StampOf(std::FILE* file, FileStamp& stamp);

/// How long ago a file's last change must be for a reading of it that saw
/// no change to be taken as a whole version, not a moment in the middle of
/// another program's rewriting it; and how long to wait and look again
/// when it is more recent.
constexpr long long kSettledAfterMs = 50;
constexpr long long kSettlePauseMs = 10;

/// Whether stamp's last change was less than kSettledAfterMs ago.
bool ChangedJustNow(const FileStamp& stamp);

/// Waits kSettlePauseMs.
void PauseToSettle();
