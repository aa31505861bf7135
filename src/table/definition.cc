/*
 * Sorts one normalised line into an alias or one of two failures.
 */
#include "table/definition.h"

#include "table/split_tokens.h"

Definition SplitDefinition(std::string_view line, CStringArray& tokens, const LeadByteSet& leads) {
  if (line.find(':') == std::string_view::npos) {
    tokens.clear();
    return Definition::kNoColon;
  }
  // A name plus one member makes two tokens at least.
  return SplitTokens(tokens, line, ":,", leads) < 2 ? Definition::kNoMember : Definition::kAlias;
}
