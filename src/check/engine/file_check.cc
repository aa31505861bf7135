#include "check/engine/file_check.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "check/engine/block_check.h"
#include "check/engine/finding_teller.h"
#include "check/engine/fix_settling.h"
#include "check/graph/graph_members.h"
#include "check/reading/directives.h"
#include "check/reading/kept_lines.h"
#include "check/reading/parsed_definitions.h"
#include "check/reading/reading_recorder.h"
#include "check/reading/text_window.h"
#include "check/rules/alias_names.h"
#include "check/rules/byte_rules.h"
#include "check/rules/directive_rule.h"
#include "check/rules/judge.h"
#include "check/rules/message.h"
#include "check/rules/told_places.h"
#include "check/rules/whole_file.h"
#include "common/mbcs.h"
#include "oldformat/format_bytes.h"
#include "table/definition.h"

namespace {

using oldformat::kEndOfFile;
using oldformat::kLineFeed;
constexpr std::size_t kEveryLine = FindingTeller::kEveryLine;

CodePageEvidence EvidenceOf(std::string_view bytes) {
  CodePageEvidence evidence;
  evidence.Add(bytes.substr(0, bytes.find(kEndOfFile)));
  return evidence;
}

}  // namespace

// Feeds each block to the reader, which records what it does; parses the
// definitions of the text it stores and hands each, with what the reader saw
// on its lines, to the rules; tells each finding once its line is final.
class BlockCheck::Checker {
 public:
  Checker(const LeadByteSet& leads, const CheckSettings& settings,
          std::function<CodePageEvidence()> wholeFileEvidence)
      : m_leads(leads),
        m_hasLeads(!leads.IsEmpty()),
        m_settings(settings),
        m_wholeFileEvidence(std::move(wholeFileEvidence)),
        m_window(leads, settings.scanPath, m_recorder),
        m_teller(settings, m_lines, m_directives, m_result) {
    if (settings.keepGraph || Wanted(Finding::kAliasLoop) ||
        (!settings.required.empty() && Wanted(Finding::kMissingAlias)) ||
        (settings.accounts != nullptr && Wanted(Finding::kUnknownRecipient))) {
      m_graph = std::make_shared<AliasGraph>();
    }
  }

  bool Feed(std::string_view block) {
    if (m_fileBytes == 0 && m_graph) KeepFirstLine(block);
    m_fileBytes += block.size();
    if (m_inputEnded) return !m_teller.Stopped();
    if (m_teller.Stopped()) return false;
    if (!m_hasLeads) m_evidence.Add(block);
    const std::size_t eof = block.find(kEndOfFile);
    if (eof != std::string_view::npos) {
      m_endOfFileMark = m_fileBytes - block.size() + eof;
      block = block.substr(0, eof + 1);
    }
    while (!block.empty() && !m_teller.Stopped()) {
      const std::size_t cut = m_window.PartLength(block, m_lines.Bytes());
      FeedPart(block.substr(0, cut));
      block.remove_prefix(cut);
      if (m_teller.Stopped()) break;
      if (!block.empty() && m_window.ReadyToEmpty(m_lines.Bytes())) {
        EmptyWindow();
      } else if (std::optional<std::string> why = m_window.Overrun(m_parsed, m_lines.Bytes())) {
        Stop(m_recorder.LineOf(m_parsed), std::move(*why));
      }
    }
    if (eof != std::string_view::npos) m_inputEnded = true;
    return !m_teller.Stopped();
  }

  FileCheck Finish() {
    if (!m_teller.Stopped()) {
      m_window.Finish();
      m_lines.Finish(m_recorder.TakeStoredLines());
      CheckZeroByte();
      if (!m_teller.Stopped()) Parse(true);
      if (!m_teller.Stopped()) CheckEndOfFileMark();
    }
    m_result.textBytes = m_teller.Stopped() ? m_teller.StopText() : m_window.TotalBytes();
    TellCapacity(true);
    Tell(kEveryLine);
    if (!m_teller.Stopped()) TellWholeFile();
    m_teller.TellStop();
    if (m_settings.keepGraph) m_result.graph = std::move(m_graph);
    return std::move(m_result);
  }

 private:
  bool Wanted(Finding finding) const { return m_settings.excluded.count(finding) == 0; }

