// Rules about a definition that fails the conversion: missing-colon,
// indented-line, no-member, empty-definition.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "check/findings/diagnostic.h"
#include "table/definition.h"
#include "table/string_array.h"

/// A definition the converter refuses, as read.
struct FailedDefinition {
  Definition verdict;
  std::string_view text;    // normalised, without its line feed
  std::string_view source;  // its first source line as kept
  bool cut;                 // that line is kept only in part
  std::size_t firstLine;
  std::size_t lastLine;
  const CStringArray& tokens;
  /// The last line of the definition before, when that one converts; else 0.
  std::size_t previousEnd;
};

/// Whether fix, applied to the definition's first line, lets the line go on
/// with the definition before; empty when no fix may be offered.
using JoinFixCheck = std::function<bool(const Fix& fix)>;

/// The error the definition gives.
Diagnostic DefinitionRule(const FailedDefinition& definition, const JoinFixCheck& fixWorks);
