#include "check/file_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

#include "check/diagnostic.h"
#include "check/directives.h"
#include "check/fix_check.h"
#include "check/fix_merge.h"
#include "check/kept_lines.h"
#include "check/reading_recorder.h"
#include "check/rules/alias_names.h"
#include "check/rules/byte_rules.h"
#include "check/rules/code_page_hints.h"
#include "check/rules/definition_rules.h"
#include "check/rules/directive_rule.h"
#include "check/rules/joined_line.h"
#include "check/rules/member_findings.h"
#include "check/rules/message.h"
#include "check/rules/token_rules.h"
#include "check/told_places.h"
#include "common/mbcs.h"
#include "oldformat/format_bytes.h"
#include "oldformat/text_mode_input.h"
#include "table/definition.h"

namespace {

using oldformat::kEndOfFile;
using oldformat::kLineFeed;
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// The normalised text is kept only from the definition being read on: once
// this much is stored, the area is emptied at the next line that begins a
// definition. The first such window holds the converter's whole capacity.
constexpr std::size_t kWindow = 256 * 1024;
// No definition of this length converts (the capacity is 31,999 bytes): the
// check of a file that has one ends there, before its findings cost much.
constexpr std::size_t kLongestDefinition = 64 * 1024;
// A block adds at most its own length and a final line feed.
constexpr std::size_t kFullArea = kWindow + kLongestDefinition;
constexpr std::size_t kAreaSize = kFullArea + kReadBlockSize + 8;
// Lines kept for quoting past the capacity line, before the area is emptied.
constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;
// Lines kept for quoting at most: a definition over more ends the check.
constexpr std::size_t kMostKeptBytes = 2 * kKeptBytes;

using Normaliser = BasicTextNormaliser<RecordingObserver>;
using Input = BasicTextModeInput<Normaliser>;

// Where in raw a line begins that surely begins a definition of its own
// (its first byte after blanks is none that could join it to the one before
// or leave it out), just after a line feed; npos when none does.
std::size_t DefinitionStart(std::string_view raw, const LeadByteSet& leads) {
  for (std::size_t at = raw.find(kLineFeed); at != std::string_view::npos;
       at = raw.find(kLineFeed, at + 1)) {
    std::size_t first = at + 1;
    while (first < raw.size() && (raw[first] == ' ' || raw[first] == '\t') &&
           !leads.Contains(raw[first])) {
      ++first;
    }
    if (first == raw.size()) return std::string_view::npos;
    const char b = raw[first];
    if (std::string_view(" \t#,:\n\r\x1A", 8).find(b) == std::string_view::npos && b != '\0' &&
        !leads.Contains(b)) {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// Checks a file passed block by block, as the converter reads it, and tells
// each finding once its line is final.
class Checker {
 public:
  Checker(const LeadByteSet& leads, const CheckSettings& settings,
          std::function<CodePageEvidence()> wholeFileEvidence)
      : m_leads(leads),
        m_hasLeads(!leads.IsEmpty()),
        m_settings(settings),
        m_wholeFileEvidence(std::move(wholeFileEvidence)),
        m_area(new char[kAreaSize]) {
    Restart();
  }

  /// The next block of the file; false once the check has ended before the
  /// file's end (the rest need not be read).
  bool Feed(std::string_view block) {
    m_fileBytes += block.size();
    if (m_inputEnded) return !m_stopped;
    if (m_stopped) return false;
    if (!m_hasLeads) m_evidence.Add(block);
    const std::size_t eof = block.find(kEndOfFile);
    if (eof != std::string_view::npos) {
      m_endOfFileMark = m_fileBytes - block.size() + eof;
      block = block.substr(0, eof + 1);
    }
    while (!block.empty() && !m_stopped) {
      std::size_t cut = block.size();
      if (WantsEmptyArea()) {
        const std::size_t start = DefinitionStart(block, m_leads);
        if (start != std::string_view::npos) cut = start;
      }
      FeedPart(block.substr(0, cut));
      block.remove_prefix(cut);
      if (m_stopped) break;
      if (!block.empty() && WantsEmptyArea() && Stored() > 0 && m_area[Stored() - 1] == kLineFeed) {
        EmptyArea();
      } else if (Stored() - m_parsed >= kLongestDefinition || Stored() >= kFullArea) {
        Stop(m_recorder.LineOf(m_parsed),
             "the definition from here runs past " + std::to_string(kLongestDefinition) +
                 " bytes once normalised: the rest of the file is not read");
      } else if (m_lines.Bytes() >= kMostKeptBytes && Stored() > m_parsed) {
        Stop(m_recorder.LineOf(m_parsed), "the definition from here runs over more than " +
                                              std::to_string(kMostKeptBytes) +
                                              " bytes of lines: the rest of the file is not read");
      }
    }
    if (eof != std::string_view::npos) m_inputEnded = true;
    return !m_stopped;
  }

  FileCheck Finish() {
    if (!m_stopped) {
      m_input->Finish();
      m_lines.Finish(m_recorder.TakeStoredLines());
      CheckZeroByte();
      if (!m_stopped) Parse(true);
      if (!m_stopped) CheckEndOfFileMark();
    }
    m_result.textBytes = m_stopped ? m_stopText : m_base + Stored();
    TellCapacity(true);
    Tell(kNoLine);
    if (m_stopped) TellOne(std::move(m_stopNote));
    return std::move(m_result);
  }

 private:
  std::size_t Stored() const { return m_normaliser->StoredCount(); }

  // Past the converter's capacity (which must be seen in one area), the area
  // is emptied once it holds much text, or its lines much to quote.
  bool WantsEmptyArea() const {
    if (Stored() >= kWindow) return true;
    return (m_base > 0 || m_recorder.CapacityLine() != 0) && m_lines.Bytes() >= kKeptBytes;
  }

  void Restart() {
    m_input.reset();
    // The converter's capacity lies within the first area, which is never
    // emptied before it is reached: later areas watch none.
    const std::size_t watched = m_base == 0 ? ReadingRecorder::kCapacity : kAreaSize;
    m_recorder.SetArea(m_area.get());
    m_normaliser.emplace(m_area.get(), kAreaSize, m_leads, m_settings.scanPath,
                         RecordingObserver{&m_recorder}, watched);
    m_input.emplace(*m_normaliser);
    m_parsed = 0;
    m_zeroScanned = 0;
  }

  // Every definition in the area is parsed and the next line begins a new
  // one: the rules go on as from the start of a file.
  void EmptyArea() {
    Parse(true);
    if (m_base == 0) TellCapacity(false);
    m_base += Stored();
    Tell(m_recorder.CurrentLine());
    Restart();
  }

  void FeedPart(std::string_view raw) {
    const std::size_t firstLine = m_recorder.CurrentLine();
    m_input->Feed(raw);
    std::string_view lines = raw;
    if (!lines.empty() && lines.back() == kEndOfFile) lines.remove_suffix(1);
    m_lines.Add(lines, firstLine, m_recorder.CurrentLine(), m_recorder.TakeStoredLines());
    m_directives.Feed(lines, firstLine);
    for (const Directives::BadWord& word : m_directives.TakeBadWords())
      AddWarning(UnknownDirectiveRule(word));
    CheckZeroByte();
    if (m_stopped) return;
    Parse(false);
    std::size_t before =
        Stored() > m_parsed ? m_recorder.LineOf(m_parsed) : m_recorder.CurrentLine();
    // The definition before stays quotable: an indented line may go on with it.
    if (m_lastDefinition.second != 0) before = std::min(before, m_lastDefinition.first);
    // The capacity error is told with the size it needs, once that is known.
    if (!m_capacityTold && m_recorder.CapacityLine() != 0)
      before = std::min(before, m_recorder.CapacityLine());
    CheckErrorCount();
    if (!m_stopped) Tell(before);
  }

  // A zero byte outside a comment fails the conversion, and a file that has
  // one is most likely no text: nothing after its line is read.
  void CheckZeroByte() {
    const void* zero = std::memchr(m_area.get() + m_zeroScanned, '\0', Stored() - m_zeroScanned);
    m_zeroScanned = Stored();
    if (zero == nullptr) return;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(zero) - m_area.get());
    const std::size_t line = m_recorder.LineOf(at);
    Parse(false, at);
    Stop(line, "binary file: the rest of the file is not read");
  }

  void CheckErrorCount() {
    if (m_settings.maxErrors == 0) return;
    std::size_t errors = m_result.errors;
    Pending();
    SortPending();
    for (const Diagnostic& d : m_pending) {
      if (d.kind != Diagnostic::Kind::kError || ++errors < m_settings.maxErrors) continue;
      StopAtMaxErrors(d.line);
      return;
    }
  }

  void StopAtMaxErrors(std::size_t line) {
    Stop(line, "stopped after " + std::to_string(m_settings.maxErrors) + " errors (--max-errors=" +
                   std::to_string(m_settings.maxErrors) + "): the rest of the file is not read");
  }

  // Ends the check after line: what was found past it is dropped, and a note
  // says why.
  void Stop(std::size_t line, std::string why) {
    m_stopText = m_base + m_parsed;
    m_stopped = true;
    m_stopLine = line;
    m_stopNote = Said(line, Finding::kOther, std::move(why));
  }

  // Parses the complete lines of the area: those that a later comma or colon
  // can no longer join to the next (all of them when final), and none from
  // before on.
  void Parse(bool final, std::size_t before = static_cast<std::size_t>(-1)) {
    const std::string_view text(m_area.get(), Stored());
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
    CheckLoneLeadByte(line, start, tokens);
    m_spans.emplace_back(firstLine, lastLine);
    m_directives.Definition(firstLine, lastLine);
    if (verdict == Definition::kAlias) {
      AddAlias(firstLine, lastLine, m_base + start, line, tokens);
      CheckMembers(firstLine, lastLine, tokens[0]);
      m_lastDefinition = {firstLine, lastLine};
    } else if (line.find('\0') == std::string_view::npos) {  // else told already
      m_told.AddFailingDefinition(firstLine, lastLine);
      DefinitionError(verdict, line, firstLine, lastLine, tokens);
      m_lastDefinition = {0, 0};
    }
  }

  // The source lines first to last as kept (a line of nothing but a comment
  // is not); false when one of them is kept only in part.
  bool SourceLines(std::size_t first, std::size_t last,
                   std::vector<std::string_view>* lines) const {
    for (std::size_t n = first; n <= last; ++n) {
      if (m_lines.Cut(n)) return false;
      lines->push_back(m_lines.Line(n));
    }
    return true;
  }

  void CheckMembers(std::size_t firstLine, std::size_t lastLine, std::string_view name) {
    std::vector<std::string_view> lines;
    if (!SourceLines(firstLine, lastLine, &lines)) return;
    Pending();  // the lines read into this definition are known by now
    const auto swallowed = [&](std::size_t line) { return m_told.Swallowed(line); };
    FixCheck fixWorks;
    if (m_settings.checkFixes && m_settings.warningTexts) {
      fixWorks = [&](std::size_t at, const Fix& fix, Finding finding) {
        return FixWorks(lines, at, fix, finding, m_leads);
      };
    }
    for (Diagnostic& d :
         MemberFindings(firstLine, lines, name, m_leads, swallowed, fixWorks, m_told.Members())) {
      AddWarning(std::move(d));
    }
  }

  void AddAlias(std::size_t line, std::size_t lastLine, std::size_t at, std::string_view text,
                const CStringArray& tokens) {
    ++m_result.aliasCount;
    m_result.memberCount += tokens.size() - 1;
    const std::string_view name = text.substr(CharSpanIn(text, ":,", m_leads), tokens[0].size());
    // Only what the converter would write is compared: the names past its
    // capacity would cost memory without end.
    if (at < ReadingRecorder::kCapacity) {
      if (std::optional<Diagnostic> again =
              m_names.Add(name, line, lastLine, text, m_settings.warningTexts)) {
        AddWarning(std::move(*again));
      }
    }
    if (!m_settings.keepAliases) return;
    CheckedAlias alias{line, std::string(name), {}};
    for (std::size_t i = 1; i < tokens.size(); ++i) alias.members.emplace_back(tokens[i]);
    m_result.aliases.push_back(std::move(alias));
  }

  void DefinitionError(Definition verdict, std::string_view line, std::size_t firstLine,
                       std::size_t lastLine, const CStringArray& tokens) {
    const FailedDefinition definition{
        verdict,  line,   m_lines.Line(firstLine), m_lines.Cut(firstLine), firstLine,
        lastLine, tokens, m_lastDefinition.second};
    JoinFixCheck fixWorks;
    if (m_settings.checkFixes && m_lastDefinition.second != 0) {
      fixWorks = [&](const Fix& fix) {
        std::vector<std::string_view> lines;
        return SourceLines(m_lastDefinition.first, lastLine, &lines) &&
               FixWorks(lines, firstLine - m_lastDefinition.first, fix, Finding::kIndentedLine,
                        m_leads);
      };
    }
    m_pending.push_back(DefinitionRule(definition, fixWorks));
  }

  void CheckLoneLeadByte(std::string_view line, std::size_t start, const CStringArray& tokens) {
    if (!m_hasLeads) return;
    const std::size_t at = LoneLeadByteAtEnd(line, m_leads);
    if (at == std::string_view::npos) return;
    const std::string_view last = tokens.empty() ? std::string_view() : tokens[tokens.size() - 1];
    const bool kept = last.size() > 1 && line.substr(line.size() - last.size()) == last;
    const std::size_t n = m_recorder.LineOf(start + at);
    // The byte ends its source line, or stands before what the line drops.
    const std::string_view source = m_lines.Line(n);
    std::size_t column = LoneLeadByteAtEnd(source, m_leads);
    if (column == std::string_view::npos) column = source.rfind(line[at]);
    if (column == std::string_view::npos) column = 0;
    AddWarning(LoneLeadByteRule(n, column, line[at], last, kept));
  }

  void CheckEndOfFileMark() {
    const std::size_t at = m_endOfFileMark;
    if (at == std::string_view::npos || at + 1 == m_fileBytes) return;
    const std::size_t after = m_fileBytes - at - 1;
    // The reader saw every line feed before the mark.
    AddWarning(CtrlZRule(m_recorder.CurrentLine(), m_recorder.CurrentColumn(), after));
  }

  // Told once, the first time the area is emptied or at the end: the size is
  // then known, or at least how far past the capacity it goes.
  void TellCapacity(bool atEnd) {
    const std::size_t line = m_recorder.CapacityLine();
    if (line == 0 || m_capacityTold) return;
    m_capacityTold = true;
    const std::size_t size = m_base + Stored();
    // Past where the check stopped, but the reason the conversion fails.
    if (m_stopped && line > m_stopLine) m_stopLine = line;
    m_pending.push_back(
        TextTooLongRule(line, size, !atEnd || m_stopped, ReadingRecorder::kCapacity));
  }

  // Only a line that a byte was stored from can hold such a pair: with no
  // code page, a line of blanks and a comment has no byte of 0x80 or more
  // before its number sign.
  void CheckCodePages(std::size_t before) {
    if (m_hasLeads) return;
    for (const auto& [n, whole] : m_lines.All()) {
      if (n >= before) break;
      const std::string_view line = whole.substr(0, whole.find(kEndOfFile));
      std::vector<std::size_t> secondBytes;
      std::optional<Diagnostic> d = CodePageFinding(
          line, n, [&]() -> const CodePageEvidence& { return Evidence(); }, &secondBytes);
      if (!d) continue;
      for (const std::size_t at : secondBytes) m_told.AddCodePagePair(n, at);
      AddWarning(std::move(*d));
    }
  }

  const CodePageEvidence& Evidence() {
    if (!m_wholeEvidenceRead && m_wholeFileEvidence) {
      m_wholeEvidenceRead = true;
      m_evidence = m_wholeFileEvidence();
    }
    return m_evidence;
  }

  // The findings so far, the recorder's taken in.
  const std::vector<Diagnostic>& Pending() {
    std::vector<Seen>& seen = m_recorder.Record().seen;
    for (const Seen& one : seen) {
      if (const auto* zero = std::get_if<ZeroByteSeen>(&one)) {
        m_pending.push_back(ZeroByteRule(*zero));
      } else if (const auto* carriageReturn = std::get_if<CarriageReturnSeen>(&one)) {
        m_pending.push_back(CarriageReturnRule(*carriageReturn));
      } else if (const auto* join = std::get_if<JoinSeen>(&one)) {
        m_told.AddSwallowedLine(join->line);
        m_pending.push_back(JoinedLineRule(*join));
      }
    }
    seen.clear();
    return m_pending;
  }

  // The findings about tokens on lines before `before`, whose lines are kept
  // whole by now.
  void JudgeTokens(std::size_t before) {
    std::vector<TokenSeen>& tokens = m_recorder.Record().tokens;
    std::size_t kept = 0;
    for (TokenSeen& token : tokens) {
      if (token.line >= before) {
        if (&tokens[kept] != &token) tokens[kept] = std::move(token);
        ++kept;
        continue;
      }
      if (m_told.Covers(token.line, token.start, token.end, FindingOf(token.kind))) continue;
      const LineFixCheck fixWorks = [&](const Fix& fix, Finding finding) {
        if (!m_settings.checkFixes || !m_settings.warningTexts) return false;
        const auto [first, last] = DefinitionAround(token.line);
        std::vector<std::string_view> lines;
        return first != 0 && SourceLines(first, last, &lines) &&
               FixWorks(lines, token.line - first, fix, finding, m_leads);
      };
      if (std::optional<Diagnostic> d = TokenRule(token, m_lines.Line(token.line), fixWorks)) {
        m_pending.push_back(std::move(*d));
      }
    }
    tokens.resize(kept);
  }

  void SortPending() {
    const auto byLine = [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; };
    // Mostly found in the order of their lines already: a sort would only move them.
    if (std::is_sorted(m_pending.begin(), m_pending.end(), byLine)) return;
    std::stable_sort(m_pending.begin(), m_pending.end(), byLine);
  }

  // Tells every finding on a line before `before` (kNoLine: all of them),
  // in the order of lines, and forgets those lines.
  void Tell(std::size_t before) {
    CheckCodePages(before);
    Pending();
    JudgeTokens(before);
    SortPending();
    if (m_settings.settleFixes) SettleFixes(before);
    std::size_t told = 0;
    for (; told < m_pending.size() && m_pending[told].line < before; ++told) {
      const Diagnostic& d = m_pending[told];
      if (m_stopped && d.line > m_stopLine) continue;
      if (d.kind == Diagnostic::Kind::kError && m_settings.maxErrors != 0 &&
          m_result.errors >= m_settings.maxErrors) {
        if (!m_stopped) StopAtMaxErrors(m_lastErrorLine);
        continue;
      }
      if (d.kind == Diagnostic::Kind::kError) m_lastErrorLine = d.line;
      TellOne(std::move(m_pending[told]));
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(told));
    if (before == kNoLine) return;
    m_lines.ForgetBefore(before);
    m_told.ForgetBefore(before);
    m_directives.ForgetBefore(before);
    while (!m_spans.empty() && m_spans.front().second < before) m_spans.pop_front();
  }

  // The fixes of the findings before `before`, as a patch applies them all
  // at once: those on one token merged into one, those of one definition
  // tried together, and none that takes the text past the capacity.
  void SettleFixes(std::size_t before) {
    std::size_t i = 0;
    while (i < m_pending.size() && m_pending[i].line < before) {
      const Diagnostic& d = m_pending[i];
      // An indented line's fix joins it to the definition above: tried so.
      if (!d.fix || d.finding == Finding::kIndentedLine) {
        ++i;
        continue;
      }
      const auto [first, last] = DefinitionAround(d.line);
      if (first == 0) {
        ++i;
        continue;
      }
      std::vector<std::size_t> group;
      for (; i < m_pending.size() && m_pending[i].line < before && m_pending[i].line <= last; ++i) {
        if (m_pending[i].fix && m_pending[i].finding != Finding::kIndentedLine) group.push_back(i);
      }
      SettleDefinition(first, last, group);
    }
  }

  void SettleDefinition(std::size_t first, std::size_t last,
                        const std::vector<std::size_t>& group) {
    std::vector<std::string_view> lines;
    if (!SourceLines(first, last, &lines)) return;
    std::vector<Diagnostic*> findings;
    for (const std::size_t k : group) findings.push_back(&m_pending[k]);
    const FixRoom room{
        m_base + Stored(), m_recorder.CapacityLine() != 0, ReadingRecorder::kCapacity,
        [&](std::string_view name) { return m_names.Taken(name) || m_fixedNames.Taken(name); }};
    // The name the fixes give is taken from now on.
    const std::string name = ::SettleFixes(findings, first, lines, m_leads, room, &m_growth);
    if (!name.empty()) m_fixedNames.Add(name, first, first, {}, false);
  }

  void TellOne(Diagnostic d) {
    if (d.kind == Diagnostic::Kind::kWarning) {
      if (m_settings.excluded.count(d.finding) > 0 || m_directives.Disabled(d)) return;
      if (!m_settings.warningTexts) {
        ++m_result.warnings;
        return;
      }
    }
    // The line is still kept here: a report may show it under the message.
    if (d.line != 0 && d.finding != Finding::kOther && d.source.empty())
      d.source = std::string(m_lines.Line(d.line));
    if (d.kind == Diagnostic::Kind::kError) ++m_result.errors;
    if (d.kind == Diagnostic::Kind::kWarning) ++m_result.warnings;
    if (m_settings.tell) {
      m_settings.tell(d);
    } else {
      m_result.diagnostics.push_back(std::move(d));
    }
  }

  // The lines of the definition that line belongs to, as far as it is
  // parsed; {0, 0} when unknown.
  std::pair<std::size_t, std::size_t> DefinitionAround(std::size_t line) const {
    const auto it =
        std::lower_bound(m_spans.begin(), m_spans.end(), line,
                         [](const auto& span, std::size_t n) { return span.second < n; });
    if (it == m_spans.end() || it->first > line) return {0, 0};
    return *it;
  }

  // Kept even when only counted: a directive may yet turn it off.
  void AddWarning(Diagnostic d) { m_pending.push_back(std::move(d)); }

  const LeadByteSet& m_leads;
  const bool m_hasLeads;
  const CheckSettings& m_settings;
  std::function<CodePageEvidence()> m_wholeFileEvidence;
  CodePageEvidence m_evidence;  // of the bytes fed so far, or of the whole file once read
  bool m_wholeEvidenceRead = false;
  KeptLines m_lines;
  ReadingRecorder m_recorder;
  std::unique_ptr<char[]> m_area;
  std::optional<Normaliser> m_normaliser;
  std::optional<Input> m_input;
  std::size_t m_base = 0;    // text bytes stored before the area was last emptied
  std::size_t m_parsed = 0;  // in the area
  std::size_t m_zeroScanned = 0;
  std::vector<Diagnostic> m_pending;
  ToldPlaces m_told;
  Directives m_directives;
  std::pair<std::size_t, std::size_t> m_lastDefinition{0, 0};
  std::deque<std::pair<std::size_t, std::size_t>>
      m_spans;  // lines of the definitions parsed, not yet told
  Diagnostic m_stopNote = Said(0, Finding::kOther, {});
  AliasNames m_names;
  std::size_t m_fileBytes = 0;
  std::size_t m_endOfFileMark = std::string_view::npos;
  bool m_inputEnded = false;
  bool m_stopped = false;
  std::size_t m_lastErrorLine = 0;
  std::size_t m_stopText = 0;  // the text bytes parsed when the check stopped
  std::size_t m_stopLine = 0;
  bool m_capacityTold = false;
  AliasNames m_fixedNames;   // the names fixes gave
  std::size_t m_growth = 0;  // normalised bytes the fixes offered so far add
  FileCheck m_result;
};

FileCheck WholeFileError(std::string text) {
  FileCheck check;
  check.diagnostics.push_back(Said(0, Finding::kUnreadableFile, std::move(text)));
  check.errors = 1;
  return check;
}

CodePageEvidence EvidenceOf(std::string_view bytes) {
  CodePageEvidence evidence;
  evidence.Add(bytes.substr(0, bytes.find(kEndOfFile)));
  return evidence;
}

}  // namespace

FileCheck CheckOldBytes(std::string_view oldFile, const LeadByteSet& leads,
                        const CheckSettings& settings) {
  Checker checker(leads, settings, [&] { return EvidenceOf(oldFile); });
  for (std::size_t at = 0; at < oldFile.size(); at += kReadBlockSize) {
    if (!checker.Feed(oldFile.substr(at, kReadBlockSize))) break;
  }
  return checker.Finish();
}

namespace {

// The evidence of the whole file at path, read once more; none when it
// cannot be read.
CodePageEvidence EvidenceOfFile(const char* path) {
  CodePageEvidence evidence;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return evidence;
  std::vector<char> block(kReadBlockSize);
  std::size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    const std::string_view bytes(block.data(), got);
    const std::size_t eof = bytes.find(kEndOfFile);
    evidence.Add(bytes.substr(0, eof));
    if (eof != std::string_view::npos) break;
  }
  std::fclose(file);
  return evidence;
}

FileCheck CheckStream(std::FILE* file, const LeadByteSet& leads, const CheckSettings& settings,
                      std::function<CodePageEvidence()> wholeFileEvidence) {
  Checker checker(leads, settings, std::move(wholeFileEvidence));
  std::vector<char> block(kReadBlockSize);
  std::size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    if (!checker.Feed({block.data(), got})) break;
  }
  if (std::ferror(file) != 0)
    return WholeFileError(std::string("can't read: ") + std::strerror(errno));
  return checker.Finish();
}

}  // namespace

FileCheck CheckOldFile(const char* path, const LeadByteSet& leads, const CheckSettings& settings) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return WholeFileError("can't open: " +
                          std::error_code(EISDIR, std::generic_category()).message());
  }
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return WholeFileError(std::string("can't open: ") + std::strerror(errno));
  std::error_code sizeError;
  const bool regular = std::filesystem::is_regular_file(path, sizeError);
  // Blocks are read whole into our own buffer: a stream buffer would only be copied through.
  std::setvbuf(file, nullptr, _IONBF, 0);
  // A pipe or device is read once: the code pages it shows are those seen so far.
  FileCheck check = CheckStream(
      file, leads, settings,
      regular ? std::function<CodePageEvidence()>([path] { return EvidenceOfFile(path); })
              : std::function<CodePageEvidence()>());
  std::fclose(file);
  return check;
}

FileCheck CheckOldStream(std::FILE* stream, const LeadByteSet& leads,
                         const CheckSettings& settings) {
  return CheckStream(stream, leads, settings, {});
}