  // Line 1 is where a finding about the file's aliases as a whole stands.
  void KeepFirstLine(std::string_view block) {
    std::string_view line = block.substr(0, block.find(kLineFeed));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    m_graph->KeepLine(1, line);
  }

  // The aliases within what the converter holds go into the graph, each
  // with the lines its findings may quote.
  void AddToGraph(const DefinitionRecord& record) {
    for (std::size_t k = 0; k < record.lines.size(); ++k) {
      if (!record.lines[k].empty()) m_graph->KeepLine(record.firstLine + k, record.lines[k]);
    }
    // A directive applies to the definition it stands before, which is
    // forgotten by the end of the file.
    unsigned flags = 0;
    if (m_directives.Disabled(Counted(record.firstLine, Finding::kAliasLoop))) flags |= kLoopOff;
    if (m_directives.Disabled(Counted(record.firstLine, Finding::kUnknownRecipient)))
      flags |= kUnknownRecipientOff;
    m_graph->AddAlias(record.name, NamePlaceOf(record), GraphMembersOf(record, m_leads), flags);
  }

  // The findings about the file as a whole are final only at its end: they
  // are told after every other, in the order of their lines.
  void TellWholeFile() {
    if (!m_graph) return;
    std::vector<Diagnostic> found;
    if (Wanted(Finding::kAliasLoop)) found = AliasLoopFindings(*m_graph);
    const auto append = [&](std::vector<Diagnostic> more) {
      for (Diagnostic& d : more) found.push_back(std::move(d));
    };
    if (!m_settings.required.empty() && Wanted(Finding::kMissingAlias))
      append(MissingAliasFindings(*m_graph, m_settings.required));
    if (m_settings.accounts != nullptr && Wanted(Finding::kUnknownRecipient))
      append(UnknownRecipientFindings(*m_graph, *m_settings.accounts));
    for (Diagnostic& d : found) m_teller.Add(std::move(d));
    m_teller.Sort();
    m_teller.TellBefore(kEveryLine, ParsedText());
  }

  // The text bytes parsed so far.
  std::size_t ParsedText() const { return m_window.Base() + m_parsed; }

  void Stop(std::size_t line, std::string why) {
    m_teller.Stop(line, std::move(why), ParsedText());
  }

  // Every definition in the window is parsed and the next line begins a new
  // one: the rules go on as from the start of a file.
  void EmptyWindow() {
    Parse(true);
    if (m_window.Base() == 0) TellCapacity(false);
    Tell(m_recorder.CurrentLine());
    m_window.Empty();
    m_parsed = 0;
  }

  void FeedPart(std::string_view raw) {
    const std::size_t firstLine = m_recorder.CurrentLine();
    m_window.Feed(raw);
    std::string_view lines = raw;
    if (!lines.empty() && lines.back() == kEndOfFile) lines.remove_suffix(1);
    m_lines.Add(lines, firstLine, m_recorder.CurrentLine(), m_recorder.TakeStoredLines());
    m_directives.Feed(lines, firstLine);
    for (const Directives::BadWord& word : m_directives.TakeBadWords())
      m_teller.Add(UnknownDirectiveRule(word));
    CheckZeroByte();
    if (m_teller.Stopped()) return;
    Parse(false);
    const std::size_t stored = m_window.Text().size();
    std::size_t before = stored > m_parsed ? m_recorder.LineOf(m_parsed) : m_recorder.CurrentLine();
    // The definition before stays quotable: an indented line may go on with it.
    if (m_lastDefinition.second != 0) before = std::min(before, m_lastDefinition.first);
    // The capacity error is told with the size it needs, once that is known.
    if (!m_capacityTold && m_recorder.CapacityLine() != 0)
      before = std::min(before, m_recorder.CapacityLine());
    if (m_settings.maxErrors != 0) m_teller.StopAtErrorLimit(ParsedText());
    if (!m_teller.Stopped()) Tell(before);
  }

  // A zero byte outside a comment fails the conversion, and a file that has
  // one is most likely no text: nothing after its line is read. Nor is the
  // definition it stands in parsed: no definition the rules judge holds one.
  void CheckZeroByte() {
    const std::optional<std::size_t> at = m_recorder.ZeroByteAt();
    if (!at) return;
    Parse(false, *at);
    Stop(m_recorder.LineOf(*at), "binary file: the rest of the file is not read");
  }

