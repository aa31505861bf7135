// Rules over the file as a whole, judged on its forwarding graph once every
// definition is read: loops, required aliases, unknown local recipients.
// Their findings are told after those of the lines, in the order of lines.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "check/findings/diagnostic.h"
#include "check/graph/alias_graph.h"

/// Flags kept with an alias in the graph: a comment directive turned a
/// whole-file finding off for its definition.
constexpr unsigned kLoopOff = 1;
constexpr unsigned kUnknownRecipientOff = 2;

/// An alias-loop warning for each group of aliases that forward into each
/// other, on the alias of it defined first.
std::vector<Diagnostic> AliasLoopFindings(const AliasGraph& graph);

/// A missing-alias warning, on line 1, for each name of required that is no
/// alias; "standard" stands for postmaster, abuse and root, and root must
/// reach something other than root.
std::vector<Diagnostic> MissingAliasFindings(const AliasGraph& graph,
                                             const std::vector<std::string>& required);

/// An unknown-recipient warning for each bare local member that is neither
/// an alias of the graph nor one of accounts (folded names).
std::vector<Diagnostic> UnknownRecipientFindings(const AliasGraph& graph,
                                                 const std::set<std::string>& accounts);
