/*
 * Picks the last available scan path; every path except kSse2 is named "words".
 */
#include "common/scan_path.h"

ScanPath BestScanPath() { return AvailableScanPaths().back(); }

const char* ScanPathName(ScanPath path) { return path == ScanPath::kSse2 ? "sse2" : "words"; }
