#include <string>
#include <string_view>

#include "check/findings/quoted.h"
#include "check/graph/expansion.h"
#include "check/rules/message.h"
#include "check/rules/whole_file.h"

namespace {

constexpr std::string_view kStandard = "standard";

// Compares the folded name, so any spelling that folds alike gets the same purpose. Any other name
// falls back to the option that asked for it.
std::string PurposeOf(std::string_view name) {
  const std::string folded = Folded(name);
  if (folded == "postmaster")
    return "RFC 5321 requires every mail domain to take mail for 'postmaster'";
  if (folded == "abuse") return "RFC 2142 names 'abuse' as the address for reports of abuse";
  if (folded == "root")
    return "security guides ask that root's mail, where the system reports its troubles, reach "
           "a person";
  return "--require asks for it";
}

// True when root's mail reaches something other than root's own mailbox.
bool ReachesSomeoneElse(const AliasGraph& graph, std::string_view root) {
  // A recipient counts when it is not a plain address, or when it is an address other than root
  // itself. So root listing only itself gives false, and so does an expansion with no recipients.
  const Expansion expansion = Expander(graph).Expand(root);
  for (const Recipient& recipient : expansion.recipients) {
    if (recipient.kind != RecipientKind::kAddress || Folded(recipient.text) != Folded(root))
      return true;
  }
  return false;
}

Diagnostic Missing(const AliasGraph& graph, std::string headline, std::string_view name,
                   std::string todo) {
  Diagnostic d =
      Said(1, Finding::kMissingAlias, std::move(headline), {PurposeOf(name), std::move(todo)});
  d.source = std::string(graph.Line(1));
  return d;
}

}  // namespace

std::vector<Diagnostic> MissingAliasFindings(const AliasGraph& graph,
                                             const std::vector<std::string>& required) {
  std::vector<std::string> names;
  for (const std::string& name : required) {
    if (name == kStandard) {
      names.insert(names.end(), {"postmaster", "abuse", "root"});
    } else {
      names.push_back(name);
    }
  }
  std::vector<Diagnostic> findings;
  std::vector<std::string> asked;
  for (const std::string& name : names) {
    const std::string folded = Folded(name);
    bool again = false;
    for (const std::string& one : asked) again = again || one == folded;
    if (again) continue;
    asked.push_back(folded);
    const AliasGraph::Id id = graph.Find(name);
    // A name the graph knows, but not as an alias, is reported as undefined too.
    if (id == AliasGraph::kNone || !graph.IsAlias(id)) {
      findings.push_back(Missing(graph, Named(name) + " is not defined: it was required", name,
                                 "define it with the mailbox of a person who reads it"));
    } else if (folded == "root" && !ReachesSomeoneElse(graph, name)) {
      findings.push_back(Missing(
          graph, Named(name) + " reaches no one but 'root': its mail stays unread", name,
          "let " + Quoted(graph.Spelling(id)) + " list the mailbox or address of a person"));
    }
  }
  return findings;
}
