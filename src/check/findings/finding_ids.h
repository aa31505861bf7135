// The stable ID of each kind of finding, shown with every finding and
// given to -e and the comment directives; IDs once released never change.
// Everything here comes from the rows of findings.def.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "check/findings/diagnostic.h"

/// One row of findings.def.
struct FindingId {
  Finding finding;
  std::string_view id;
  std::string_view help;         // one line: what it means and what to do
  Diagnostic::Kind severity;     // kError or kWarning
  std::string_view explanation;  // a paragraph: what happens, why it matters, what to do
  std::string_view example;      // old-file text that gets it ("\xNN" a byte); may be empty
  std::string_view exampleFix;   // the example mended; empty when the old file cannot hold it
};

/// Every kind with an ID, in the order of the manual page.
const std::vector<FindingId>& FindingIds();

/// The ID of finding; empty for one without (kOther).
std::string_view IdOf(Finding finding);

/// The severity of finding: kError when it fails the conversion (it cannot
/// be turned off), kWarning when it does not, kNote for kOther.
Diagnostic::Kind SeverityOf(Finding finding);

/// The kind an ID names; none for an unknown ID.
std::optional<Finding> FindingOfId(std::string_view id);

/// The row of finding; none for kOther.
const FindingId* FindingRow(Finding finding);
