/*
 * Answers --expand for each file and ignores the findings. EndFile builds an Expander over the
 * file's alias graph, or over an empty one when the check made none, and expands each requested
 * name. In text mode it writes lines and the file's summary line. In JSON mode it writes one
 * object per file, which EndRun closes into a single document.
 */
#include "check/reports/expand_sink.h"

#include "check/graph/expansion.h"
#include "check/reports/checked_file.h"
#include "check/reports/json_pieces.h"
#include "check/reports/summary_line.h"

namespace {

std::string TextLines(const std::string& file, const Expansion& expansion) {
  // A name that is no alias gives one line, naming the kind of its first recipient.
  if (!expansion.alias) {
    return file + ": " + expansion.name + ": " +
           std::string(KindName(expansion.recipients.front().kind)) + ' ' + expansion.name +
           ": no alias of the file\n";
  }
  const std::string place = file + ':' + std::to_string(expansion.at.line) + ": " + expansion.name;
  std::string lines;
  for (const Recipient& recipient : expansion.recipients) {
    lines += place + ": " + std::string(KindName(recipient.kind)) + ' ' + recipient.text + ": " +
             ChainText(recipient.chain, recipient.text) + '\n';
  }
  for (const std::vector<std::string>& loop : expansion.loops) {
    // The loop's last name is the end that ChainText shows; the names before it form the chain, as
    // they do for a recipient.
    const std::vector<std::string> before(loop.begin(), loop.end() - 1);
    lines += place + ": loop: " + ChainText(before, loop.back()) +
             ": stopped here, a mail system bounces the mail\n";
  }
  return lines;
}

json JsonOf(const Expansion& expansion) {
  json recipients = json::array();
  for (const Recipient& recipient : expansion.recipients) {
    json chain = json::array();
    for (const std::string& step : recipient.chain) chain.push_back(Utf8Text(step));
    // The chain ends with the recipient itself, as in the text form.
    chain.push_back(Utf8Text(recipient.text));
    recipients.push_back({{"kind", std::string(KindName(recipient.kind))},
                          {"text", Utf8Text(recipient.text)},
                          {"chain", std::move(chain)}});
  }
  json loops = json::array();
  for (const std::vector<std::string>& loop : expansion.loops) {
    json chain = json::array();
    for (const std::string& step : loop) chain.push_back(Utf8Text(step));
    loops.push_back(std::move(chain));
  }
  // "line" is null for a name that is no alias.
  return {{"name", Utf8Text(expansion.name)},
          {"alias", expansion.alias},
          {"line", expansion.alias ? json(expansion.at.line) : json()},
          {"recipients", std::move(recipients)},
          {"loops", std::move(loops)}};
}

}  // namespace

void ExpandSink::BeginFile(const std::string& name, const std::string&) { m_file = name; }

void ExpandSink::EndFile(const FileCheck& check, bool passes) {
  const AliasGraph empty;
  const Expander expander(check.graph ? *check.graph : empty);
  if (!m_json) {
    for (const std::string& name : m_names) m_out(TextLines(m_file, expander.Expand(name)));
    m_out(SummaryLine(m_file, check, passes) + '\n');
    return;
  }
  json expansions = json::array();
  for (const std::string& name : m_names) expansions.push_back(JsonOf(expander.Expand(name)));
  const json file = {{"path", Utf8Text(m_file)},
                     {"expansions", std::move(expansions)},
                     {"converts", check.errors == 0}};
  // The first file opens the document and its array, and each later file is preceded by a comma;
  // Indented aligns the object's inner lines at this depth.
  m_out(std::string(m_files == 0 ? "{\n  \"files\": [\n    " : ",\n    ") + Indented(file, "    "));
  ++m_files;
}

void ExpandSink::EndRun() {
  // Text mode has nothing to close; in JSON mode, when no file came, the whole empty document is
  // written.
  if (m_json) m_out(m_files == 0 ? "{\n  \"files\": []\n}\n" : "\n  ]\n}\n");
}
