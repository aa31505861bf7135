// unknown-directive: a comment that means to turn findings off, but names a
// keyword or ID that does not exist, turns nothing off.
#pragma once

#include "check/findings/diagnostic.h"
#include "check/reading/directives.h"

/// The warning on the word.
Diagnostic UnknownDirectiveRule(const Directives::BadWord& word);
