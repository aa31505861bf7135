// The ways the reader of the old format can look at many bytes at once: a
// choice the table, the checker and the tests pass down to the reader.
#pragma once

#include <span>

/// The ways of looking at many bytes at once.
enum class ScanPath {
  kWords,  // 64-bit words, on every platform
  kSse2,   // 16-byte vectors, on x86-64
};

/// The paths this build has, the portable one first and the fastest last.
std::span<const ScanPath> AvailableScanPaths();

/// The fastest path this build has: what a normaliser uses unless told.
ScanPath BestScanPath();

/// "words" or "sse2".
const char* ScanPathName(ScanPath path);
