// The loops of a forwarding graph: aliases that forward mail to each other
// without end. Found in one pass (Tarjan's strongly connected components,
// with a stack of its own rather than recursion, so that a chain of any
// length is safe), then one loop shown for each group of aliases.
#pragma once

#include <cstddef>
#include <vector>

#include "check/graph/alias_graph.h"

/// One group of aliases that all reach each other, and one loop through it.
struct AliasLoop {
  /// The loop, from the group's alias defined first in the file round to
  /// the alias that lists it again; shortest such loop.
  std::vector<AliasGraph::Id> steps;
  std::size_t groupSize;  // aliases in the group, at least steps.size()
};

/// For every node, the group it belongs to; nodes of one group share a
/// number, and a node that reaches no alias back to itself has one alone.
std::vector<std::size_t> LoopGroups(const AliasGraph& graph);

/// The shortest loop from start (in a group of two or more aliases) round
/// to the alias that lists it again, through aliases of its group.
std::vector<AliasGraph::Id> LoopThrough(const AliasGraph& graph,
                                        const std::vector<std::size_t>& groups,
                                        AliasGraph::Id start);

/// Every group of two or more aliases, in the order of their first
/// definitions. An alias that lists only itself is no group: it is told of
/// as a self member.
std::vector<AliasLoop> AliasLoops(const AliasGraph& graph);
