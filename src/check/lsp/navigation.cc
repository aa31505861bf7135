#include "check/lsp/navigation.h"

#include <string>
#include <string_view>

#include "check/findings/explain.h"
#include "check/graph/expansion.h"
#include "check/lsp/diagnostics.h"
#include "check/reports/checked_file.h"

namespace lsp {

namespace {

using Json = nlohmann::json;

// SymbolKind of LSP: an alias is a name that stands for its members.
constexpr int kVariable = 13;
// A hover lists this many members at most: an alias may have thousands.
constexpr std::size_t kMembersShown = 50;

bool Separates(char c) { return c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\r'; }

// The name under the cursor: the run of bytes between separators, without
// the backslash that stops a member's expansion.
struct Word {
  std::size_t line;
  std::size_t column;  // bytes, from 0
  std::string_view text;
  std::size_t cursor;  // the byte under the cursor
};

Word WordAt(const Document& document, Position position, Encoding encoding) {
  const CheckerPlace place =
      document.lines.PlaceOf(document.lines.OffsetAt(document.text, position, encoding));
  const std::string_view line = document.lines.CheckerLine(document.text, place.line);
  std::size_t start = std::min(place.column, line.size());
  std::size_t end = start;
  while (start > 0 && !Separates(line[start - 1])) --start;
  while (end < line.size() && !Separates(line[end])) ++end;
  if (start < end && line[start] == '\\') ++start;
  return {place.line, start, line.substr(start, end - start), place.column};
}

// The alias that word names: the one defined on word's line when that is
// its name, else the first one of that name; null for none.
const CheckedAlias* AliasNamed(const Document& document, const Word& word) {
  if (word.text.empty()) return nullptr;
  const CheckedAlias* first = nullptr;
  for (const CheckedAlias& alias : document.check.aliases) {
    if (alias.name != word.text) continue;
    if (alias.line == word.line) return &alias;
    if (first == nullptr) first = &alias;
  }
  return first;
}

// The column of alias's name on its line, or 0 when the line spells it
// otherwise (blanks dropped from it, say).
std::size_t NameColumn(const Document& document, const CheckedAlias& alias) {
  const std::size_t at = document.lines.CheckerLine(document.text, alias.line).find(alias.name);
  return at == std::string_view::npos ? 0 : at;
}

std::string MembersText(const CheckedAlias& alias) {
  std::string text = Utf8Text(alias.name) + ":";
  for (std::size_t i = 0; i < alias.members.size() && i < kMembersShown; ++i) {
    text += (i == 0 ? " " : ", ") + Utf8Text(alias.members[i]);
  }
  if (alias.members.size() > kMembersShown) {
    text += ", ... (" + std::to_string(alias.members.size() - kMembersShown) + " more)";
  }
  return text;
}

// Where mail for alias ends up, as --expand shows it: each final recipient
// with its kind and chain, and each loop met.
std::string ExpansionText(const Document& document, const CheckedAlias& alias) {
  if (!document.check.graph) return {};
  const Expansion expansion = Expander(*document.check.graph).Expand(alias.name);
  std::string text;
  std::size_t shown = 0;
  for (const Recipient& recipient : expansion.recipients) {
    if (shown++ == kMembersShown) {
      text += "... (" + std::to_string(expansion.recipients.size() - kMembersShown) + " more)\n";
      break;
    }
    text += std::string(KindName(recipient.kind)) + ' ' + Utf8Text(recipient.text) + ": " +
            Utf8Text(ChainText(recipient.chain, recipient.text)) + '\n';
  }
  for (const std::vector<std::string>& loop : expansion.loops) {
    const std::vector<std::string> before(loop.begin(), loop.end() - 1);
    text += "loop: " + Utf8Text(ChainText(before, loop.back())) + '\n';
  }
  return text.empty() ? text : "Mail ends up at:\n```\n" + text + "```\n";
}

// The explanation of the finding under the cursor, as --explain gives it:
// no page on the web explains an ID for a diagnostic to link to.
Json ExplainedFinding(const Document& document, const Word& word, Encoding encoding) {
  for (const Diagnostic& d : document.check.diagnostics) {
    if (d.line != word.line || word.cursor < d.column || word.cursor >= EndByte(d)) continue;
    const std::string explanation = Explanation(d.finding);
    if (explanation.empty()) continue;
    return {{"contents", {{"kind", "plaintext"}, {"value", Utf8Text(explanation)}}},
            {"range", RangeOf(document, d.line, d.column, EndByte(d) - d.column, encoding)}};
  }
  return nullptr;
}

}  // namespace

Json Hover(const Document& document, Position position, Encoding encoding) {
  const Word word = WordAt(document, position, encoding);
  const CheckedAlias* alias = AliasNamed(document, word);
  if (alias == nullptr) return ExplainedFinding(document, word, encoding);
  const std::size_t count = alias->members.size();
  const std::string value = "```\n" + MembersText(*alias) + "\n```\n" + std::to_string(count) +
                            (count == 1 ? " member" : " members") + ", defined on line " +
                            std::to_string(alias->line) + "\n\n" + ExpansionText(document, *alias);
  return {{"contents", {{"kind", "markdown"}, {"value", value}}},
          {"range", RangeOf(document, word.line, word.column, word.text.size(), encoding)}};
}

Json Definition(const Document& document, Position position, Encoding encoding) {
  const CheckedAlias* alias = AliasNamed(document, WordAt(document, position, encoding));
  if (alias == nullptr) return nullptr;
  const std::size_t column = NameColumn(document, *alias);
  return {{"uri", document.uri},
          {"range", RangeOf(document, alias->line, column, alias->name.size(), encoding)}};
}

Json Symbols(const Document& document, Encoding encoding) {
  Json symbols = Json::array();
  for (const CheckedAlias& alias : document.check.aliases) {
    const std::size_t length = document.lines.CheckerLine(document.text, alias.line).size();
    const std::size_t count = alias.members.size();
    symbols.push_back({{"name", alias.name.empty() ? std::string("?") : Utf8Text(alias.name)},
                       {"detail", std::to_string(count) + (count == 1 ? " member" : " members")},
                       {"kind", kVariable},
                       {"range", RangeOf(document, alias.line, 0, length, encoding)},
                       {"selectionRange", RangeOf(document, alias.line, NameColumn(document, alias),
                                                  alias.name.size(), encoding)}});
  }
  return symbols;
}

}  // namespace lsp
