/*
 * Follows the normaliser byte by byte: Took is called for each byte it handles, and SkippedRun for
 * each run it drops. Along the way it tracks line and column, the current token and where the
 * current definition began. From these it records surprises in m_record, maps each stored byte's
 * index to its source line, and lists the lines bytes were stored from. TakeThrough hands over the
 * records up to a definition's last line and leaves later ones for the next call.
 */
#include "check/reading/reading_recorder.h"

#include <algorithm>
#include <utility>
#include <variant>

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
  constexpr std::size_t kBlock = 240;  // a multiple of 16 below 256
  std::size_t count = 0;
  std::size_t at = 0;
  for (; at + kBlock <= bytes.size(); at += kBlock) {
    unsigned char inBlock = 0;
    for (std::size_t i = 0; i < kBlock; ++i) inBlock += bytes[at + i] == kLineFeed;
    count += inBlock;
  }
  // inBlock never exceeds 240, so it cannot wrap. Bytes after the last full block are counted
  // singly: 500 bytes make two blocks of 240, then 20 single bytes.
  for (; at < bytes.size(); ++at) count += bytes[at] == kLineFeed;
  return count;
}

std::size_t LineOfSeen(const Seen& seen) {
  return std::visit([](const auto& one) { return one.line; }, seen);
}

// Moves the items of from on lines up to lastLine to the end of to, in order.
template <typename T, typename LineOf>
void MoveThrough(std::vector<T>& from, std::vector<T>& to, std::size_t lastLine, LineOf lineOf) {
  // Kept items are moved down in place and keep their order; the address test avoids moving an
  // item onto itself.
  std::size_t kept = 0;
  for (T& item : from) {
    if (lineOf(item) <= lastLine) {
      to.push_back(std::move(item));
    } else {
      if (&from[kept] != &item) from[kept] = std::move(item);
      ++kept;
    }
  }
  from.resize(kept);
}

}  // namespace

ReadingRecord ReadingRecorder::TakeThrough(std::size_t lastLine) {
  ReadingRecord taken;
  MoveThrough(m_record.seen, taken.seen, lastLine, LineOfSeen);
  MoveThrough(m_record.tokens, taken.tokens, lastLine,
              [](const TokenSeen& token) { return token.line; });
  return taken;
}

