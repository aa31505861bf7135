/*
 * Runs every rule over one definition record and hands each finding to context.add.
 * JudgeDefinition calls the steps in a fixed order, and ToldPlaces ties them together. JudgeSeen
 * marks swallowed lines before JudgeMembers skips them. JudgeFailure marks failing definitions,
 * and the code-page step marks second bytes. JudgeTokens runs last and skips any token whose place
 * and finding are already covered, so this order decides which rule speaks of a byte. Fix checks
 * run FixWorks over the definition's source lines, and only when context.offerFixes is set.
 */
#include "check/rules/judge.h"

#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "check/rules/byte_rules.h"
#include "check/rules/definition_rules.h"
#include "check/rules/fix_check.h"
#include "check/rules/joined_line.h"
#include "check/rules/member_findings.h"
#include "check/rules/token_rules.h"
#include "oldformat/format_bytes.h"

namespace {

void JudgeSeen(const std::vector<Seen>& seen, JudgeContext& context) {
  for (const Seen& one : seen) {
    if (const auto* zero = std::get_if<ZeroByteSeen>(&one)) {
      context.add(ZeroByteRule(*zero));
    } else if (const auto* carriageReturn = std::get_if<CarriageReturnSeen>(&one)) {
      context.add(CarriageReturnRule(*carriageReturn));
    } else if (const auto* join = std::get_if<JoinSeen>(&one)) {
      // The swallowed line is recorded before its warning, so that JudgeMembers, run later, leaves
      // that line's plain members alone.
      context.told.AddSwallowedLine(join->line);
      context.add(JoinedLineRule(*join));
    }
  }
}

// Only a line that a byte was stored from is kept, and only such a line can
// hold a pair: with no code page, a line of blanks and a comment has no
// byte of 0x80 or more before its number sign.
void JudgeCodePages(std::size_t n, std::string_view whole, JudgeContext& context) {
  // The line is cut at the end-of-file marker, so the bytes after it are not judged. With no
  // marker, find gives npos and the whole line stays.
  const std::string_view line = whole.substr(0, whole.find(oldformat::kEndOfFile));
  std::vector<std::size_t> secondBytes;
  std::optional<Diagnostic> d = CodePageFinding(line, n, context.evidence, &secondBytes);
  if (!d) return;
  // The second bytes' columns are recorded so that token rules can skip what this warning already
  // covers.
  for (const std::size_t at : secondBytes) context.told.AddCodePagePair(n, at);
  context.add(std::move(*d));
}

// lines are those of the definition the tokens are in, the first being line
// first; none when it is not known or a line of it is kept only in part.
void JudgeTokens(const std::vector<TokenSeen>& tokens, std::size_t first,
                 const std::vector<std::string_view>* lines, JudgeContext& context) {
  for (const TokenSeen& token : tokens) {
    if (context.told.Covers(token.line, token.start, token.end, FindingOf(token.kind))) continue;
    // token.line - first indexes the token's line within the definition's lines. It is used only
    // when those lines are known and whole.
    const LineFixCheck fixWorks = [&](const Fix& fix, Finding finding) {
      return context.offerFixes && lines != nullptr &&
             FixWorks(*lines, token.line - first, fix, finding, context.leads);
    };
    if (std::optional<Diagnostic> d = TokenRule(token, context.lines.Line(token.line), fixWorks)) {
      context.add(std::move(*d));
    }
  }
}

void JudgeLoneLead(const DefinitionRecord& record, JudgeContext& context) {
  if (!record.loneLead) return;
  const CStringArray& tokens = record.tokens;
  const std::string_view last = tokens.empty() ? std::string_view() : tokens[tokens.size() - 1];
  // kept is true when the normalised text still ends with the last token and that token has more
  // than the lead byte. Then the lead stays in the written token: with text "a: bX", the last
  // token "bX" is kept.
  const bool kept = last.size() > 1 && record.text.substr(record.text.size() - last.size()) == last;
  const LoneLeadSeen& lead = *record.loneLead;
  context.add(LoneLeadByteRule(lead.line, lead.column, record.text[lead.at], last, kept));
}

void JudgeAlias(const DefinitionRecord& record, JudgeContext& context) {
  // Only what the converter would write is compared: the names past what
  // it holds would cost memory without end.
  if (record.comparable) {
    if (std::optional<Diagnostic> again = context.names.Add(
            record.name, record.firstLine, record.lastLine, record.text, context.worded)) {
      context.add(std::move(*again));
    }
  }
}

void JudgeMembers(const DefinitionRecord& record, JudgeContext& context) {
  // Members are judged only when every line of the definition is whole.
  if (!record.linesWhole) return;
  const auto swallowed = [&](std::size_t line) { return context.told.Swallowed(line); };
  FixCheck fixWorks;
  if (context.offerFixes) {
    fixWorks = [&](std::size_t at, const Fix& fix, Finding finding) {
      return FixWorks(record.lines, at, fix, finding, context.leads);
    };
  }
  for (Diagnostic& d : MemberFindings(record.firstLine, record.lines, record.tokens[0],
                                      context.leads, swallowed, fixWorks, context.told.Members())) {
    context.add(std::move(d));
  }
}

void JudgeFailure(const DefinitionRecord& record, std::pair<std::size_t, std::size_t> previous,
                  JudgeContext& context) {
  // The failing range is recorded before the rule runs.
  context.told.AddFailingDefinition(record.firstLine, record.lastLine);
  const FailedDefinition definition{*record.verdict,
                                    record.text,
                                    context.lines.Line(record.firstLine),
                                    context.lines.Cut(record.firstLine),
                                    record.firstLine,
                                    record.lastLine,
                                    record.tokens,
                                    previous.second};
  JoinFixCheck fixWorks;
  if (context.offerFixes && previous.second != 0) {
    fixWorks = [&](const Fix& fix) {
      std::vector<std::string_view> lines;
      // The lines run from the first line of the definition before to this one's last line. The
      // fix lands on this definition's first line at index record.firstLine - previous.first. If
      // SourceLines cannot give them, no fix is offered.
      return context.definitions.SourceLines(previous.first, record.lastLine, &lines) &&
             FixWorks(lines, record.firstLine - previous.first, fix, Finding::kIndentedLine,
                      context.leads);
    };
  }
  context.add(DefinitionRule(definition, fixWorks));
}

}  // namespace

void JudgeDefinition(const DefinitionRecord& record, std::pair<std::size_t, std::size_t> previous,
                     JudgeContext& context) {
  JudgeLoneLead(record, context);
  const bool alias = record.verdict == Definition::kAlias;
  // Only an alias has its name compared and its members judged. Any other verdict is a failure,
  // and a record with no verdict gets neither.
  if (alias) {
    JudgeAlias(record, context);
  } else if (record.verdict) {
    JudgeFailure(record, previous, context);
  }
  JudgeSeen(record.read.seen, context);
  if (alias) JudgeMembers(record, context);
  // evidence is unset when the file is read under a code page, and code-page pairs are then not
  // looked for.
  if (context.evidence) {
    for (std::size_t k = 0; k < record.lines.size(); ++k)
      JudgeCodePages(record.firstLine + k, record.lines[k], context);
  }
  // The lines are passed only when all of them are whole. Otherwise token fixes cannot be checked.
  JudgeTokens(record.read.tokens, record.firstLine, record.linesWhole ? &record.lines : nullptr,
              context);
}
