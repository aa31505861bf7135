// The JSON report of checks already made, whole, for callers that hold
// them in memory (the web page).
#pragma once

#include <string>
#include <vector>

#include "check/reports/checked_file.h"
#include "common/lead_bytes.h"

/// The document JsonSink writes for files, read under leads.
std::string JsonReport(const std::vector<CheckedFile>& files, const LeadByteSet& leads = {});
