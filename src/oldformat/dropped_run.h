// Runs of what the old format's rules drop without a trace: blanks, tabs,
// line feeds where no definition is open, whole comments, with LF or CR LF
// ends. Finding them many bytes at a time is what makes a large file of
// comments and empty lines cheap; the rules themselves stay in the
// normaliser, which takes every byte the run does not.
#pragma once

#include <cstddef>
#include <vector>

/// The normaliser's state where a run may begin.
struct RunStart {
  bool comment = false;        // inside a comment
  bool lineFeedDrops = false;  // a line feed here ends no definition
  bool full = false;           // a bare line feed would fail the capacity check
  bool countLines = true;      // the run's lineFeeds and tail are wanted
};

/// A run of dropped bytes at the start of some bytes.
struct DroppedRun {
  std::size_t length = 0;     // bytes in the run
  std::size_t lineFeeds = 0;  // line feeds in it (when counted)
  std::size_t tail = 0;       // bytes after its last line feed (all of it when none; when counted)
  bool comment = false;       // the run ends inside a comment
};

/// Finds the longest run at the start of bytes[0..size) that the rules drop
/// from start: blanks and tabs, a carriage return right before a line feed,
/// a number sign and the comment it begins, a line feed that ends a comment
/// or (unless full) a bare one, while line feeds drop. A carriage return
/// that ends the bytes is never taken: whether it pairs with a line feed
/// depends on what follows. Needs lead bytes that are none of these.
using DroppedRunFinder = DroppedRun (*)(const char* bytes, std::size_t size, RunStart start);

/// The ways of looking at many bytes at once.
enum class ScanPath {
  kWords,  // 64-bit words, on every platform
  kSse2,   // 16-byte vectors, on x86-64
};

/// The paths this build has, the portable one first.
const std::vector<ScanPath>& AvailableScanPaths();

/// The path new normalisers use: the fastest one, unless changed.
ScanPath CurrentScanPath();

/// Makes new normalisers use path, which must be available.
void UseScanPath(ScanPath path);

/// The finder of a path this build has.
DroppedRunFinder FinderFor(ScanPath path);

/// "words" or "sse2".
const char* ScanPathName(ScanPath path);

/// Switches to a path for a scope, as the tests do to run on each.
class ScopedScanPath {
 public:
  explicit ScopedScanPath(ScanPath path) : m_saved(CurrentScanPath()) { UseScanPath(path); }
  ~ScopedScanPath() { UseScanPath(m_saved); }
  ScopedScanPath(const ScopedScanPath&) = delete;
  ScopedScanPath& operator=(const ScopedScanPath&) = delete;

 private:
  ScanPath m_saved;
};
