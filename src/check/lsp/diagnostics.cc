/*
 * Turns the checker's findings for one document into the parameters of LSP's publishDiagnostics.
 * Each finding's checker line and byte span become a client range through the document's
 * LineIndex. Its kind becomes a severity, its ID the code, and its related places
 * relatedInformation. PublishedDiagnostics builds the list from the document's last check, and
 * ClearedDiagnostics gives an empty list for a closed uri.
 */
#include "check/lsp/diagnostics.h"

#include "check/findings/finding_ids.h"
#include "check/reports/checked_file.h"

namespace lsp {

namespace {

using Json = nlohmann::json;

// DiagnosticSeverity of LSP.
constexpr int kError = 1;
constexpr int kWarning = 2;
constexpr int kInformation = 3;

// Notes, and any kind the switch does not list, fall through to Information.
int SeverityOf(Diagnostic::Kind kind) {
  switch (kind) {
    case Diagnostic::Kind::kError:
      return kError;
    case Diagnostic::Kind::kWarning:
      return kWarning;
    case Diagnostic::Kind::kNote:
      break;
  }
  return kInformation;
}

Json PositionJson(Position position) {
  return {{"line", position.line}, {"character", position.character}};
}

}  // namespace

// OffsetOf keeps both ends within the line, so a span past its end stops before the line feed. The
// end goes through PositionOf's end mode, so an end inside a multibyte character covers the whole
// character.
Json RangeOf(const Document& document, std::size_t line, std::size_t column, std::size_t length,
             Encoding encoding) {
  const std::size_t start = document.lines.OffsetOf(document.text, line, column);
  const std::size_t end = document.lines.OffsetOf(document.text, line, column + length);
  return {{"start", PositionJson(document.lines.PositionOf(document.text, start, encoding))},
          {"end", PositionJson(document.lines.PositionOf(document.text, end, encoding, true))}};
}

Json DiagnosticOf(const Document& document, const Diagnostic& d, Encoding encoding) {
  // A finding of the whole file (one that cannot be read) has no span.
  const std::size_t length = d.line == 0 ? 0 : EndByte(d) - d.column;
  Json diagnostic = {{"range", RangeOf(document, d.line, d.column, length, encoding)},
                     {"severity", SeverityOf(d.kind)},
                     {"source", "aliascheck"},
                     {"message", Utf8Text(MessageText(d))}};
  // No page on the web explains an ID, so there is no codeDescription: the
  // manual page and --explain do.
  if (const std::string_view id = IdOf(d.finding); !id.empty()) diagnostic["code"] = id;
  // Each related place is an empty range at its column, always in the same document.
  if (!d.related.empty()) {
    Json related = Json::array();
    for (const RelatedPlace& place : d.related) {
      related.push_back({{"location",
                          {{"uri", document.uri},
                           {"range", RangeOf(document, place.line, place.column, 0, encoding)}}},
                         {"message", Utf8Text(place.text)}});
    }
    diagnostic["relatedInformation"] = std::move(related);
  }
  return diagnostic;
}

Json PublishedDiagnostics(const Document& document, Encoding encoding) {
  Json diagnostics = Json::array();
  for (const Diagnostic& d : document.check.diagnostics) {
    diagnostics.push_back(DiagnosticOf(document, d, encoding));
  }
  // The version ties the diagnostics to the text they were found in.
  return {{"uri", document.uri}, {"version", document.version}, {"diagnostics", diagnostics}};
}

Json ClearedDiagnostics(const std::string& uri) {
  // No version is sent, since the document is no longer open.
  return {{"uri", uri}, {"diagnostics", Json::array()}};
}

}  // namespace lsp
