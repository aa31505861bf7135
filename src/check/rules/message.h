// How a rule words its finding: headline and advice are fields, and the whole
// message that machine formats carry is made from them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/findings/diagnostic.h"

/// A finding of its kind on line, its severity that of the kind (a note for
/// kOther), worded as headline and advice.
Diagnostic Said(std::size_t line, Finding finding, std::string headline,
                std::vector<std::string> advice = {});

/// A finding of its kind on line that is only counted: it has no words.
Diagnostic Counted(std::size_t line, Finding finding);

/// Offers fix on d, in place of any it had (one fix may serve more findings);
/// reports show it on its own, after the advice.
void Offer(Diagnostic& d, Fix fix);

/// Takes d's fix back, saying why as its last advice.
void Withdraw(Diagnostic& d, std::string why);
