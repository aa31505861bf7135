// The finder of each scan path, for the twin files that list the paths a
// build has (scan_paths_x86_64.cc, scan_paths_portable.cc).
#pragma once

#include "oldformat/dropped_run.h"

DroppedRun FindDroppedRunWords(const char* bytes, std::size_t size, RunStart start);
DroppedRun FindDroppedRunSse2(const char* bytes, std::size_t size, RunStart start);

/// The paths of this build, the portable one first and the fastest last.
const std::vector<ScanPath>& BuildScanPaths();
