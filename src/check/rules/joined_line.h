// joined-line: a line that a comma or colon at the end of the line before
// read into the definition above.
#pragma once

#include "check/findings/diagnostic.h"
#include "check/reading/reading_record.h"

/// The warning on the line read in.
Diagnostic JoinedLineRule(const JoinSeen& join);