void ReadingRecorder::Took(NormaliserRule rule, char b, std::size_t at) {
  using Rule = NormaliserRule;
  // It is read and cleared first, so only the byte right after a token byte sees it set.
  const bool afterTokenByte = m_afterTokenByte;
  m_afterTokenByte = false;
  // An at of static_cast<std::size_t>(-1) marks a byte that was not stored; only stored bytes get
  // a line in m_lineOf.
  if (at != static_cast<std::size_t>(-1)) {
    if (m_storedLines.empty() || m_storedLines.back() != m_line) m_storedLines.push_back(m_line);
    // An at equal to the size extends m_lineOf, while a smaller at is remapped to the current
    // line.
    if (at == m_lineOf.size()) {
      m_lineOf.push_back(static_cast<std::uint32_t>(m_line));
    } else {
      m_lineOf[at] = static_cast<std::uint32_t>(m_line);
    }
    // At most one ZeroByteSeen is recorded per line, and m_zeroByteAt keeps only the first zero
    // byte stored.
    if (b == kZeroByte && m_zeroByteLine != m_line) {
      m_zeroByteLine = m_line;
      if (!m_zeroByteAt) m_zeroByteAt = at;
      m_record.seen.emplace_back(ZeroByteSeen{m_line, m_column});
    }
  }
  switch (rule) {
    case Rule::kFinalLineFeed:
      EndToken();
      m_lastStored = Stored::kLineEnd;
      return;  // no byte of the file
    case Rule::kBlank:
      // A blank inside a token is noted, so that if another byte of the same token follows,
      // StoreTokenByte marks blanks as dropped.
      if (m_tokenLength != 0) m_blankAfterTokenByte = true;
      break;
    case Rule::kBackslash:
      break;
    case Rule::kCommentStart:
      if (afterTokenByte && m_tokenLine == m_line) CommentAfterToken();
      break;
    case Rule::kLineFeed:
    case Rule::kCommentEnd:
      if (at == static_cast<std::size_t>(-1)) {
        LineFeedDropped();
        break;
      }
      [[fallthrough]];
    default:
      // A stored line feed ends the definition, so the next token byte or delimiter starts a new
      // one.
      if (b == kLineFeed) {
        EndToken();
        m_lastStored = Stored::kLineEnd;
        m_joinedLine = 0;
      } else if (rule != Rule::kSecondByte && rule != Rule::kLeadByte && IsDelimiter(b)) {
        if (rule == Rule::kEscaped) {
          // The start column is the one before the delimiter, and the token is stored with its
          // delimiter appended.
          m_record.tokens.push_back({TokenSeen::Kind::kEscapedDelimiter, std::string(Token()) + b,
                                     m_line, m_column - 1, m_column});
        }
        StoreDelimiter(rule, b);
      } else {
        StoreTokenByte(rule, b, at);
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
  // A fromComment run continues a comment already under way, so its first byte cannot start one.
  if (!fromComment && run.front() == kNumberSign && afterTokenByte && m_tokenLine == m_line) {
    CommentAfterToken();
  }
  if (const std::size_t lineFeeds = CountLineFeeds(run)) {
    LineFeedDropped();
    m_line += lineFeeds;
    // Example: the run "  # x\n\t " has one line feed, at index 5, so the line goes up by one and
    // the column becomes 8 - 6 = 2.
    m_column = run.size() - (run.rfind(kLineFeed) + 1);
    m_blankAfterTokenByte = false;
    return;
  }
  if (!fromComment && IsBlank(run.front()) && m_tokenLength != 0) m_blankAfterTokenByte = true;
  m_column += run.size();
}

// Dropped after a comma or colon: the definition goes on.
void ReadingRecorder::LineFeedDropped() {
  EndToken();
  // After a comma or colon the definition continues, and StoreTokenByte checks this flag on the
  // next line.
  if (m_lastStored == Stored::kDelimiter) m_goesOn = true;
  m_joinedLine = 0;
}

void ReadingRecorder::CommentAfterToken() {
  m_record.tokens.push_back(
      {TokenSeen::Kind::kCommentSign, std::string(Token()), m_line, m_tokenStart, m_column});
}

void ReadingRecorder::StoreTokenByte(NormaliserRule rule, char b, std::size_t at) {
  // Resetting the name length lets EndToken take this definition's first token as its name.
  if (m_lastStored == Stored::kNothing || m_lastStored == Stored::kLineEnd) {
    m_definitionLine = m_line;
    m_definitionNameLength = 0;
  }
  if (m_goesOn) {
    // The line the definition goes on into begins with a token, not with a
    // comma or colon: it may have been meant as a definition of its own.
    m_goesOn = false;
    if (m_line != m_definitionLine) {
      m_joinedLine = m_line;
      m_joinedBy = m_lastDelimiter;
      m_joinedByLine = m_lastDelimiterLine;
    }
  }
  if (m_tokenLength == 0) {
    m_tokenAt = at;
    m_tokenLine = m_line;
    m_tokenStart = m_column;
  } else if (m_blankAfterTokenByte) {
    m_blanksDropped = true;
  }
  m_blankAfterTokenByte = false;
  ++m_tokenLength;
  m_tokenEnd = m_column;
  // Only a carriage return taken by the ordinary rule counts, and only the first one in a token.
  if (rule == NormaliserRule::kOrdinary && b == kCarriageReturn && m_carriageReturn == kNone)
    m_carriageReturn = m_column;
  m_lastStored = Stored::kTokenByte;
}

void ReadingRecorder::StoreDelimiter(NormaliserRule rule, char b) {
  // A delimiter taken by the kJoin rule never starts a new definition, even after a line end.
  if (rule != NormaliserRule::kJoin &&
      (m_lastStored == Stored::kNothing || m_lastStored == Stored::kLineEnd)) {
    m_definitionLine = m_line;
    m_definitionNameLength = 0;
  }
  m_lastDelimiter = b;
  m_lastDelimiterLine = m_line;
  m_goesOn = false;
  // This fires only for a colon on the joined line itself, because every line feed, stored or
  // dropped, resets m_joinedLine.
  if (b == oldformat::kColon && m_joinedLine == m_line) {
    m_record.seen.emplace_back(JoinSeen{
        m_line, m_definitionLine, std::string(m_area + m_definitionNameAt, m_definitionNameLength),
        m_joinedByLine, m_joinedBy});
    m_joinedLine = 0;
  }
  EndToken();
  m_lastStored = Stored::kDelimiter;
}

void ReadingRecorder::EndToken() {
  if (m_blanksDropped) {
    m_record.tokens.push_back({TokenSeen::Kind::kDroppedBlanks, std::string(Token()), m_tokenLine,
                               m_tokenStart, m_tokenEnd});
  }
  if (m_carriageReturn != kNone) {
    m_record.seen.emplace_back(
        CarriageReturnSeen{m_tokenLine, m_carriageReturn, std::string(Token())});
  }
  m_carriageReturn = kNone;
  // An empty token, as between two delimiters, leaves the length at zero, so the next token with
  // bytes becomes the name.
  if (m_definitionNameLength == 0) {
    m_definitionNameAt = m_tokenAt;
    m_definitionNameLength = m_tokenLength;
  }
  m_tokenLength = 0;
  m_blankAfterTokenByte = false;
  m_blanksDropped = false;
}
