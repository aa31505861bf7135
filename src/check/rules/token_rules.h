// Rules about a token whose bytes as written differ from what it converts
// as: blanks dropped inside it, a '#' right after it, a backslash before a
// separator that still separates.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "check/findings/diagnostic.h"
#include "check/reading/reading_record.h"

/// True when fix, applied to its line, does what the finding says.
using LineFixCheck = std::function<bool(const Fix& fix, Finding finding)>;

/// The finding of the kind token names, on line (its source line as
/// kept); none when the line no longer holds it.
std::optional<Diagnostic> TokenRule(const TokenSeen& token, std::string_view line,
                                    const LineFixCheck& fixWorks);

/// The finding a token's kind gives.
Finding FindingOf(TokenSeen::Kind kind);
