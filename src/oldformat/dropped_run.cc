/*
 * Holds the scan path in use: at first the last path that AvailableScanPaths lists, and then
 * whatever UseScanPath last set.
 */
#include "oldformat/dropped_run.h"

#include "oldformat/scan_paths.h"

namespace {

ScanPath& Current() {
  static ScanPath path = AvailableScanPaths().back();
  return path;
}

}  // namespace

ScanPath CurrentScanPath() { return Current(); }

void UseScanPath(ScanPath path) { Current() = path; }

const char* ScanPathName(ScanPath path) { return path == ScanPath::kSse2 ? "sse2" : "words"; }
