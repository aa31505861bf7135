// The members of one definition for the forwarding graph: what the
// converter makes of them, each with where it is written and whether it was
// written '\name'.
#pragma once

#include <vector>

#include "check/graph/alias_graph.h"
#include "check/reading/reading_record.h"
#include "common/lead_bytes.h"

/// The members of record, an alias; each placed where a person reads it
/// when the definition's lines are kept whole and read the converter's way,
/// else at the start of the definition.
std::vector<GraphMember> GraphMembersOf(const DefinitionRecord& record, const LeadByteSet& leads);

/// Where the name of record stands in its first line.
GraphPlace NamePlaceOf(const DefinitionRecord& record);
