/*
 * Follows the normaliser byte by byte, keeping each stored byte's source line, the current line
 * and column, the token being built and the definition it belongs to. Took handles one rule's byte
 * and SkippedRun a whole dropped run; both feed StoreTokenByte, StoreDelimiter, EndToken and
 * LineFeedDropped, which share the token and definition state. Zero bytes, carriage returns and
 * swallowed lines are reported at once. Dropped blanks, comment signs and escaped delimiters wait
 * in m_quotes until QuoteLines is called with a line past them, so their written line can be
 * quoted and a fix offered.
 */
#include "check/reading_recorder.h"

#include <algorithm>
#include <utility>

#include "check/quoted.h"
#include "oldformat/format_bytes.h"

namespace {

using oldformat::IsBlank;
using oldformat::IsDelimiter;
using oldformat::kBackslash;
using oldformat::kCarriageReturn;
using oldformat::kLineFeed;
using oldformat::kNumberSign;
using oldformat::kZeroByte;

// Line feeds in bytes, counted in blocks whose count fits in a byte: a loop
// compilers turn into sixteen bytes a step even at -O2, which std::count's
// wide counter is not (three instructions a byte).
std::size_t CountLineFeeds(std::string_view bytes) {
  // Each block's count is kept in an unsigned char, so at most 240 matches cannot wrap past 255.
  constexpr std::size_t kBlock = 240;  // a multiple of 16 below 256
  std::size_t count = 0;
  std::size_t at = 0;
  for (; at + kBlock <= bytes.size(); at += kBlock) {
    unsigned char inBlock = 0;
    for (std::size_t i = 0; i < kBlock; ++i) inBlock += bytes[at + i] == kLineFeed;
    count += inBlock;
  }
  // The tail shorter than a block is counted byte by byte.
  for (; at < bytes.size(); ++at) count += bytes[at] == kLineFeed;
  return count;
}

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

}  // namespace

void ReadingRecorder::Took(NormaliserRule rule, char b, std::size_t at) {
  using Rule = NormaliserRule;
  // The flag holds only for the byte right after a token byte: it is cleared here and set again
  // below when this byte is a token byte too.
  const bool afterTokenByte = m_afterTokenByte;
  m_afterTokenByte = false;
  // An at of -1 marks a byte the normaliser dropped; only stored bytes get a line.
  if (at != static_cast<std::size_t>(-1)) {
    if (m_storedLines.empty() || m_storedLines.back() != m_line) m_storedLines.push_back(m_line);
    // An at equal to the size appends; a smaller at reuses an offset already seen and overwrites
    // its line.
    if (at == m_lineOf.size()) {
      m_lineOf.push_back(static_cast<std::uint32_t>(m_line));
    } else {
      m_lineOf[at] = static_cast<std::uint32_t>(m_line);
    }
    // m_zeroByteLine limits the error to one per line.
    if (b == kZeroByte && m_zeroByteLine != m_line) {
      m_zeroByteLine = m_line;
      Error(m_line, Finding::kZeroByte,
            "zero byte (0x00) outside a comment: the conversion fails; remove it");
    }
  }
  switch (rule) {
    case Rule::kFinalLineFeed:
      EndToken();
      m_lastStored = Stored::kLineEnd;
      // The final line feed is added, not read, so line and column do not move.
      return;  // no byte of the file
    case Rule::kBlank:
      // Blanks count only inside an open token; a later token byte then marks them as dropped.
      if (!m_token.empty()) m_blankAfterTokenByte = true;
      break;
    case Rule::kBackslash:
      break;
    case Rule::kCommentStart:
      if (afterTokenByte && m_tokenLine == m_line) WarnCommentAfterToken();
      break;
    case Rule::kLineFeed:
    case Rule::kCommentEnd:
      // A line feed or comment end the normaliser dropped may let the definition go on; stored
      // ones fall through to the default handling.
      if (at == static_cast<std::size_t>(-1)) {
        LineFeedDropped();
        break;
      }
      [[fallthrough]];
    default:
      if (b == kLineFeed) {
        EndToken();
        m_lastStored = Stored::kLineEnd;
        m_joinedLine = 0;
      } else if (rule != Rule::kSecondByte && rule != Rule::kLeadByte && IsDelimiter(b)) {
        if (rule == Rule::kEscaped) {
          // Quoted with the delimiter appended, from the backslash's column to the delimiter's.
          m_quotes.push_back(
              {Quote::Kind::kEscapedDelimiter, m_token + b, m_line, m_column - 1, m_column});
        }
        StoreDelimiter(rule, b);
      } else {
        StoreTokenByte(rule, b);
        m_afterTokenByte = true;
      }
  }
  if (b == kLineFeed) {
    ++m_line;
    m_column = 0;
    m_blankAfterTokenByte = false;
  } else {
    ++m_column;
  }
}

