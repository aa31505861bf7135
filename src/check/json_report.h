// The findings as one JSON document, and as SARIF 2.1.0 for code-scanning
// services; both written with nlohmann-json.
#pragma once

#include <string>
#include <vector>

#include "check/checked_file.h"

/// {"files": [{"path", "converts", "aliases", "members", "bytes",
/// "findings": [...]}]}, columns from 1 in bytes.
std::string JsonReport(const std::vector<CheckedFile>& files);

/// One run of aliascheck, a rule per ID, a result per finding with its
/// region, related places and fix; notes that end a check as notifications.
std::string SarifReport(const std::vector<CheckedFile>& files, const std::string& version);
