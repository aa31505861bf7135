// The fixes a check offers, settled as a patch applies them all at once.
#pragma once

#include <cstddef>
#include <vector>

#include "check/findings/diagnostic.h"
#include "check/reading/parsed_definitions.h"
#include "check/rules/alias_names.h"
#include "common/lead_bytes.h"

class FixSettling {
 public:
  /// Settles the fixes of the findings in pending (in the order of lines)
  /// on lines before `before`: those on one token merged into one, those of
  /// one definition tried together, none that gives a name of names or of
  /// an earlier fix, and none that takes the text (textBytes so far) past
  /// the capacity unless it is past already.
  void Settle(std::vector<Diagnostic>& pending, std::size_t before,
              const ParsedDefinitions& definitions, const LeadByteSet& leads, std::size_t textBytes,
              bool pastCapacity, const AliasNames& names);

 private:
  AliasNames m_fixedNames;   // the names fixes gave
  std::size_t m_growth = 0;  // normalised bytes the fixes offered so far add
};
