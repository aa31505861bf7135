// Any other processor: the portable path only.
#include "oldformat/scan_paths.h"

std::span<const ScanPath> AvailableScanPaths() {
  // A fixed table: the default path is asked for before a run could report
  // running out of memory.
  static constexpr ScanPath kPaths[] = {ScanPath::kWords};
  return kPaths;
}

DroppedRunFinder FinderFor(ScanPath) { return FindDroppedRunWords; }
