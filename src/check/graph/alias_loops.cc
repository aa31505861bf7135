/*
 * Sorts the nodes of a forwarding graph into strongly connected groups with an iterative Tarjan
 * search, then finds one shortest loop for each group of two or more aliases. LoopGroups runs
 * first. Its numbering drives ShortestLoop, reached through LoopThrough or AliasLoops, which
 * searches breadth-first only inside the start's group. AliasLoops shares one before vector across
 * all its groups, and ShortestLoop sets each entry it touched back to kNone after every search.
 */
#include "check/graph/alias_loops.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace {

using Id = AliasGraph::Id;
// Marks a node that has no depth-first number yet in index, and a node whose group is not yet
// known in groups.
constexpr std::size_t kUnseen = std::numeric_limits<std::size_t>::max();

// The shortest loop from start back to it, through members in its group.
// before is kNone for every node, and left so: each group is searched once,
// so that all searches together stay linear.
std::vector<Id> ShortestLoop(const AliasGraph& graph, const std::vector<std::size_t>& groups,
                             Id start, std::vector<Id>& before) {
  std::vector<Id> touched;
  std::deque<Id> queue{start};
  Id last = AliasGraph::kNone;
  // The search is breadth-first, so the first edge found back to start closes a shortest loop;
  // last is then the alias that lists start.
  while (!queue.empty() && last == AliasGraph::kNone) {
    const Id at = queue.front();
    queue.pop_front();
    const auto [first, end] = graph.Members(at);
    for (const AliasGraph::Edge* edge = first; edge != end; ++edge) {
      // An edge that leaves the group can never lead back to start, so it is not followed.
      if (groups[edge->to] != groups[start]) continue;
      if (edge->to == start) {
        last = at;
        break;
      }
      // start itself never gets an entry in before; its incoming edges are caught just above,
      // before this test.
      if (before[edge->to] != AliasGraph::kNone) continue;
      before[edge->to] = at;
      touched.push_back(edge->to);
      queue.push_back(edge->to);
    }
  }
  std::vector<Id> steps;
  // Walks before from the alias that lists start back to start, then reverses. For the loop a -> b
  // -> a searched from a, steps is [a, b].
  for (Id at = last; at != start; at = before[at]) steps.push_back(at);
  steps.push_back(start);
  std::reverse(steps.begin(), steps.end());
  // Only the entries this search set are cleared, so the reset costs no more than the search did.
  for (const Id id : touched) before[id] = AliasGraph::kNone;
  return steps;
}

}  // namespace

std::vector<std::size_t> LoopGroups(const AliasGraph& graph) {
  const std::size_t size = graph.Size();
  std::vector<std::size_t> index(size, kUnseen);
  std::vector<std::size_t> low(size, 0);
  std::vector<bool> onStack(size, false);
  std::vector<std::size_t> groups(size, kUnseen);
  std::vector<Id> stack;
  // The search's own stack: a node and the next of its members to follow.
  std::vector<std::pair<Id, const AliasGraph::Edge*>> path;
  std::size_t next = 0;
  std::size_t group = 0;
  // Each node still unnumbered roots a new depth-first search, so every node ends up in some
  // group.
  for (Id root = 0; root < size; ++root) {
    if (index[root] != kUnseen) continue;
    const auto enter = [&](Id id) {
      index[id] = low[id] = next++;
      stack.push_back(id);
      onStack[id] = true;
      // A node that is no alias gets nullptr as both its next member and its end, so it finishes
      // on its first turn as a group of one.
      path.push_back({id, graph.IsAlias(id) ? graph.Members(id).first : nullptr});
    };
    enter(root);
    while (!path.empty()) {
      auto& [id, edge] = path.back();
      const AliasGraph::Edge* end = graph.IsAlias(id) ? graph.Members(id).second : nullptr;
      if (edge != end) {
        const Id to = (edge++)->to;
        if (index[to] == kUnseen) {
          enter(to);
        } else if (onStack[to]) {
          // A member still on the stack belongs to the group being formed, so its index can lower
          // this node's low.
          low[id] = std::min(low[id], index[to]);
        }
        continue;
      }
      const Id done = id;
      path.pop_back();
      // On leaving a node, its parent takes the lower of the two lows, which is the step a
      // recursive search would take on return.
      if (!path.empty()) low[path.back().first] = std::min(low[path.back().first], low[done]);
      // A node whose low still equals its index roots a group: it and every node above it on the
      // stack form the group, numbered in order of completion.
      if (low[done] != index[done]) continue;
      Id member;
      do {
        member = stack.back();
        stack.pop_back();
        onStack[member] = false;
        groups[member] = group;
      } while (member != done);
      ++group;
    }
  }
  return groups;
}

std::vector<AliasGraph::Id> LoopThrough(const AliasGraph& graph,
                                        const std::vector<std::size_t>& groups,
                                        AliasGraph::Id start) {
  // Each call gets a fresh before vector, while AliasLoops shares one across all its searches.
  std::vector<Id> before(graph.Size(), AliasGraph::kNone);
  return ShortestLoop(graph, groups, start, before);
}

std::vector<AliasLoop> AliasLoops(const AliasGraph& graph) {
  const std::vector<std::size_t> groups = LoopGroups(graph);
  std::vector<std::size_t> sizes(graph.Size(), 0);
  for (const std::size_t group : groups) ++sizes[group];
  std::vector<AliasLoop> loops;
  std::vector<bool> shown(graph.Size(), false);
  std::vector<Id> before(graph.Size(), AliasGraph::kNone);
  // Aliases come in the order of their definitions: the first of a group met
  // is the one defined first.
  for (const Id alias : graph.Aliases()) {
    const std::size_t group = groups[alias];
    // Groups of one are skipped, and that includes an alias that lists only itself; shown keeps a
    // single loop per group.
    if (sizes[group] < 2 || shown[group]) continue;
    shown[group] = true;
    // groupSize counts the whole group, which can hold more aliases than the loop shown.
    loops.push_back({ShortestLoop(graph, groups, alias, before), sizes[group]});
  }
  return loops;
}
