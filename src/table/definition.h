// The rules of one normalised line: a definition holds a colon byte and
// gives a name and at least one member.
#pragma once

#include <string_view>

#include "common/lead_bytes.h"
#include "table/string_array.h"

enum class Definition {
  kAlias,     // tokens holds the name, then the members
  kNoColon,   // no colon byte anywhere in the line
  kNoMember,  // fewer than two tokens
};

/// Splits line (without its line feed) at colons and commas into tokens and
/// says whether it defines an alias. The colon test is byte-wise: a colon that
/// is the second byte of a character passes it, though it splits nothing.
Definition SplitDefinition(std::string_view line, CStringArray& tokens, const LeadByteSet& leads);
