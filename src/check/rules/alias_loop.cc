/*
 * Turns each loop that AliasLoops finds in the alias graph into one finding on the loop's first
 * alias, unless that alias carries kLoopOff. Each step of the loop becomes a related place at the
 * edge that lists the next alias. A step written after a backslash adds advice of its own.
 */
#include <string>

#include "check/findings/quoted.h"
#include "check/graph/alias_loops.h"
#include "check/rules/message.h"
#include "check/rules/whole_file.h"

namespace {

using Id = AliasGraph::Id;

const AliasGraph::Edge& EdgeTo(const AliasGraph& graph, Id from, Id to) {
  // Scans from's members for the edge to to; the bound stops the scan on the last edge, so from
  // needs at least one member, as every step of a loop has.
  const auto [first, end] = graph.Members(from);
  const AliasGraph::Edge* edge = first;
  while (edge + 1 != end && edge->to != to) ++edge;
  return *edge;
}

}  // namespace

std::vector<Diagnostic> AliasLoopFindings(const AliasGraph& graph) {
  std::vector<Diagnostic> findings;
  for (const AliasLoop& loop : AliasLoops(graph)) {
    const Id first = loop.steps.front();
    if ((graph.Flags(first) & kLoopOff) != 0) continue;
    const GraphPlace at = graph.Where(first);
    std::vector<std::string> advice{
        "a mail system bounces every message to them ('alias database loop', 'mail forwarding "
        "loop')"};
    std::vector<RelatedPlace> related;
    for (std::size_t i = 0; i < loop.steps.size(); ++i) {
      const Id from = loop.steps[i];
      // The modulo closes the loop: with steps a, b, c, step 2 links c back to a.
      const Id to = loop.steps[(i + 1) % loop.steps.size()];
      const AliasGraph::Edge& edge = EdgeTo(graph, from, to);
      std::string text = Quoted(graph.Spelling(from)) + " (line " +
                         std::to_string(graph.Where(from).line) + ") lists " +
                         Quoted(graph.Spelling(to));
      if (edge.escaped) {
        text += ", written after a backslash";
        advice.push_back("on line " + std::to_string(edge.at.line) +
                         " sendmail takes the backslash before " + Quoted(graph.Spelling(to)) +
                         " to mean the mailbox, not the alias, so the old file has no loop "
                         "there; the new file keeps no backslash");
      }
      related.push_back({edge.at.line, edge.at.column, std::move(text)});
    }
    // A groupSize larger than the step count means more aliases forward into each other than this
    // one loop shows.
    if (loop.groupSize > loop.steps.size()) {
      advice.push_back(std::to_string(loop.groupSize) +
                       " aliases in all forward into each other with these: break every loop");
    }
    advice.emplace_back("let one of them list a mailbox or a full address instead of an alias");
    Diagnostic d = Said(at.line, Finding::kAliasLoop,
                        Named(graph.Spelling(first)) + " forwards into a loop of " +
                            std::to_string(loop.steps.size()) +
                            " aliases: no message to them reaches a mailbox",
                        std::move(advice));
    d.column = at.column;
    d.length = graph.Spelling(first).size();
    d.related = std::move(related);
    // The caret goes under the first alias's spelling, on that alias's own source line.
    d.source = std::string(graph.Line(at.line));
    findings.push_back(std::move(d));
  }
  return findings;
}
