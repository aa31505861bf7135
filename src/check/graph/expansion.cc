/*
 * Expands a name breadth-first over the alias graph, keeping for each alias reached the alias that
 * first led to it, so every recipient gets its shortest chain. The loop groups are computed once
 * in the constructor. Expand uses them to tell a real loop from an alias that is merely met again.
 */
#include "check/graph/expansion.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "check/graph/alias_loops.h"

namespace {

using Id = AliasGraph::Id;

}  // namespace

Expander::Expander(const AliasGraph& graph) : m_graph(graph), m_groups(LoopGroups(graph)) {}

Expansion Expander::Expand(std::string_view name) const {
  Expansion expansion;
  expansion.name = std::string(name);
  const Id start = m_graph.Find(name);
  // A name that is unknown here, or that is no alias, expands to itself as a single recipient with
  // an empty chain.
  if (start == AliasGraph::kNone || !m_graph.IsAlias(start)) {
    expansion.recipients.push_back({KindOf(name), std::string(name), {}});
    return expansion;
  }
  expansion.alias = true;
  expansion.at = m_graph.Where(start);
  std::unordered_map<Id, Id> before{{start, AliasGraph::kNone}};
  std::unordered_set<Id> told;
  std::unordered_set<std::size_t> loopsTold;
  std::unordered_map<std::size_t, Id> entries{{m_groups[start], start}};  // first met of a group
  // Follows before up to start, whose parent is kNone, then reverses, so the chain runs from the
  // name down to last.
  const auto chainTo = [&](Id last) {
    std::vector<std::string> chain;
    for (Id at = last; at != AliasGraph::kNone; at = before.at(at))
      chain.emplace_back(m_graph.Spelling(at));
    std::reverse(chain.begin(), chain.end());
    return chain;
  };
  std::deque<Id> queue{start};
  while (!queue.empty()) {
    const Id at = queue.front();
    queue.pop_front();
    const auto [first, end] = m_graph.Members(at);
    for (const AliasGraph::Edge* edge = first; edge != end; ++edge) {
      const Id to = edge->to;
      if (m_graph.IsAlias(to) && to != at) {
        // emplace keeps the first parent, which breadth-first order makes the shortest way;
        // entries likewise keeps the first alias met in each group.
        if (before.emplace(to, at).second) {
          entries.emplace(m_groups[to], to);
          queue.push_back(to);
        } else if (m_groups[to] == m_groups[at] && loopsTold.insert(m_groups[at]).second) {
          // Shown from where the way first met the loop, once round it.
          const Id entry = entries.at(m_groups[at]);
          // For example, root lists a, a lists b and b lists a. Then entry is a, chainTo gives
          // [root, a] and LoopThrough gives [a, b], so the loop noted is root, a, b, a. An alias
          // met again from a different group is skipped without a note.
          std::vector<std::string> loop = chainTo(entry);
          const std::vector<Id> round = LoopThrough(m_graph, m_groups, entry);
          for (std::size_t i = 1; i < round.size(); ++i)
            loop.emplace_back(m_graph.Spelling(round[i]));
          loop.emplace_back(m_graph.Spelling(entry));
          expansion.loops.push_back(std::move(loop));
        }
        continue;
      }
      // An alias that lists itself delivers to the mailbox of its name.
      if (!told.insert(to).second) continue;
      if (m_graph.IsInclude(edge, end)) {
        // An include takes two members, the word and then its path. The path is stepped over and
        // marked told, and the recipient's text is the path.
        ++edge;
        told.insert(edge->to);
        expansion.recipients.push_back(
            {RecipientKind::kInclude, std::string(m_graph.Spelling(edge->to)), chainTo(at)});
        continue;
      }
      const std::string_view text = m_graph.Spelling(to);
      expansion.recipients.push_back({KindOf(text), std::string(text), chainTo(at)});
    }
  }
  return expansion;
}

// The chain [root, admins] with last ann gives "root -> admins -> ann"; an empty chain gives last
// alone.
std::string ChainText(const std::vector<std::string>& chain, std::string_view last) {
  std::string text;
  for (const std::string& step : chain) text += step + " -> ";
  return text + std::string(last);
}