// A run holds blanks, comments and dropped line feeds only: what each of
// those does in Took, all at once.
void ReadingRecorder::SkippedRun(std::string_view run, bool fromComment) {
  const bool afterTokenByte = m_afterTokenByte;
  m_afterTokenByte = false;
  // A run from a comment goes on with an earlier comment; only a fresh '#' straight after a token
  // byte on its line has cut a word.
  if (!fromComment && run.front() == kNumberSign && afterTokenByte && m_tokenLine == m_line) {
    WarnCommentAfterToken();
  }
  if (const std::size_t lineFeeds = CountLineFeeds(run)) {
    LineFeedDropped();
    m_line += lineFeeds;
    // The column is what follows the last line feed: run "x\n  " has size 4 and its line feed at
    // 1, giving column 2.
    m_column = run.size() - (run.rfind(kLineFeed) + 1);
    m_blankAfterTokenByte = false;
    return;
  }
  if (!fromComment && IsBlank(run.front()) && !m_token.empty()) m_blankAfterTokenByte = true;
  m_column += run.size();
}

// Dropped after a comma or colon: the definition goes on.
void ReadingRecorder::LineFeedDropped() {
  EndToken();
  // Only after a comma or colon does a dropped line feed let the definition go on into the next
  // line.
  if (m_lastStored == Stored::kDelimiter) m_goesOn = true;
  m_joinedLine = 0;
}

void ReadingRecorder::WarnCommentAfterToken() {
  m_quotes.push_back({Quote::Kind::kCommentSign, m_token, m_line, m_tokenStart, m_column});
}

void ReadingRecorder::QuoteLines(std::size_t beforeLine, const QuoteContext& context) {
  std::size_t kept = 0;
  // Compacts in place: quotes on beforeLine or later move to the front and stay; earlier ones are
  // reported or dropped, and resize cuts the rest.
  for (Quote& quote : m_quotes) {
    if (quote.line >= beforeLine) {
      if (&m_quotes[kept] != &quote) m_quotes[kept] = std::move(quote);
      ++kept;
    } else if (context.toldOf(quote.line, quote.start, quote.end,
                              quote.kind == Quote::Kind::kDroppedBlanks ? Finding::kDroppedBlanks
                              : quote.kind == Quote::Kind::kCommentSign
                                  ? Finding::kCommentAfterToken
                                  : Finding::kOther)) {
      // When toldOf holds for the quote's place and finding, the quote is dropped without a
      // diagnostic.
      continue;
    } else if (quote.kind == Quote::Kind::kDroppedBlanks) {
      QuoteDroppedBlanks(quote, context);
    } else if (quote.kind == Quote::Kind::kCommentSign) {
      QuoteCommentSign(quote, context);
    } else {
      // The stored token ends with the delimiter; it is split off so the message names both.
      const char b = quote.token.back();
      quote.token.pop_back();
      Diagnostic d{quote.line, Diagnostic::Kind::kWarning,
                   std::string("'\\") + b + "' still separates: a backslash does not keep '" + b +
                       "' inside a name or member (here after " + Quoted(quote.token) +
                       "); the old format cannot hold it, so rename without it",
                   Finding::kEscapedSeparator, quote.start};
      d.length = 2;  // the backslash and the delimiter
      m_diagnostics.push_back(std::move(d));
    }
  }
  m_quotes.resize(kept);
}

void ReadingRecorder::QuoteDroppedBlanks(const Quote& quote, const QuoteContext& context) {
  const std::string written = AsWritten(quote, quote.end);
  std::string text =
      "blanks dropped inside " + Quoted(written) + ": it converts as " + Quoted(quote.token);
  Fix fix{quote.start, written.size(), BlanksEscaped(written)};
  // The fix is offered only when the line reaches past the token's end and the context accepts it.
  const bool works = m_lines.Line(quote.line).size() > quote.end &&
                     context.fixWorks(quote.line, fix, Finding::kDroppedBlanks);
  text += works ? "; write " + Quoted(fix.text) + " to keep them"
                : "; the old format cannot keep them here";
  Diagnostic d{quote.line,      Diagnostic::Kind::kWarning,
               std::move(text), Finding::kDroppedBlanks,
               quote.start,     {}};
  if (works) d.fix = std::move(fix);
  m_diagnostics.push_back(std::move(d));
}

void ReadingRecorder::QuoteCommentSign(const Quote& quote, const QuoteContext& context) {
  // The word the number sign stands in, up to a blank or delimiter.
  std::size_t end = quote.end + 1;
  const std::string_view line = m_lines.Line(quote.line);
  while (end < line.size() && !IsBlank(line[end]) && !IsDelimiter(line[end])) ++end;
  const std::string written = AsWritten(quote, end - 1);
  const std::size_t before = quote.end - quote.start;
  const std::string beforeSign = before <= written.size() ? written.substr(0, before) : quote.token;
  std::string text = "'#' right after " + Quoted(beforeSign) +
                     " starts a comment: " + Quoted(written) + " converts as " +
                     Quoted(quote.token);
  // Puts a backslash before the '#': token "ab" with '#' at column 2 in "ab#c" gives before 2,
  // beforeSign "ab" and the fix "ab\#c".
  Fix fix{quote.start, written.size(),
          beforeSign + "\\" + written.substr(std::min(before, written.size()))};
  const bool works = line.size() >= end && end > quote.end &&
                     context.fixWorks(quote.line, fix, Finding::kCommentAfterToken);
  text += works
              ? "; write " + Quoted(fix.text) + " to keep the '#', or put a blank before a comment"
              : "; put a blank before a comment";
  Diagnostic d{quote.line,      Diagnostic::Kind::kWarning,
               std::move(text), Finding::kCommentAfterToken,
               quote.start,     {}};
  if (works) d.fix = std::move(fix);
  m_diagnostics.push_back(std::move(d));
}

