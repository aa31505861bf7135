/*
 * Warns on each bare local member that the graph does not define as an alias and whose folded
 * spelling is not among accounts. Aliases flagged with kUnknownRecipientOff are skipped whole, and
 * include members are left to their own finding.
 */
#include <string>

#include "check/findings/quoted.h"
#include "check/rules/message.h"
#include "check/rules/whole_file.h"

std::vector<Diagnostic> UnknownRecipientFindings(const AliasGraph& graph,
                                                 const std::set<std::string>& accounts) {
  std::vector<Diagnostic> findings;
  for (const AliasGraph::Id alias : graph.Aliases()) {
    if ((graph.Flags(alias) & kUnknownRecipientOff) != 0) continue;
    const auto [first, end] = graph.Members(alias);
    for (const AliasGraph::Edge* edge = first; edge != end; ++edge) {
      const std::string_view member = graph.Spelling(edge->to);
      if (graph.IsAlias(edge->to) || !IsBareLocal(member)) continue;
      // ':include:/path' converts as 'include' and the path: told of as an include.
      if (graph.IsInclude(edge, end)) continue;
      if (accounts.count(Folded(member)) > 0) continue;
      Diagnostic d = Said(edge->at.line, Finding::kUnknownRecipient,
                          Named(member) + " is no alias and no account: mail to it bounces",
                          {"correct the name, or remove the member"});
      d.column = edge->at.column;
      // The caret spans the member's spelling from its recorded column, and the source holds that
      // line's text.
      d.length = member.size();
      d.source = std::string(graph.Line(edge->at.line));
      findings.push_back(std::move(d));
    }
  }
  return findings;
}
