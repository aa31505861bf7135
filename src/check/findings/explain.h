// What --list-ids and --explain write: the list of findings, for reading
// without the manual page.
#pragma once

#include <string>

#include "check/findings/diagnostic.h"

/// Every ID, one line each in the order of the list: the ID padded to 20
/// columns, a blank, "error" or "warning" padded to 8, a blank, the help.
std::string IdList();

/// The finding's ID and severity, its help, its explanation, and its
/// example with the example mended, filled to 72 columns; empty for kOther.
std::string Explanation(Finding finding);