  // Parses the complete lines of the window: those that a later comma or
  // colon can no longer join to the next (all of them when final), and none
  // from before on.
  void Parse(bool final, std::size_t before = static_cast<std::size_t>(-1)) {
    const std::string_view text = m_window.Text();
    CStringArray tokens;
    while (m_parsed < text.size()) {
      const std::size_t end = text.find(kLineFeed, m_parsed);
      if (end == std::string_view::npos || (!final && end + 1 == text.size()) || end >= before)
        return;
      ParseLine(text, m_parsed, end, tokens);
      m_parsed = end + 1;
    }
  }

  void ParseLine(std::string_view text, std::size_t start, std::size_t end, CStringArray& tokens) {
    const std::string_view line = text.substr(start, end - start);
    const std::size_t firstLine = m_recorder.LineOf(start);
    const std::size_t lastLine = line.empty() ? firstLine : m_recorder.LineOf(end - 1);
    const Definition verdict = SplitDefinition(line, tokens, m_leads);
    m_definitions.Add(firstLine, lastLine);
    m_directives.Definition(firstLine, lastLine);
    const std::string_view name =
        verdict == Definition::kAlias
            ? line.substr(CharSpanIn(line, ":,", m_leads), tokens[0].size())
            : std::string_view();
    DefinitionRecord record{verdict,
                            line,
                            tokens,
                            name,
                            firstLine,
                            lastLine,
                            m_window.Base() + start < ReadingRecorder::kCapacity,
                            {},
                            true,
                            m_recorder.TakeThrough(lastLine),
                            LoneLeadOf(line, start)};
    for (std::size_t n = firstLine; n <= lastLine; ++n) {
      record.lines.push_back(m_lines.Line(n));
      record.linesWhole = record.linesWhole && !m_lines.Cut(n);
    }
    if (verdict == Definition::kAlias) Count(record);
    JudgeDefinition(record, m_lastDefinition, m_judge);
    if (m_graph && verdict == Definition::kAlias && record.comparable) AddToGraph(record);
    m_codePagesThrough = lastLine;
    if (verdict == Definition::kAlias) {
      m_lastDefinition = {firstLine, lastLine};
    } else {
      m_lastDefinition = {0, 0};
    }
  }

  // The lines before `before` that no definition was parsed of (a check that
  // stopped leaves them) go to the rules as a record with no verdict. Its
  // lines are needed for their code pages only.
  void JudgeUnparsed(std::size_t before) {
    DefinitionRecord record = UnparsedRecord(m_recorder.TakeThrough(before - 1));
    if (!m_hasLeads) {
      for (const auto& [n, line] : m_lines.All()) {
        if (n >= before) break;
        if (n <= m_codePagesThrough) continue;
        if (record.lines.empty()) record.firstLine = n;
        record.lines.resize(n - record.firstLine);  // the lines between were not kept
        record.lines.push_back(line);
        record.lastLine = n;
      }
    }
    m_codePagesThrough = std::max(m_codePagesThrough, before - 1);
    JudgeDefinition(record, m_lastDefinition, m_judge);
  }

  void Count(const DefinitionRecord& record) {
    ++m_result.aliasCount;
    m_result.memberCount += record.tokens.size() - 1;
    if (!m_settings.keepAliases) return;
    CheckedAlias alias{record.firstLine, std::string(record.name), {}};
    for (std::size_t i = 1; i < record.tokens.size(); ++i)
      alias.members.emplace_back(record.tokens[i]);
    m_result.aliases.push_back(std::move(alias));
  }

  // A lead byte that ends the definition's text with no second byte: it
  // ends its source line, or stands before what the line drops.
  std::optional<LoneLeadSeen> LoneLeadOf(std::string_view line, std::size_t start) const {
    if (!m_hasLeads) return std::nullopt;
    const std::size_t at = LoneLeadByteAtEnd(line, m_leads);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t n = m_recorder.LineOf(start + at);
    const std::string_view source = m_lines.Line(n);
    std::size_t column = LoneLeadByteAtEnd(source, m_leads);
    if (column == std::string_view::npos) column = source.rfind(line[at]);
    if (column == std::string_view::npos) column = 0;
    return LoneLeadSeen{n, column, at};
  }

