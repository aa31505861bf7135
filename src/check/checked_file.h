// One file's check as the machine-readable reports take it: every finding,
// none cut, and the counts of its summary.
#pragma once

#include <string>
#include <vector>

#include "check/diagnostic.h"
#include "check/file_check.h"

struct CheckedFile {
  std::string path;
  FileCheck check;  // its diagnostics: every finding told
};

/// text with every byte that is not part of valid UTF-8 as \xNN, as JSON
/// strings must be.
std::string Utf8Text(std::string_view text);

/// The first column after what d names, from 1 and exclusive.
std::size_t EndColumn(const Diagnostic& d);