void ReadingRecorder::StoreTokenByte(NormaliserRule rule, char b) {
  // A token byte after nothing or a line end begins a new definition; its name is set when its
  // first token ends.
  if (m_lastStored == Stored::kNothing || m_lastStored == Stored::kLineEnd) {
    m_definitionLine = m_line;
    m_definitionName.clear();
  }
  if (m_goesOn) {
    // The line the definition goes on into begins with a token, not with a
    // comma or colon: it may have been meant as a definition of its own.
    m_goesOn = false;
    // Only a different line from the definition's counts as joined, and it is watched until a
    // colon or its line end.
    if (m_line != m_definitionLine) {
      m_joinedLine = m_line;
      m_joinedBy = m_lastDelimiter;
      m_joinedByLine = m_lastDelimiterLine;
    }
  }
  // The first byte fixes the token's line and start column; a later byte after blanks records that
  // blanks were dropped inside it.
  if (m_token.empty()) {
    m_tokenLine = m_line;
    m_tokenStart = m_column;
  } else if (m_blankAfterTokenByte) {
    m_blanksDropped = true;
  }
  m_blankAfterTokenByte = false;
  m_token += b;
  m_tokenEnd = m_column;
  if (rule == NormaliserRule::kOrdinary && b == kCarriageReturn) m_carriageReturn = true;
  m_lastStored = Stored::kTokenByte;
}

void ReadingRecorder::StoreDelimiter(NormaliserRule rule, char b) {
  // A delimiter from the join rule never begins a new definition.
  if (rule != NormaliserRule::kJoin &&
      (m_lastStored == Stored::kNothing || m_lastStored == Stored::kLineEnd)) {
    m_definitionLine = m_line;
    m_definitionName.clear();
  }
  m_lastDelimiter = b;
  m_lastDelimiterLine = m_line;
  m_goesOn = false;
  // A colon on a joined line means it read as a definition of its own; the warning is given once,
  // then the watch ends.
  if (b == oldformat::kColon && m_joinedLine == m_line) {
    Warn(m_line, Finding::kSwallowedLine,
         "this line goes on with " + Quoted(m_definitionName) + " from line " +
             std::to_string(m_definitionLine) + ", since line " + std::to_string(m_joinedByLine) +
             " ends in '" + m_joinedBy + "'; give " + Quoted(m_definitionName) +
             " its members before this line, or begin this line with ',' if it lists more");
    m_joinedLine = 0;
  }
  EndToken();
  m_lastStored = Stored::kDelimiter;
}

void ReadingRecorder::EndToken() {
  if (m_blanksDropped) {
    m_quotes.push_back(
        {Quote::Kind::kDroppedBlanks, m_token, m_tokenLine, m_tokenStart, m_tokenEnd});
  }
  if (m_carriageReturn) {
    Warn(m_tokenLine, Finding::kCarriageReturn,
         "a carriage return (0x0D) not followed by a line feed stays in " + Quoted(m_token) +
             "; remove it, or end lines with LF or CR LF only");
  }
  m_carriageReturn = false;
  // The first token ended since the definition began becomes its name.
  if (m_definitionName.empty()) m_definitionName = m_token;
  m_token.clear();
  m_blankAfterTokenByte = false;
  m_blanksDropped = false;
}

// The token as the file has it, from its first byte to endColumn on its line.
std::string ReadingRecorder::AsWritten(const Quote& quote, std::size_t endColumn) const {
  const std::string_view line = m_lines.Line(quote.line);
  // A start past the line's end falls back to the token as stored.
  if (quote.start >= line.size()) return quote.token;
  return std::string(line.substr(quote.start, endColumn + 1 - quote.start));
}

void ReadingRecorder::Warn(std::size_t line, std::string text) {
  m_diagnostics.push_back({line, Diagnostic::Kind::kWarning, std::move(text)});
}

void ReadingRecorder::Warn(std::size_t line, Finding finding, std::string text) {
  m_diagnostics.push_back({line, Diagnostic::Kind::kWarning, std::move(text), finding});
}

void ReadingRecorder::Error(std::size_t line, Finding finding, std::string text) {
  m_diagnostics.push_back({line, Diagnostic::Kind::kError, std::move(text), finding});
}
