// Findings about members as a person wrote them (see written_members.h):
// what the converter makes of each that the person did not mean.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "check/findings/diagnostic.h"
#include "common/lead_bytes.h"

/// Whether fix, applied to line `at` (an index in the definition's lines),
/// does what the finding says.
using FixCheck = std::function<bool(std::size_t at, const Fix& fix, Finding finding)>;

/// A member told of, so that no other finding tells of it again.
struct ToldMember {
  std::size_t line;  // of the old file
  std::size_t first;
  std::size_t last;  // columns
};

/// The findings about the members of one definition, whose source lines
/// (lines, the first being line firstLine of the old file) the converter
/// reads as the alias name. skipLine tells the lines not to look at (told
/// of as a whole already). Each member told of is added to told.
std::vector<Diagnostic> MemberFindings(std::size_t firstLine,
                                       const std::vector<std::string_view>& lines,
                                       std::string_view name, const LeadByteSet& leads,
                                       const std::function<bool(std::size_t line)>& skipLine,
                                       const FixCheck& fixWorks, std::vector<ToldMember>* told);
