// The finder of each scan path, for the twin files that list the paths a
// build has (scan_paths_x86_64.cc, scan_paths_portable.cc) and define
// AvailableScanPaths and FinderFor.
#pragma once

#include "oldformat/dropped_run.h"

DroppedRun FindDroppedRunWords(const char* bytes, std::size_t size, RunStart start);
DroppedRun FindDroppedRunSse2(const char* bytes, std::size_t size, RunStart start);
