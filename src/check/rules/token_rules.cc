/*
 * Turns each token the reader flagged into a finding. TokenRule dispatches on the token's kind,
 * and each builder words the headline from the token as written on the line and what it converts
 * as. For dropped blanks and for a comment sign, a candidate fix is built and offered only when
 * fixWorks confirms it on the line. Otherwise advice says what the old format cannot do. An
 * escaped separator never gets a fix; its caret spans the backslash and the delimiter.
 */
#include "check/rules/token_rules.h"

#include <algorithm>
#include <string>

#include "check/findings/quoted.h"
#include "check/rules/message.h"
#include "oldformat/format_bytes.h"

namespace {

using oldformat::IsBlank;
using oldformat::IsDelimiter;
using oldformat::kBackslash;

// text with a backslash before each blank or tab that no backslash escapes.
std::string BlanksEscaped(std::string_view text) {
  std::string escaped;
  bool afterBackslash = false;
  for (const char c : text) {
    if (IsBlank(c) && !afterBackslash) escaped += kBackslash;
    afterBackslash = c == kBackslash && !afterBackslash;
    escaped += c;
  }
  return escaped;
}

// The token as the line has it, from its first byte to endColumn.
std::string AsWritten(const TokenSeen& token, std::string_view line, std::size_t endColumn) {
  // endColumn is inclusive. A start beyond the line's end falls back to the converted text.
  if (token.start >= line.size()) return token.token;
  return std::string(line.substr(token.start, endColumn + 1 - token.start));
}

Diagnostic EscapedSeparator(const TokenSeen& token) {
  // The token's last byte is the delimiter, and the bytes before it are named as what it came
  // after.
  const char b = token.token.back();
  const std::string before = token.token.substr(0, token.token.size() - 1);
  Diagnostic d = Said(token.line, Finding::kEscapedSeparator,
                      std::string("'\\") + b + "' still separates: a backslash does not keep '" +
                          b + "' inside a name or member (here after " + Quoted(before) + ")",
                      {"the old format cannot hold it, so rename without it"});
  d.column = token.start;
  d.length = 2;  // the backslash and the delimiter
  return d;
}

Diagnostic DroppedBlanks(const TokenSeen& token, std::string_view line,
                         const LineFixCheck& fixWorks) {
  const std::string written = AsWritten(token, line, token.end);
  const std::string headline =
      "blanks dropped inside " + Named(written) + ": it converts as " + Quoted(token.token);
  Fix fix{token.start, written.size(), BlanksEscaped(written)};
  // The fix is only tried when the line reaches past the token's end. Otherwise the blanks are
  // called unkeepable.
  const bool works = line.size() > token.end && fixWorks(fix, Finding::kDroppedBlanks);
  Diagnostic d = Said(token.line, Finding::kDroppedBlanks, headline,
                      works ? std::vector<std::string>{}
                            : std::vector<std::string>{"the old format cannot keep them here"});
  d.column = token.start;
  if (works) Offer(d, std::move(fix));
  return d;
}

Diagnostic CommentSign(const TokenSeen& token, std::string_view line,
                       const LineFixCheck& fixWorks) {
  // The word the number sign stands in, up to a blank or delimiter.
  std::size_t end = token.end + 1;
  while (end < line.size() && !IsBlank(line[end]) && !IsDelimiter(line[end])) ++end;
  // token.end is the column of the '#', and end is one past the word that holds it. For 'ab#cd ef'
  // with start 0 and the sign at 2, the scan stops at the blank at 5, so written is 'ab#cd' and
  // before is 2.
  const std::string written = AsWritten(token, line, end - 1);
  const std::size_t before = token.end - token.start;
  const std::string beforeSign = before <= written.size() ? written.substr(0, before) : token.token;
  const std::string headline = "'#' right after " + Named(beforeSign) +
                               " starts a comment: " + Quoted(written) + " converts as " +
                               Quoted(token.token);
  // Puts a backslash before the sign. In the 'ab#cd ef' example, 'ab#cd' is replaced by 'ab\#cd'.
  Fix fix{token.start, written.size(),
          beforeSign + "\\" + written.substr(std::min(before, written.size()))};
  const bool works =
      line.size() >= end && end > token.end && fixWorks(fix, Finding::kCommentAfterToken);
  std::vector<std::string> advice;
  // The comment runs to the end of the line: say so when it takes more than
  // the rest of the word.
  std::string_view removed = token.end < line.size() ? line.substr(token.end) : std::string_view();
  while (!removed.empty() && IsBlank(removed.back())) removed.remove_suffix(1);
  // removed runs from the sign to the end of the line, minus trailing blanks. In the example it is
  // '#cd ef', 6 bytes, which is more than the 3 of '#cd', so the advice warns that the rest of the
  // line is lost.
  if (end < line.size() && removed.size() > end - token.end) {
    advice.push_back("the comment removes " + Quoted(removed) + ", all the rest of the line");
  }
  if (!works) advice.emplace_back("put a blank before a comment");
  Diagnostic d = Said(token.line, Finding::kCommentAfterToken, headline, std::move(advice));
  d.column = token.start;
  if (works) Offer(d, std::move(fix));
  return d;
}

}  // namespace

// A value outside the three listed kinds gives kOther.
Finding FindingOf(TokenSeen::Kind kind) {
  switch (kind) {
    case TokenSeen::Kind::kCommentSign:
      return Finding::kCommentAfterToken;
    case TokenSeen::Kind::kDroppedBlanks:
      return Finding::kDroppedBlanks;
    case TokenSeen::Kind::kEscapedDelimiter:
      return Finding::kEscapedSeparator;
  }
  return Finding::kOther;
}

// Returns nothing only for a kind outside the switch. Every listed kind yields a diagnostic.
std::optional<Diagnostic> TokenRule(const TokenSeen& token, std::string_view line,
                                    const LineFixCheck& fixWorks) {
  switch (token.kind) {
    case TokenSeen::Kind::kCommentSign:
      return CommentSign(token, line, fixWorks);
    case TokenSeen::Kind::kDroppedBlanks:
      return DroppedBlanks(token, line, fixWorks);
    case TokenSeen::Kind::kEscapedDelimiter:
      return EscapedSeparator(token);
  }
  return std::nullopt;
}
