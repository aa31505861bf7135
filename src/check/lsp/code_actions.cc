/*
 * Turns the fixes of a checked document's diagnostics into LSP code actions. There is one quick
 * fix for each fixed diagnostic on the requested lines, plus a fix-all action whose edits come
 * from FixAllEdits. Request positions are mapped to checker lines through the document's lines in
 * the client's encoding, and every edit's range is built by RangeOf in that same encoding.
 */
#include "check/lsp/code_actions.h"

#include <string>
#include <string_view>
#include <vector>

#include "check/fixes/fixed_text.h"
#include "check/lsp/diagnostics.h"
#include "check/reports/checked_file.h"

namespace lsp {

namespace {

using Json = nlohmann::json;

Json TextEdit(const Document& document, std::size_t line, const Fix& fix, Encoding encoding) {
  return {{"range", RangeOf(document, line, fix.column, fix.length, encoding)},
          {"newText", fix.text}};
}

Json WorkspaceEdit(const Document& document, Json edits) {
  // The result is a workspace edit whose changes are keyed by the document's URI.
  return {{"changes", {{document.uri, std::move(edits)}}}};
}

// True when only is absent or names kind or a kind kind falls under.
bool Wanted(const Json& only, std::string_view kind) {
  // An absent or non-array only wants every kind, while an empty array wants none; entries that
  // are not strings are ignored.
  if (!only.is_array()) return true;
  for (const Json& asked : only) {
    if (!asked.is_string()) continue;
    const std::string& prefix = asked.get_ref<const std::string&>();
    // Matches the kind itself or a dotted child of it: "source" in only wants "source.fixAll", but
    // "source.fix" does not.
    if (kind == prefix || (kind.substr(0, prefix.size()) == prefix && kind.size() > prefix.size() &&
                           kind[prefix.size()] == '.')) {
      return true;
    }
  }
  return false;
}

std::size_t LineAt(const Document& document, const Json& position, Encoding encoding) {
  const Position at{position.at("line").get<std::size_t>(),
                    position.at("character").get<std::size_t>()};
  // The position becomes a byte offset in the text, then the checker line that holds that offset.
  return document.lines.PlaceOf(document.lines.OffsetAt(document.text, at, encoding)).line;
}

}  // namespace

Json FixAllEdits(const Document& document, Encoding encoding) {
  Json edits = Json::array();
  const std::vector<Diagnostic>& found = document.check.diagnostics;
  for (std::size_t i = 0; i < found.size();) {
    const std::size_t line = found[i].line;
    std::vector<Fix> fixes;
    for (; i < found.size() && found[i].line == line; ++i) {
      if (found[i].fix && line != 0) fixes.push_back(*found[i].fix);
    }
    const std::size_t length = document.lines.CheckerLine(document.text, line).size();
    // ApplicableFixes picks, from one line's fixes and that line's length, the fixes that apply
    // together.
    for (const Fix& fix : ApplicableFixes(std::move(fixes), length)) {
      edits.push_back(TextEdit(document, line, fix, encoding));
    }
  }
  return edits;
}

Json CodeActions(const Document& document, const Json& params, Encoding encoding) {
  const Json& range = params.at("range");
  const std::size_t first = LineAt(document, range.at("start"), encoding);
  const std::size_t last = LineAt(document, range.at("end"), encoding);
  // context.only is read only when a context is given; otherwise only is null, which Wanted treats
  // as wanting every kind.
  const Json only = params.contains("context") ? params["context"].value("only", Json()) : Json();
  Json actions = Json::array();
  bool anyFix = false;
  for (const Diagnostic& d : document.check.diagnostics) {
    if (!d.fix || d.line == 0) continue;
    anyFix = true;
    // The range's lines count inclusively. anyFix is set before this test, so fix-all is offered
    // whenever the document has a fix anywhere, not only within the range.
    if (d.line < first || d.line > last || !Wanted(only, "quickfix")) continue;
    // A finding has one fix at most: the one offered is the one to take.
    actions.push_back(
        {{"title", "write '" + Utf8Text(d.fix->text) + "'"},
         {"kind", "quickfix"},
         {"diagnostics", Json::array({DiagnosticOf(document, d, encoding)})},
         {"isPreferred", true},
         {"edit",
          WorkspaceEdit(document, Json::array({TextEdit(document, d.line, *d.fix, encoding)}))}});
  }
  if (anyFix && Wanted(only, "source.fixAll")) {
    actions.push_back({{"title", "Apply every aliascheck fix"},
                       {"kind", "source.fixAll"},
                       {"edit", WorkspaceEdit(document, FixAllEdits(document, encoding))}});
  }
  return actions;
}

}  // namespace lsp
