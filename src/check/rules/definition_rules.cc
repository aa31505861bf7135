/*
 * Words the error for a definition the converter refuses. DefinitionRule quotes its trimmed first
 * source line and notes when that line was cut or when the definition spans several lines. A
 * verdict of no colon then becomes one of three findings: an indented line after a definition that
 * converts, a line that looks like a virtual map, or a plain missing colon. Any other verdict
 * becomes an empty definition when there are no tokens, or a name with no member. Only the
 * indented-line case may offer a fix, and only when the caller's check says that the fix works.
 */
#include "check/rules/definition_rules.h"

#include <string>
#include <utility>
#include <vector>

#include "check/findings/quoted.h"
#include "check/reading/kept_lines.h"
#include "check/rules/fix_check.h"
#include "check/rules/message.h"
#include "oldformat/format_bytes.h"

namespace {

std::string_view TrimmedEnd(std::string_view text) {
  while (!text.empty() && oldformat::IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// An indented line that the line before did not lead on to (it ends in no
// comma or colon) most likely lists more members of the definition above.
Diagnostic IndentedLine(const FailedDefinition& definition, const std::string& headline,
                        const JoinFixCheck& fixWorks) {
  std::string endWithComma =
      "if it lists more members, end line " + std::to_string(definition.previousEnd) + " with ','";
  // The source begins with a blank (the caller checks that), so indent is the column of its first
  // non-blank byte.
  const std::size_t indent = definition.source.find_first_not_of(" \t");
  // The fix inserts ',' at the indent and replaces nothing: "  bob" becomes "  ,bob".
  Fix fix{indent, 0, ","};
  // An empty fixWorks means no fix may be offered: fixes are off, or the definition before does
  // not convert.
  const bool works = fixWorks && fixWorks(fix);
  if (works) {
    endWithComma += ", or begin this line with ',' (" +
                    Quoted(Applied(TrimmedEnd(definition.source), fix)) + ")";
  }
  Diagnostic d = Said(definition.firstLine, Finding::kIndentedLine, headline,
                      {"an indented line goes on with the definition above only after a line "
                       "that ends in ','",
                       std::move(endWithComma)});
  if (works) {
    d.column = indent;
    Offer(d, std::move(fix));
  }
  return d;
}

// A line of a virtual map ("@example.com user", "ann@example.com ann"): a
// key with '@' in it, blanks, and more after them.
bool LooksLikeVirtualMap(std::string_view source) {
  const std::size_t start = source.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  const std::size_t keyEnd = source.find_first_of(" \t", start);
  if (keyEnd == std::string_view::npos) return false;
  const std::string_view key = source.substr(start, keyEnd - start);
  const std::size_t value = source.find_first_not_of(" \t", keyEnd);
  return key.find('@') != std::string_view::npos && value != std::string_view::npos &&
         source[value] != '#';
}

}  // namespace

Diagnostic DefinitionRule(const FailedDefinition& definition, const JoinFixCheck& fixWorks) {
  std::string text = Quoted(TrimmedEnd(definition.source));
  if (definition.cut) text += " (cut here)";
  if (definition.lastLine != definition.firstLine)
    text += " (the definition runs to line " + std::to_string(definition.lastLine) + ")";
  const std::size_t line = definition.firstLine;
  if (definition.verdict == Definition::kNoColon) {
    const std::string headline = "definition without ':': " + text + " reads as " +
                                 Quoted(definition.text.substr(0, KeptLines::kLongest));
    const std::string_view source = definition.source;
    // Indentation counts only when previousEnd is set, that is, when the definition before
    // converts and the line may belong to it.
    if (!source.empty() && oldformat::IsBlank(source[0]) && definition.previousEnd != 0) {
      return IndentedLine(definition, headline, fixWorks);
    }
    if (LooksLikeVirtualMap(source)) {
      return Said(line, Finding::kMissingColon, headline,
                  {"a key with '@' and an address after it is a line of a virtual map: the file "
                   "looks like a virtual map, not an alias file"});
    }
    return Said(line, Finding::kMissingColon, headline, {"put ':' after the name"});
  }
  // With no tokens at all, there is neither a name nor a member to speak of.
  if (definition.tokens.empty()) {
    return Said(line, Finding::kEmptyDefinition, "definition without a name or member: " + text,
                {"remove it"});
  }
  return Said(line, Finding::kNoMember,
              "the name " + Named(definition.tokens[0]) + " has no member: " + text,
              {"add members after ':', or remove it"});
}
