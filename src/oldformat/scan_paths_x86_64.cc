// x86-64: the portable path and SSE2.
#include "oldformat/scan_paths.h"

std::span<const ScanPath> AvailableScanPaths() {
  // A fixed table: the default path is asked for before a run could report
  // running out of memory.
  static constexpr ScanPath kPaths[] = {ScanPath::kWords, ScanPath::kSse2};
  return kPaths;
}

DroppedRunFinder FinderFor(ScanPath path) {
  return path == ScanPath::kSse2 ? FindDroppedRunSse2 : FindDroppedRunWords;
}
