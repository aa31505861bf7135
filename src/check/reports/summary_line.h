// The line that ends each file's report: what it holds when it passes,
// what fails it when not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/engine/file_check.h"

/// "N one" or "N many".
std::string Counted(std::size_t count, std::string_view one, std::string_view many);

/// "FILE: A aliases, M members, B of 31999 bytes[, W warnings]" for a file
/// that passes, else "FILE: E errors, W warnings"; without a line feed.
std::string SummaryLine(std::string_view file, const FileCheck& check, bool passes);
