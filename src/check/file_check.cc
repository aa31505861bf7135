#include "check/file_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

#include "check/block_check.h"
#include "check/directives.h"
#include "check/finding_teller.h"
#include "check/fix_check.h"
#include "check/fix_settling.h"
#include "check/kept_lines.h"
#include "check/parsed_definitions.h"
#include "check/reading_recorder.h"
#include "check/rules/alias_names.h"
#include "check/rules/byte_rules.h"
#include "check/rules/definition_rules.h"
#include "check/rules/directive_rule.h"
#include "check/rules/joined_line.h"
#include "check/rules/member_findings.h"
#include "check/rules/token_rules.h"
#include "check/text_window.h"
#include "check/told_places.h"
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
// definitions of the text it stores; runs the rules over both; and tells
// each finding once its line is final.
class BlockCheck::Checker {
 public:
  Checker(const LeadByteSet& leads, const CheckSettings& settings,
          std::function<CodePageEvidence()> wholeFileEvidence)
      : m_leads(leads),
        m_hasLeads(!leads.IsEmpty()),
        m_settings(settings),
        m_wholeFileEvidence(std::move(wholeFileEvidence)),
        m_window(leads, settings.scanPath, m_recorder),
        m_teller(settings, m_lines, m_directives, m_result) {}

  bool Feed(std::string_view block) {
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
    m_teller.TellStop();
    return std::move(m_result);
  }

 private:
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
    m_zeroScanned = 0;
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
    if (m_settings.maxErrors != 0) {
      TakeSeen();
      m_teller.StopAtErrorLimit(ParsedText());
    }
    if (!m_teller.Stopped()) Tell(before);
  }

  // A zero byte outside a comment fails the conversion, and a file that has
  // one is most likely no text: nothing after its line is read.
  void CheckZeroByte() {
    const std::string_view text = m_window.Text();
    const void* zero = std::memchr(text.data() + m_zeroScanned, '\0', text.size() - m_zeroScanned);
    m_zeroScanned = text.size();
    if (zero == nullptr) return;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
    const std::size_t line = m_recorder.LineOf(at);
    Parse(false, at);
    Stop(line, "binary file: the rest of the file is not read");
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
    CheckLoneLeadByte(line, start, tokens);
    m_definitions.Add(firstLine, lastLine);
    m_directives.Definition(firstLine, lastLine);
    if (verdict == Definition::kAlias) {
      AddAlias(firstLine, lastLine, m_window.Base() + start, line, tokens);
      CheckMembers(firstLine, lastLine, tokens[0]);
      m_lastDefinition = {firstLine, lastLine};
    } else if (line.find('\0') == std::string_view::npos) {  // else told already
      m_told.AddFailingDefinition(firstLine, lastLine);
      DefinitionError(verdict, line, firstLine, lastLine, tokens);
      m_lastDefinition = {0, 0};
    }
  }

  void CheckMembers(std::size_t firstLine, std::size_t lastLine, std::string_view name) {
    std::vector<std::string_view> lines;
    if (!m_definitions.SourceLines(firstLine, lastLine, &lines)) return;
    TakeSeen();  // the lines read into this definition are known by now
    const auto swallowed = [&](std::size_t line) { return m_told.Swallowed(line); };
    FixCheck fixWorks;
    if (m_settings.checkFixes && m_settings.warningTexts) {
      fixWorks = [&](std::size_t at, const Fix& fix, Finding finding) {
        return FixWorks(lines, at, fix, finding, m_leads);
      };
    }
    for (Diagnostic& d :
         MemberFindings(firstLine, lines, name, m_leads, swallowed, fixWorks, m_told.Members())) {
      m_teller.Add(std::move(d));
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
        m_teller.Add(std::move(*again));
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
        return m_definitions.SourceLines(m_lastDefinition.first, lastLine, &lines) &&
               FixWorks(lines, firstLine - m_lastDefinition.first, fix, Finding::kIndentedLine,
                        m_leads);
      };
    }
    m_teller.Add(DefinitionRule(definition, fixWorks));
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
    m_teller.Add(LoneLeadByteRule(n, column, line[at], last, kept));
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
      m_teller.Add(std::move(*d));
    }
  }

  const CodePageEvidence& Evidence() {
    if (!m_wholeEvidenceRead && m_wholeFileEvidence) {
      m_wholeEvidenceRead = true;
      m_evidence = m_wholeFileEvidence();
    }
    return m_evidence;
  }

  // Runs the rules on what the reader saw so far.
  void TakeSeen() {
    std::vector<Seen>& seen = m_recorder.Record().seen;
    for (const Seen& one : seen) {
      if (const auto* zero = std::get_if<ZeroByteSeen>(&one)) {
        m_teller.Add(ZeroByteRule(*zero));
      } else if (const auto* carriageReturn = std::get_if<CarriageReturnSeen>(&one)) {
        m_teller.Add(CarriageReturnRule(*carriageReturn));
      } else if (const auto* join = std::get_if<JoinSeen>(&one)) {
        m_told.AddSwallowedLine(join->line);
        m_teller.Add(JoinedLineRule(*join));
      }
    }
    seen.clear();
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
        const auto [first, last] = m_definitions.Around(token.line);
        std::vector<std::string_view> lines;
        return first != 0 && m_definitions.SourceLines(first, last, &lines) &&
               FixWorks(lines, token.line - first, fix, finding, m_leads);
      };
      if (std::optional<Diagnostic> d = TokenRule(token, m_lines.Line(token.line), fixWorks)) {
        m_teller.Add(std::move(*d));
      }
    }
    tokens.resize(kept);
  }

  // Runs the rules that wait for whole lines on those before `before`
  // (kEveryLine: all of them), tells every finding there in the order of
  // lines, and forgets those lines.
  void Tell(std::size_t before) {
    CheckCodePages(before);
    TakeSeen();
    JudgeTokens(before);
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
  std::size_t m_zeroScanned = 0;
  ToldPlaces m_told;
  std::pair<std::size_t, std::size_t> m_lastDefinition{0, 0};
  ParsedDefinitions m_definitions{m_lines};
  AliasNames m_names;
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