  void CheckEndOfFileMark() {
    const std::size_t at = m_endOfFileMark;
    if (at == std::string_view::npos || at + 1 == m_fileBytes) return;
    const std::size_t after = m_fileBytes - at - 1;
    // The reader saw every line feed before the mark.
    m_teller.Add(CtrlZRule(m_recorder.CurrentLine(), m_recorder.CurrentColumn(), after));
  }

  // Told once, the first time the area is emptied or at the end: the size is
  // then known, or at least how far past the capacity it goes.
  void TellCapacity(bool atEnd) {
    const std::size_t line = m_recorder.CapacityLine();
    if (line == 0 || m_capacityTold) return;
    m_capacityTold = true;
    const std::size_t size = m_window.TotalBytes();
    // Past where the check stopped, but the reason the conversion fails.
    m_teller.TellThrough(line);
    m_teller.Add(
        TextTooLongRule(line, size, !atEnd || m_teller.Stopped(), ReadingRecorder::kCapacity));
  }

  const CodePageEvidence& Evidence() {
    if (!m_wholeEvidenceRead && m_wholeFileEvidence) {
      m_wholeEvidenceRead = true;
      m_evidence = m_wholeFileEvidence();
    }
    return m_evidence;
  }

  // Runs the rules that wait for whole lines on those before `before`
  // (kEveryLine: all of them), tells every finding there in the order of
  // lines, and forgets those lines.
  void Tell(std::size_t before) {
    JudgeUnparsed(before);
    m_teller.Sort();
    if (m_settings.settleFixes) {
      m_fixes.Settle(m_teller.Held(), before, m_definitions, m_leads, m_window.TotalBytes(),
                     m_recorder.CapacityLine() != 0, m_names);
    }
    m_teller.TellBefore(before, ParsedText());
    if (before == kEveryLine) return;
    m_lines.ForgetBefore(before);
    m_told.ForgetBefore(before);
    m_directives.ForgetBefore(before);
    m_definitions.ForgetBefore(before);
  }

  const LeadByteSet& m_leads;
  const bool m_hasLeads;
  const CheckSettings& m_settings;
  std::function<CodePageEvidence()> m_wholeFileEvidence;
  CodePageEvidence m_evidence;  // of the bytes fed so far, or of the whole file once read
  bool m_wholeEvidenceRead = false;
  FileCheck m_result;
  KeptLines m_lines;
  Directives m_directives;
  ReadingRecorder m_recorder;
  TextWindow m_window;
  FindingTeller m_teller;
  std::size_t m_parsed = 0;  // in the window
  ToldPlaces m_told;
  std::pair<std::size_t, std::size_t> m_lastDefinition{0, 0};
  std::size_t m_codePagesThrough = 0;  // the last line whose code pages are judged
  ParsedDefinitions m_definitions{m_lines};
  AliasNames m_names;
  std::shared_ptr<AliasGraph> m_graph;  // none when nothing reads it
  JudgeContext m_judge{m_leads,
                       m_settings.checkFixes&& m_settings.warningTexts,
                       m_settings.warningTexts,
                       m_lines,
                       m_definitions,
                       m_told,
                       m_names,
                       m_hasLeads ? std::function<const CodePageEvidence&()>()
                                  : [this]() -> const CodePageEvidence& { return Evidence(); },
                       [this](Diagnostic d) { m_teller.Add(std::move(d)); }};
  std::size_t m_fileBytes = 0;
  std::size_t m_endOfFileMark = std::string_view::npos;
  bool m_inputEnded = false;
  bool m_capacityTold = false;
  FixSettling m_fixes;
};

BlockCheck::BlockCheck(const LeadByteSet& leads, const CheckSettings& settings,
                       std::function<CodePageEvidence()> wholeFileEvidence)
    : m_checker(std::make_unique<Checker>(leads, settings, std::move(wholeFileEvidence))) {}

BlockCheck::~BlockCheck() = default;

bool BlockCheck::Feed(std::string_view block) { return m_checker->Feed(block); }

FileCheck BlockCheck::Finish() { return m_checker->Finish(); }

FileCheck CheckOldBytes(std::string_view oldFile, const LeadByteSet& leads,
                        const CheckSettings& settings) {
  BlockCheck check(leads, settings, [&] { return EvidenceOf(oldFile); });
  for (std::size_t at = 0; at < oldFile.size(); at += kReadBlockSize) {
    if (!check.Feed(oldFile.substr(at, kReadBlockSize))) break;
  }
  return check.Finish();
}
