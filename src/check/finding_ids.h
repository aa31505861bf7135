// The stable ID of each kind of finding, shown with every finding and
// given to -e and the comment directives; IDs once released never change.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"

struct FindingId {
  Finding finding;
  std::string_view id;
  std::string_view help;  // one line: what it means and what to do
};

/// Every kind with an ID, in the order of the manual page.
const std::vector<FindingId>& FindingIds();

/// The ID of finding; empty for one without (kOther).
std::string_view IdOf(Finding finding);

/// True for a kind that fails the conversion: it cannot be turned off.
bool IsErrorKind(Finding finding);

/// The kind an ID names; none for an unknown ID.
std::optional<Finding> FindingOfId(std::string_view id);
