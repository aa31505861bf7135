// A fix is offered only once it is known to work: applied to its line, the
// definition converts with no error, the finding is gone, and each member
// written where the fix stands is one member of the new file.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "check/findings/diagnostic.h"
#include "common/lead_bytes.h"

/// True when fix, applied to lines[at] (the source lines of a definition, or
/// of two that the fix joins), leaves them so.
bool FixWorks(const std::vector<std::string_view>& lines, std::size_t at, const Fix& fix,
              Finding finding, const LeadByteSet& leads);

/// line with fix applied.
std::string Applied(std::string_view line, const Fix& fix);
