/*
 * Builds a graph of aliases and their members. Each distinct name becomes one node, found through
 * a key that folds ASCII case for bare local names and keeps other names exact. Each alias stores
 * its members as a run of edges inside one shared vector. KeepLine and Line hold a bounded copy of
 * chosen source lines, looked up by number.
 */
#include "check/graph/alias_graph.h"

#include <algorithm>

namespace {

// Keys of names that are not bare local names begin with this byte, which
// no folded name holds: '/x' and a member that folds to it stay apart.
constexpr char kExactKey = '\x01';

std::string KeyOf(std::string_view text) {
  // "Root" and "root" share the key "root". "/x" is keyed as the marker byte followed by "/x", so
  // it never meets a bare name.
  if (IsBareLocal(text)) return Folded(text);
  std::string key(1, kExactKey);
  key += text;
  return key;
}

}  // namespace

std::string_view KindName(RecipientKind kind) {
  switch (kind) {
    case RecipientKind::kCommand:
      return "command";
    case RecipientKind::kFile:
      return "file";
    case RecipientKind::kInclude:
      return "include";
    case RecipientKind::kAddress:
      break;
  }
  // kAddress, and any value outside the enumerators, are named address.
  return "address";
}

RecipientKind KindOf(std::string_view member) {
  // One leading quote is skipped, so a quoted "|cmd" is still a command; the result is only ever
  // command, file or address.
  if (!member.empty() && member.front() == '"') member.remove_prefix(1);
  if (!member.empty() && member.front() == '|') return RecipientKind::kCommand;
  if (!member.empty() && member.front() == '/') return RecipientKind::kFile;
  return RecipientKind::kAddress;
}

bool IsBareLocal(std::string_view member) {
  return !member.empty() && member.find_first_of("@|/\"") == std::string_view::npos;
}

AliasGraph::Id AliasGraph::Intern(std::string_view text) {
  // The new id is the node count before the node is appended, so ids index m_nodes; a name seen
  // again keeps the spelling it was first interned with.
  const auto [at, isNew] = m_ids.emplace(KeyOf(text), static_cast<Id>(m_nodes.size()));
  if (isNew) {
    m_nodes.emplace_back();
    m_nodes.back().spelling = std::string(text);
  }
  return at->second;
}

AliasGraph::Id AliasGraph::Find(std::string_view name) const {
  const auto at = m_ids.find(KeyOf(name));
  return at == m_ids.end() ? kNone : at->second;
}

void AliasGraph::AddAlias(std::string_view name, GraphPlace at,
                          const std::vector<GraphMember>& members, unsigned flags) {
  const Id id = Intern(name);
  // Only a name's first definition is kept, and any later one is ignored.
  if (m_nodes[id].alias) return;
  std::vector<Edge> edges;
  edges.reserve(members.size());
  // Members are interned before the node reference is taken, because Intern may append to m_nodes
  // and move its elements.
  for (const GraphMember& member : members)
    edges.push_back({Intern(member.text), member.at, member.escaped});
  Node& node = m_nodes[id];
  node.alias = true;
  // The alias's own spelling replaces any spelling it got earlier as a member.
  node.spelling = std::string(name);
  node.at = at;
  node.flags = flags;
  node.firstEdge = m_edges.size();
  node.edgeCount = static_cast<std::uint32_t>(edges.size());
  m_edges.insert(m_edges.end(), edges.begin(), edges.end());
  m_aliases.push_back(id);
}

bool AliasGraph::IsInclude(const Edge* edge, const Edge* end) const {
  // The edge's target folds to "include", and the next edge, before end, is a file.
  return Folded(Spelling(edge->to)) == "include" && edge + 1 != end &&
         KindOf(Spelling((edge + 1)->to)) == RecipientKind::kFile;
}

void AliasGraph::KeepLine(std::size_t n, std::string_view line) {
  // Lines are kept only in increasing order of number, so m_lines stays sorted for the binary
  // search in Line. A line that would pass kLineBudget is dropped, but a shorter later line may
  // still fit.
  if (!m_lines.empty() && m_lines.back().first >= n) return;
  line = line.substr(0, kLineBytes);
  if (m_lineBytes.size() + line.size() > kLineBudget) return;
  m_lines.push_back({n, {m_lineBytes.size(), line.size()}});
  m_lineBytes += line;
}

std::string_view AliasGraph::Line(std::size_t n) const {
  // A line that was not kept gives an empty view. The view points into m_lineBytes, which a later
  // KeepLine may move.
  const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), n,
                                   [](const auto& kept, std::size_t k) { return kept.first < k; });
  if (at == m_lines.end() || at->first != n) return {};
  return std::string_view(m_lineBytes).substr(at->second.first, at->second.second);
}
