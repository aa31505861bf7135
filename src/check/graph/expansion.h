// Where mail for a name ends up, following the aliases of one file as the
// converted file holds them: its final recipients, each with the chain of
// aliases that led to it. The file alone is read: a name that is no alias
// of it is a mailbox.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/graph/alias_graph.h"

struct Recipient {
  RecipientKind kind;
  std::string text;                // as converted (an include: its path)
  std::vector<std::string> chain;  // the aliases from the name to the one that lists it
};

struct Expansion {
  std::string name;  // as asked for
  bool alias = false;
  GraphPlace at;  // of its definition, when an alias
  std::vector<Recipient> recipients;
  /// Each loop met, as the aliases from the name round to the one met again.
  std::vector<std::vector<std::string>> loops;
};

/// Expands names over one graph; the loops are found once for all.
class Expander {
 public:
  explicit Expander(const AliasGraph& graph);

  /// Every final recipient of name once, by the shortest chain, in the
  /// order met; a loop stops the way and is noted once.
  Expansion Expand(std::string_view name) const;

 private:
  const AliasGraph& m_graph;
  std::vector<std::size_t> m_groups;
};

/// "root -> admins -> ann": the chain, then last.
std::string ChainText(const std::vector<std::string>& chain, std::string_view last);
