// Runs of what the old format's rules drop without a trace: blanks, tabs,
// line feeds where no definition is open, whole comments, with LF or CR LF
// ends. Finding them many bytes at a time is what makes a large file of
// comments and empty lines cheap; the rules themselves stay in the
// normaliser, which takes every byte the run does not.
#pragma once

#include <cstddef>
#include <span>

#include "common/scan_path.h"

/// The normaliser's state where a run may begin.
struct RunStart {
  bool comment = false;        // inside a comment
  bool lineFeedDrops = false;  // a line feed here ends no definition
  bool full = false;           // a bare line feed would fail the capacity check
};

/// A run of dropped bytes at the start of some bytes.
struct DroppedRun {
  std::size_t length = 0;  // bytes in the run
  bool comment = false;    // the run ends inside a comment
};

/// Finds the longest run at the start of bytes[0..size) that the rules drop
/// from start: blanks and tabs, a carriage return right before a line feed,
/// a number sign and the comment it begins, a line feed that ends a comment
/// or (unless full) a bare one, while line feeds drop. A carriage return
/// that ends the bytes is never taken: whether it pairs with a line feed
/// depends on what follows. Needs lead bytes that are none of these.
using DroppedRunFinder = DroppedRun (*)(const char* bytes, std::size_t size, RunStart start);

/// The finder of a path this build has.
DroppedRunFinder FinderFor(ScanPath path);
