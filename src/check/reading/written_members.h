// The members of a definition as a person reads them, the way sendmail and
// Postfix do: commas outside double quotes separate, nothing else does; and
// the members the converter makes of each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/lead_bytes.h"

struct WrittenMember {
  std::size_t line;       // index in the definition's lines
  std::size_t column;     // of its first byte, from 0
  std::string_view text;  // as written, without the blanks around it
  bool quoted;            // holds a double quote
};

/// The members of a definition whose source lines are lines (the first holds
/// the name, up to the first ':' outside double quotes). A backslash keeps
/// the byte after it; '#' outside double quotes at the start of a line or
/// after a blank begins a comment; a quote ends with its line. A comma or
/// colon after a backslash outside double quotes separates, as the converter
/// has it (a finding of its own says so).
std::vector<WrittenMember> WrittenMembers(const std::vector<std::string_view>& lines,
                                          const LeadByteSet& leads);

/// True when no byte of text is one that a rule other than the blanks' acts
/// on: text converts as itself without its blanks.
bool IsPlainMember(std::string_view text, const LeadByteSet& leads);

/// The members of the new file that text, written as one member, becomes.
std::vector<std::string> ConvertedPieces(std::string_view text, const LeadByteSet& leads);
