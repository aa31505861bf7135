/*
 * Writes one Graphviz digraph for the whole run. BeginFile opens the digraph on the first file.
 * EndFile writes a cluster per file, with a node for each graph entry and an edge for each member.
 * EndRun closes the digraph, or writes an empty one when no file came. Node names carry the file's
 * number, so equal ids in two files stay distinct.
 */
#include "check/reports/dot_sink.h"

#include <vector>

#include "check/graph/alias_loops.h"
#include "check/reports/checked_file.h"

namespace {

// A DOT string: in double quotes, with '"' and '\' escaped.
std::string DotString(std::string_view text) {
  std::string quoted = "\"";
  // Bytes that are not valid UTF-8 first become \x escapes; the backslashes these add are then
  // escaped too, so DOT shows them as written.
  for (const char c : Utf8Text(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

const char* ShapeOf(const AliasGraph& graph, AliasGraph::Id id) {
  // Aliases are boxes whatever their spelling; other entries take their shape from their recipient
  // kind, and includes and addresses fall through to ellipse.
  if (graph.IsAlias(id)) return "box";
  switch (KindOf(graph.Spelling(id))) {
    case RecipientKind::kCommand:
      return "cds";
    case RecipientKind::kFile:
      return "note";
    case RecipientKind::kInclude:
    case RecipientKind::kAddress:
      break;
  }
  return "ellipse";
}

}  // namespace

void DotSink::BeginFile(const std::string& name, const std::string&) {
  if (m_files == 0) {
    m_out(
        "digraph aliases {\n"
        "  rankdir=LR;\n"
        "  graph [fontname=\"Helvetica\"];\n"
        "  node [fontname=\"Helvetica\"];\n");
  }
  ++m_files;
  m_file = name;
}

void DotSink::EndFile(const FileCheck& check, bool) {
  // The second file's prefix is "f2n", so node 5 in it is named f2n5.
  const std::string prefix = 'f' + std::to_string(m_files) + 'n';
  std::string out = "  subgraph \"cluster_" + std::to_string(m_files) +
                    "\" {\n    label=" + DotString(m_file) + ";\n";
  if (check.graph) {
    const AliasGraph& graph = *check.graph;
    // LoopGroups gives each id a group number; counting the ids in each group tells a loop, which
    // has two or more entries, from a lone entry.
    const std::vector<std::size_t> groups = LoopGroups(graph);
    std::vector<std::size_t> sizes(graph.Size(), 0);
    for (const std::size_t group : groups) ++sizes[group];
    for (AliasGraph::Id id = 0; id < graph.Size(); ++id) {
      out += "    " + prefix + std::to_string(id) + " [label=" + DotString(graph.Spelling(id)) +
             ", shape=" + ShapeOf(graph, id) + "];\n";
    }
    std::size_t loopEdges = 0;
    for (const AliasGraph::Id from : graph.Aliases()) {
      const auto [first, end] = graph.Members(from);
      for (const AliasGraph::Edge* edge = first; edge != end; ++edge) {
        out += "    " + prefix + std::to_string(from) + " -> " + prefix + std::to_string(edge->to);
        // An edge is red when both its ends share a group of more than one entry; loopEdges
        // numbers such edges across the whole file, so f1_loop3_2 is the file's second loop edge
        // and lies in group 3.
        if (groups[from] == groups[edge->to] && sizes[groups[from]] > 1) {
          out += " [id=\"f" + std::to_string(m_files) + "_loop" + std::to_string(groups[from]) +
                 '_' + std::to_string(++loopEdges) + "\", color=red, penwidth=2]";
        }
        out += ";\n";
      }
    }
  }
  m_out(out + "  }\n");
}

// With no files, BeginFile never opened the digraph, so an empty one is written whole.
void DotSink::EndRun() { m_out(m_files == 0 ? "digraph aliases {\n}\n" : "}\n"); }
