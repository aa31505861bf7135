/*
 * Streams the JSON report. BeginFile opens the document on the first file, then each file's
 * object. Add writes each finding as it comes. EndFile closes the findings array and adds the
 * summary, and EndRun closes the document. The frame is written by hand with dump(2)'s
 * indentation, so only one finding at a time is built as a json value. Columns are given both as
 * bytes from 1 and as UTF-16 units.
 */
#include "check/reports/json_sink.h"

#include "check/findings/finding_ids.h"
#include "check/reports/checked_file.h"
#include "check/reports/columns.h"
#include "check/reports/json_pieces.h"

namespace {

// The document's frame, indented as nlohmann-json's dump(2) indents.
constexpr std::string_view kFindingIndent = "        ";

json JsonFinding(const Diagnostic& d, const LeadByteSet& leads) {
  json finding;
  // A finding of the whole file has no line.
  const bool placed = d.line != 0;
  finding["line"] = placed ? json(d.line) : json();
  // Diagnostics count byte columns from 0 and the report counts from 1, so column 4 becomes 5.
  finding["column"] = placed ? json(d.column + 1) : json();
  finding["endLine"] = placed ? json(d.line) : json();
  finding["endColumn"] = placed ? json(EndColumn(d)) : json();
  // UTF-16 columns are counted on d.source, the finding's own line, under leads.
  finding["utf16Column"] = placed ? json(Utf16Column(d.source, d.column, leads)) : json();
  finding["endUtf16Column"] =
      placed ? json(Utf16Column(d.source, EndByte(d), leads, true)) : json();
  finding["severity"] = Severity(d.kind);
  const std::string_view id = IdOf(d.finding);
  finding["id"] = id.empty() ? json() : json(std::string(id));
  finding["message"] = Utf8Text(MessageText(d));
  json notes = json::array();
  for (const RelatedPlace& place : d.related) {
    json note = {{"line", place.line}, {"column", place.column + 1}};
    // Only a place on the finding's own line, or at its start, has a line
    // known here to count in.
    if (place.line == d.line) {
      note["utf16Column"] = Utf16Column(d.source, place.column, leads);
    } else if (place.column == 0) {
      note["utf16Column"] = 1;
    }
    note["message"] = Utf8Text(place.text);
    notes.push_back(std::move(note));
  }
  finding["notes"] = std::move(notes);
  if (d.fix) {
    // A fix of length 3 at byte 4 gives column 5 and endColumn 8, both counted from 1.
    const std::size_t end = d.fix->column + d.fix->length;
    finding["fix"] = {
        {"replacements", json::array({{{"line", d.line},
                                       {"column", d.fix->column + 1},
                                       {"endColumn", end + 1},
                                       {"utf16Column", Utf16Column(d.source, d.fix->column, leads)},
                                       {"endUtf16Column", Utf16Column(d.source, end, leads, true)},
                                       {"text", Utf8Text(d.fix->text)}}})}};
  }
  return finding;
}

}  // namespace

void JsonSink::BeginFile(const std::string& name, const std::string&) {
  // Each file after the first is preceded by a comma.
  m_out(m_files == 0 ? "{\n  \"files\": [\n" : ",\n");
  ++m_files;
  m_findings = 0;
  // The name is dumped as a JSON string so quotes, backslashes and control bytes are escaped.
  m_out("    {\n      \"path\": " + json(Utf8Text(name)).dump() + ",\n      \"findings\": [");
}

void JsonSink::Add(const Diagnostic& d) {
  m_out(m_findings == 0 ? "\n" : ",\n");
  ++m_findings;
  m_out(std::string(kFindingIndent) + Indented(JsonFinding(d, m_leads), kFindingIndent));
}

void JsonSink::EndFile(const FileCheck& check, bool) {
  // What the check found is known only at its end: these follow the findings.
  const json summary = {{"converts", check.errors == 0},
                        {"aliases", check.aliasCount},
                        {"members", check.memberCount},
                        {"bytes", check.textBytes}};
  // A file with no findings closes its array as "[]" on the same line; otherwise the bracket goes
  // on its own line at the file's indent.
  std::string out = m_findings == 0 ? "]" : "\n      ]";
  // ordered_json keeps the summary keys in the order they were written.
  for (const auto& [key, value] : summary.items()) {
    out += ",\n      " + json(key).dump() + ": " + value.dump();
  }
  m_out(out + "\n    }");
}

// With no files, BeginFile never opened the document, so an empty one is written whole.
void JsonSink::EndRun() { m_out(m_files == 0 ? "{\n  \"files\": []\n}\n" : "\n  ]\n}\n"); }
