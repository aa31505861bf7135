/*
 * Cuts text into tokens between delimiter runs, measuring spans by character with the lead bytes.
 */
#include "table/split_tokens.h"

#include "common/lead_bytes.h"
#include "common/mbcs.h"

int SplitTokens(CStringArray& tokens, std::string_view text, std::string_view delimiters,
                const LeadByteSet& leads) {
  tokens.clear();
  std::string_view rest = text;
  rest.remove_prefix(CharSpanIn(rest, delimiters, leads));
  for (;;) {
    const std::size_t length = CharSpanNotIn(rest, delimiters, leads);
    // Nothing left, or a lone lead byte at the end: no more tokens.
    if (length == 0 || (length == 1 && leads.Contains(rest[0]))) break;
    tokens.push_back(rest.substr(0, length));
    if (length == rest.size()) break;
    // Skips the token's ending delimiter, then any that follow.
    rest.remove_prefix(length + 1);
    rest.remove_prefix(CharSpanIn(rest, delimiters, leads));
  }
  return static_cast<int>(tokens.size());
}
