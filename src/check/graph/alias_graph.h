// The forwarding of a file as the converted file holds it: every alias and
// the members it lists, names folded as mail systems fold them. Kept for
// the aliases within what the converter holds, so that it costs a bounded
// memory however long the file is: names are interned once and members are
// ids into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/findings/folded_name.h"

/// What a member of the converted file delivers to, as a mail system reads
/// it.
enum class RecipientKind {
  kAddress,  // a mailbox, local ('ann') or remote ('ann@example.org')
  kCommand,  // '|program', quoted or not
  kFile,     // '/path'
  kInclude,  // 'include' followed by '/path': what ':include:/path' converts as
};

/// The name of kind in reports: address, command, file or include.
std::string_view KindName(RecipientKind kind);

/// The kind of a member as converted.
RecipientKind KindOf(std::string_view member);

/// True when member names a local mailbox or alias: no '@', '|', '/' or '"'.
bool IsBareLocal(std::string_view member);

/// A place in the old file.
struct GraphPlace {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 0
};

/// One member of an alias as the converted file lists it.
struct GraphMember {
  std::string_view text;  // as converted
  GraphPlace at;          // where it is written
  bool escaped = false;   // written as '\name': sendmail would not expand it
};

class AliasGraph {
 public:
  using Id = std::uint32_t;
  static constexpr Id kNone = static_cast<Id>(-1);

  /// An edge of the graph: a member of an alias.
  struct Edge {
    Id to;
    GraphPlace at;
    bool escaped;
  };

  /// Takes the first definition of an alias named name at `at`; a name
  /// defined again (in any case) keeps its first members, as most mail
  /// systems do. flags are kept with it for the whole-file rules.
  void AddAlias(std::string_view name, GraphPlace at, const std::vector<GraphMember>& members,
                unsigned flags = 0);

  /// Keeps line n of the old file for quoting, as far as a budget allows.
  void KeepLine(std::size_t n, std::string_view line);

  /// Line n as kept; empty when it was not.
  std::string_view Line(std::size_t n) const;

  /// The node of name (folded when it is a bare local name), or kNone.
  Id Find(std::string_view name) const;

  std::size_t Size() const { return m_nodes.size(); }
  bool IsAlias(Id id) const { return m_nodes[id].alias; }
  std::string_view Spelling(Id id) const { return m_nodes[id].spelling; }
  GraphPlace Where(Id id) const { return m_nodes[id].at; }
  unsigned Flags(Id id) const { return m_nodes[id].flags; }

  /// The members of alias id, in the order written.
  std::pair<const Edge*, const Edge*> Members(Id id) const {
    const Node& node = m_nodes[id];
    return {m_edges.data() + node.firstEdge, m_edges.data() + node.firstEdge + node.edgeCount};
  }

  /// True when edge, a member of an alias whose members end at end, is
  /// 'include' followed by a file: what ':include:/path' converts as.
  bool IsInclude(const Edge* edge, const Edge* end) const;

  /// The aliases in the order of their definitions.
  const std::vector<Id>& Aliases() const { return m_aliases; }

  /// Lines kept at most, in bytes each and in all.
  static constexpr std::size_t kLineBytes = 256;
  static constexpr std::size_t kLineBudget = 1 << 20;

 private:
  struct Node {
    std::string spelling;  // as first written
    GraphPlace at;         // of its definition, if an alias
    std::size_t firstEdge = 0;
    std::uint32_t edgeCount = 0;
    bool alias = false;
    unsigned flags = 0;
  };

  Id Intern(std::string_view text);

  std::vector<Node> m_nodes;
  std::vector<Edge> m_edges;
  std::vector<Id> m_aliases;
  std::unordered_map<std::string, Id> m_ids;  // by key: folded bare names, else as written
  std::string m_lineBytes;
  std::vector<std::pair<std::size_t, std::pair<std::size_t, std::size_t>>>
      m_lines;  // (line, (start, size)), ascending
};
