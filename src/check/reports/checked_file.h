// One file's check as the machine-readable reports take it, and what they
// share: a finding's message, its span and text as JSON strings hold it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/engine/file_check.h"
#include "check/findings/diagnostic.h"

struct CheckedFile {
  std::string path;
  FileCheck check;  // its diagnostics: every finding told
};

/// text with every byte that is not part of valid UTF-8 as \xNN, as JSON
/// strings must be.
std::string Utf8Text(std::string_view text);

/// The first byte column after what d names, from 0 and exclusive.
std::size_t EndByte(const Diagnostic& d);

/// The first column after what d names, from 1 and exclusive.
std::size_t EndColumn(const Diagnostic& d);

/// d's message in one line for machines: its headline, then its advice
/// after "; " (the fix is given on its own).
std::string MessageText(const Diagnostic& d);
