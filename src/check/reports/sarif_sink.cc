/*
 * Writes the findings as one SARIF 2.1.0 log, streamed through m_out piece by piece rather than
 * built whole. Begin writes the frame up to the open results array, with a rule object for each
 * entry of FindingIds, and does so once however often it is called. BeginFile sets the URI that
 * each later result points to, so it must come before that file's Add calls. Add writes each
 * finding that has an ID as a result at once, and keeps those without one as notifications, which
 * EndRun writes into the invocation before closing every open bracket.
 */
#include "check/reports/sarif_sink.h"

#include <cstdint>

#include "check/findings/quoted.h"
#include "check/reports/checked_file.h"
#include "check/reports/columns.h"
#include "check/reports/json_pieces.h"

namespace {

// These indents match the depth of the hand-written frame around each piece, so the serialised
// objects passed through Indented line up with it.
constexpr std::string_view kResultIndent = "        ";
constexpr std::string_view kRunIndent = "      ";
constexpr std::string_view kNotificationIndent = "            ";
constexpr const char* kFingerprintKey = "aliascheck/v1";

// A path as a relative or absolute URI reference: bytes other than those
// that may stand in a path as they are percent-encoded.
std::string Uri(const std::string& path) {
  // Only ASCII letters, digits and -._~/ pass unchanged; every other byte, including a space and
  // each byte of a multibyte UTF-8 character, becomes '%' followed by HexDigits of that byte.
  std::string uri;
  for (const char c : path) {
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

// Text for a message that holds embedded links: a square bracket, and a
// backslash before one, is escaped.
std::string LinkSafe(std::string_view text) {
  // The check looks one byte ahead so that a backslash gets its own escape only before a bracket:
  // `a\[b` becomes `a\\\[b`, while `a\b` stays as it is.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool bracketNext = i + 1 < text.size() && (text[i + 1] == '[' || text[i + 1] == ']');
    if (c == '[' || c == ']' || (c == '\\' && bracketNext)) out += '\\';
    out += c;
  }
  return out;
}

// Text for Markdown: the punctuation that would mark it up is escaped.
std::string Markdown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\`*_[]<>#|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// FNV-1a over the bytes, each taken as unsigned: XOR it in, then multiply, wrapping modulo 2^64;
// passing an earlier result as hash continues the same hash over more bytes.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The rule for one known ID. Its help text becomes shortDescription, and its explanation becomes
// both fullDescription and help, as plain text and as escaped Markdown. Its default level is error
// only where SeverityOf gives kError.
json Rule(const FindingId& known) {
  const std::string id(known.id);
  const std::string explanation = RuleExplanation(known);
  return {
      {"id", id},
      {"shortDescription", {{"text", std::string(known.help)}}},
      {"fullDescription", {{"text", explanation}}},
      {"help",
       {{"text", explanation + " See aliascheck(1), " + id + "."},
        {"markdown", Markdown(explanation) + "\n\nSee `man aliascheck`, **" + id + "**."}}},
      {"defaultConfiguration",
       {{"level", SeverityOf(known.finding) == Diagnostic::Kind::kError ? "error" : "warning"}}}};
}

}  // namespace

std::string RuleExplanation(const FindingId& known) { return std::string(known.explanation); }

std::string Fingerprint(const Diagnostic& d) {
  std::uint64_t hash = Fnv1a(IdOf(d.finding));
  // Separators keep ("ab", "c") and ("a", "bc") apart.
  hash = Fnv1a(std::string_view("\0", 1), hash);
  if (d.line == 0) {
    hash = Fnv1a(MessageText(d), hash);
  } else {
    hash = Fnv1a(d.source, hash);
    hash = Fnv1a(std::string_view("\0", 1), hash);
    // The span's start and end bytes, joined by a colon, keep apart two findings on identical line
    // text.
    hash = Fnv1a(std::to_string(d.column) + ':' + std::to_string(EndByte(d)), hash);
  }
  std::string digits;
  // Sixteen nibbles are written from the most significant down, zero-padded: a hash of 0x1f gives
  // 000000000000001f.
  for (int shift = 60; shift >= 0; shift -= 4) digits += "0123456789abcdef"[(hash >> shift) & 15];
  return digits;
}

void SarifSink::Begin() {
  // BeginFile and EndRun both call this, so the frame is written once, before the first file, and
  // a run with no files still ends as a complete document.
  if (m_begun) return;
  m_begun = true;
  json rules = json::array();
  for (const FindingId& known : FindingIds()) rules.push_back(Rule(known));
  const json tool = {
      {"driver", {{"name", "aliascheck"}, {"version", m_version}, {"rules", std::move(rules)}}}};
  // The results array is left open here; Add fills it and EndRun closes it.
  m_out(
      "{\n"
      "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"version\": \"2.1.0\",\n"
      "  \"runs\": [\n"
      "    {\n"
      "      \"tool\": " +
      Indented(tool, kRunIndent) +
      ",\n"
      "      \"columnKind\": \"utf16CodeUnits\",\n"
      "      \"results\": [");
}

void SarifSink::BeginFile(const std::string& name, const std::string&) {
  Begin();
  // Every later result, related place and fix of this file uses this URI.
  m_uri = Uri(name);
}

void SarifSink::Add(const Diagnostic& d) {
  // Columns are 1-based: without a source line, the byte offset plus one; otherwise the UTF-16
  // column of that byte under m_leads, with end set for a region's end.
  const auto column = [&](std::size_t byte, bool end = false) {
    return d.source.empty() ? byte + 1 : Utf16Column(d.source, byte, m_leads, end);
  };
  const auto region = [&](std::size_t from, std::size_t to) {
    return json{{"startLine", d.line},
                {"startColumn", column(from)},
                {"endLine", d.line},
                {"endColumn", column(to, true)}};
  };
  json physical = {{"artifactLocation", {{"uri", m_uri}}}};
  if (d.line != 0) physical["region"] = region(d.column, EndByte(d));
  const json location = {{"physicalLocation", std::move(physical)}};
  const std::string_view id = IdOf(d.finding);
  // A finding with no ID has no rule to point to, so it becomes a note among the invocation's
  // notifications, written only at EndRun.
  if (id.empty()) {
    m_notifications.push_back(Indented({{"level", "note"},
                                        {"message", {{"text", Utf8Text(MessageText(d))}}},
                                        {"locations", json::array({location})}},
                                       kNotificationIndent));
    return;
  }
  // ruleIndex is the finding's position in FindingIds, the same order in which Begin pushed the
  // rules, so it names the same rule as ruleId.
  std::size_t index = 0;
  while (FindingIds()[index].finding != d.finding) ++index;
  // Each related place is linked from the message, by its id.
  std::string message = Utf8Text(MessageText(d));
  // With related places, the message gets embedded links [text](n), where n is the
  // relatedLocations id; brackets in the texts are escaped so that they do not read as links. Two
  // places give "msg ([a](1), [b](2))".
  if (!d.related.empty()) {
    message = LinkSafe(message) + " (";
    for (std::size_t n = 0; n < d.related.size(); ++n) {
      if (n > 0) message += ", ";
      message += '[' + LinkSafe(Utf8Text(d.related[n].text)) + "](" + std::to_string(n + 1) + ')';
    }
    message += ')';
  }
  json result = {{"ruleId", std::string(id)},
                 {"ruleIndex", index},
                 {"level", Severity(d.kind)},
                 {"message", {{"text", message}}},
                 {"locations", json::array({location})},
                 {"partialFingerprints", {{kFingerprintKey, Fingerprint(d)}}}};
  if (!d.related.empty()) {
    json related = json::array();
    for (std::size_t n = 0; n < d.related.size(); ++n) {
      const RelatedPlace& place = d.related[n];
      // A column is counted from d.source only when the place is on d's own line. A place on
      // another line with column 0 gets column 1, and any other place keeps only its line.
      json where = {{"startLine", place.line}};
      // A column only where the line it is counted on is known.
      if (place.line == d.line) {
        where["startColumn"] = column(place.column);
      } else if (place.column == 0) {
        where["startColumn"] = 1;
      }
      related.push_back({{"id", n + 1},
                         {"message", {{"text", Utf8Text(place.text)}}},
                         {"physicalLocation",
                          {{"artifactLocation", {{"uri", m_uri}}}, {"region", std::move(where)}}}});
    }
    result["relatedLocations"] = std::move(related);
  }
  // The fix replaces the bytes from its column to column + length on the finding's own line, so
  // its region reuses d.line.
  if (d.fix) {
    const json replacement = {
        {"deletedRegion", region(d.fix->column, d.fix->column + d.fix->length)},
        {"insertedContent", {{"text", Utf8Text(d.fix->text)}}}};
    result["fixes"] = json::array(
        {{{"description", {{"text", "write " + Utf8Text(QuotedWhole(d.fix->text))}}},
          {"artifactChanges", json::array({{{"artifactLocation", {{"uri", m_uri}}},
                                            {"replacements", json::array({replacement})}}})}}});
  }
  // A comma opens each result after the first, so none trails the last; m_results also tells
  // EndRun whether the array is empty.
  m_out(m_results == 0 ? "\n" : ",\n");
  ++m_results;
  m_out(std::string(kResultIndent) + Indented(result, kResultIndent));
}

void SarifSink::EndFile(const FileCheck&, bool) {}

void SarifSink::EndRun() {
  Begin();
  // An empty array closes on the same line as its bracket, giving "results": [], and the
  // notifications below are closed the same way.
  std::string out = m_results == 0 ? "],\n" : "\n      ],\n";
  out +=
      "      \"invocations\": [\n"
      "        {\n"
      "          \"executionSuccessful\": true,\n"
      "          \"toolExecutionNotifications\": [";
  for (std::size_t n = 0; n < m_notifications.size(); ++n) {
    out += n == 0 ? "\n" : ",\n";
    out += std::string(kNotificationIndent) + m_notifications[n];
  }
  out += m_notifications.empty() ? "]\n" : "\n          ]\n";
  out +=
      "        }\n"
      "      ]\n"
      "    }\n"
      "  ]\n"
      "}\n";
  m_out(out);
}
