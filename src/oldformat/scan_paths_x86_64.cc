// x86-64: the portable path and SSE2.
#include "oldformat/scan_paths.h"

const std::vector<ScanPath>& AvailableScanPaths() {
  static const std::vector<ScanPath> paths{ScanPath::kWords, ScanPath::kSse2};
  return paths;
}

DroppedRunFinder FinderFor(ScanPath path) {
  return path == ScanPath::kSse2 ? FindDroppedRunSse2 : FindDroppedRunWords;
}
