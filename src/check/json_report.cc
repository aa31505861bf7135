#include "check/json_report.h"

#include <nlohmann/json.hpp>

#include "check/finding_ids.h"
#include "check/quoted.h"

namespace {

using json = nlohmann::ordered_json;

const char* Severity(Diagnostic::Kind kind) {
  switch (kind) {
    case Diagnostic::Kind::kError:
      return "error";
    case Diagnostic::Kind::kWarning:
      return "warning";
    case Diagnostic::Kind::kNote:
      break;
  }
  // kNote, and any value outside the three enumerators, gives "note".
  return "note";
}

json JsonFinding(const Diagnostic& d) {
  json finding;
  // A finding of the whole file has no line.
  finding["line"] = d.line == 0 ? json() : json(d.line);
  // Columns are written from 1, so column 0 becomes 1.
  finding["column"] = d.line == 0 ? json() : json(d.column + 1);
  finding["endLine"] = d.line == 0 ? json() : json(d.line);
  finding["endColumn"] = d.line == 0 ? json() : json(EndColumn(d));
  finding["severity"] = Severity(d.kind);
  const std::string_view id = IdOf(d.finding);
  // A finding without an ID gets null rather than an empty string.
  finding["id"] = id.empty() ? json() : json(std::string(id));
  finding["message"] = Utf8Text(d.text);
  json notes = json::array();
  for (const RelatedPlace& place : d.related) {
    notes.push_back(
        {{"line", place.line}, {"column", place.column + 1}, {"message", Utf8Text(place.text)}});
  }
  finding["notes"] = std::move(notes);
  if (d.fix) {
    // The fix is one replacement on the finding's own line, with an exclusive end. Column 4 and
    // length 3 give column 5 and endColumn 8.
    finding["fix"] = {
        {"replacements", json::array({{{"line", d.line},
                                       {"column", d.fix->column + 1},
                                       {"endColumn", d.fix->column + d.fix->length + 1},
                                       {"text", Utf8Text(d.fix->text)}}})}};
  }
  return finding;
}

// A path as a relative or absolute URI reference: bytes other than those
// that may stand in a path as they are percent-encoded.
std::string Uri(const std::string& path) {
  std::string uri;
  for (const char c : path) {
    // Letters, digits, '-', '.', '_', '~' and '/' stay as they are. Every other byte, read
    // unsigned so that bytes above 127 are included, becomes '%' followed by its HexDigits.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
        std::string_view("-._~/").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%' + HexDigits(b);
    }
  }
  return uri;
}

json Region(std::size_t line, std::size_t column, std::size_t endColumn) {
  return {
      {"startLine", line}, {"startColumn", column}, {"endLine", line}, {"endColumn", endColumn}};
}

json Location(const std::string& uri, const Diagnostic& d) {
  json physical = {{"artifactLocation", {{"uri", uri}}}};
  // A whole-file diagnostic gets an artifact location without a region.
  if (d.line != 0) physical["region"] = Region(d.line, d.column + 1, EndColumn(d));
  return {{"physicalLocation", std::move(physical)}};
}

}  // namespace

std::string JsonReport(const std::vector<CheckedFile>& files) {
  json list = json::array();
  for (const CheckedFile& file : files) {
    json findings = json::array();
    for (const Diagnostic& d : file.check.diagnostics) findings.push_back(JsonFinding(d));
    // converts is true exactly when the check counted no errors.
    list.push_back({{"path", Utf8Text(file.path)},
                    {"converts", file.check.errors == 0},
                    {"aliases", file.check.aliasCount},
                    {"members", file.check.memberCount},
                    {"bytes", file.check.textBytes},
                    {"findings", std::move(findings)}});
  }
  // The output is indented by two and ends with a line feed.
  return json({{"files", std::move(list)}}).dump(2) + '\n';
}

std::string SarifReport(const std::vector<CheckedFile>& files, const std::string& version) {
  json rules = json::array();
  // There is one rule per known finding, in FindingIds order, and ruleIndex below refers to that
  // order.
  for (const FindingId& known : FindingIds()) {
    rules.push_back(
        {{"id", std::string(known.id)},
         {"shortDescription", {{"text", std::string(known.help)}}},
         {"help",
          {{"text",
            std::string(known.help) + " See aliascheck(1), " + std::string(known.id) + "."}}},
         {"defaultConfiguration", {{"level", IsErrorKind(known.finding) ? "error" : "warning"}}}});
  }
  json results = json::array();
  json notifications = json::array();
  for (const CheckedFile& file : files) {
    const std::string uri = Uri(file.path);
    for (const Diagnostic& d : file.check.diagnostics) {
      const std::string_view id = IdOf(d.finding);
      // A diagnostic without an ID is no rule result, so it becomes a note-level tool
      // notification.
      if (id.empty()) {
        notifications.push_back({{"level", "note"},
                                 {"message", {{"text", Utf8Text(d.text)}}},
                                 {"locations", json::array({Location(uri, d)})}});
        continue;
      }
      // ruleIndex is the position of the finding in FindingIds; the search expects every finding
      // that has an ID to be listed there.
      std::size_t index = 0;
      while (FindingIds()[index].finding != d.finding) ++index;
      json result = {{"ruleId", std::string(id)},
                     {"ruleIndex", index},
                     {"level", Severity(d.kind)},
                     {"message", {{"text", Utf8Text(d.text)}}},
                     {"locations", json::array({Location(uri, d)})}};
      if (!d.related.empty()) {
        json related = json::array();
        for (std::size_t n = 0; n < d.related.size(); ++n) {
          const RelatedPlace& place = d.related[n];
          // Related places are numbered from 1 and carry only a start, with no end.
          related.push_back(
              {{"id", n + 1},
               {"message", {{"text", Utf8Text(place.text)}}},
               {"physicalLocation",
                {{"artifactLocation", {{"uri", uri}}},
                 {"region", {{"startLine", place.line}, {"startColumn", place.column + 1}}}}}});
        }
        result["relatedLocations"] = std::move(related);
      }
      if (d.fix) {
        // The fix deletes the same exclusive column range the JSON report gives and inserts the
        // fix text; its description quotes the whole text.
        json replacement = {
            {"deletedRegion", Region(d.line, d.fix->column + 1, d.fix->column + d.fix->length + 1)},
            {"insertedContent", {{"text", Utf8Text(d.fix->text)}}}};
        result["fixes"] = json::array(
            {{{"description", {{"text", "write " + Utf8Text(QuotedWhole(d.fix->text))}}},
              {"artifactChanges", json::array({{{"artifactLocation", {{"uri", uri}}},
                                                {"replacements", json::array({replacement})}}})}}});
      }
      results.push_back(std::move(result));
    }
  }
  // A single run, always marked as executed successfully, that carries the notifications gathered
  // above.
  json run = {
      {"tool",
       {{"driver", {{"name", "aliascheck"}, {"version", version}, {"rules", std::move(rules)}}}}},
      {"invocations", json::array({{{"executionSuccessful", true},
                                    {"toolExecutionNotifications", std::move(notifications)}}})},
      {"results", std::move(results)}};
  return json({{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
               {"version", "2.1.0"},
               {"runs", json::array({std::move(run)})}})
             .dump(2) +
         '\n';
}
