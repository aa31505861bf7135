// Any other processor: the portable path only.
#include "oldformat/scan_paths.h"

const std::vector<ScanPath>& AvailableScanPaths() {
  static const std::vector<ScanPath> paths{ScanPath::kWords};
  return paths;
}

DroppedRunFinder FinderFor(ScanPath) { return FindDroppedRunWords; }
