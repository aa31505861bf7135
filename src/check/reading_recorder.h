// Follows the normaliser rule by rule: which line of the old file each
// stored byte came from, and the surprises that convert without an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "check/diagnostic.h"
#include "check/kept_lines.h"
#include "oldformat/format_bytes.h"
#include "oldformat/normaliser.h"
#include "table/alias_table.h"

class ReadingRecorder {
 public:
  /// Bytes of normalised text the converter's area holds.
  static constexpr std::size_t kCapacity = CAliasTable::kTextSize - 1;

  explicit ReadingRecorder(const KeptLines& lines) : m_lines(lines) {}

  void Took(NormaliserRule rule, char b, std::size_t at);
  void SkippedRun(std::string_view run, bool fromComment);
  /// The converter's area has run out (kCapacity is the normaliser's
  /// watched capacity).
  void ReachedCapacity() { m_capacityLine = m_line; }

  /// Line of the old file (from 1) that the stored byte at came from.
  std::size_t LineOf(std::size_t at) const { return m_lineOf[at]; }

  /// The line the next byte is on.
  std::size_t CurrentLine() const { return m_line; }

  /// The lines bytes were stored from since the last call, ascending: those
  /// the messages may quote.
  std::vector<std::size_t> TakeStoredLines() {
    std::vector<std::size_t> lines;
    lines.swap(m_storedLines);
    return lines;
  }

  /// What the checker knows when a finding that quotes a line is made.
  struct QuoteContext {
    /// True when what stands on line from column first to last is told of
    /// already, for a finding of this kind, by a finding about its
    /// definition, member or code page.
    std::function<bool(std::size_t line, std::size_t first, std::size_t last, Finding finding)>
        toldOf;
    /// True when fix, applied to line, does what the finding says.
    std::function<bool(std::size_t line, const Fix& fix, Finding finding)> fixWorks;
  };

  /// Makes the findings that quote the old file as written, for the lines
  /// before beforeLine (which are kept whole by now).
  void QuoteLines(std::size_t beforeLine, const QuoteContext& context);

  /// The line where the converter's area runs out; 0 when the text fits.
  std::size_t CapacityLine() const { return m_capacityLine; }

  std::vector<Diagnostic>& Diagnostics() { return m_diagnostics; }

 private:
  enum class Stored { kNothing, kTokenByte, kDelimiter, kLineEnd };

  void StoreTokenByte(NormaliserRule rule, char b);
  void StoreDelimiter(NormaliserRule rule, char b);
  void EndToken();
  void LineFeedDropped();
  void WarnCommentAfterToken();
  void Warn(std::size_t line, std::string text);
  void Warn(std::size_t line, Finding finding, std::string text);
  void Error(std::size_t line, Finding finding, std::string text);

  // A finding that quotes a token as the file has it, made once the whole
  // line has been read.
  struct Quote {
    enum class Kind { kCommentSign, kDroppedBlanks, kEscapedDelimiter } kind;
    std::string token;
    std::size_t line;
    std::size_t start;  // the token's first column
    std::size_t end;    // its last column, the number sign's or the delimiter's
  };
  std::string AsWritten(const Quote& quote, std::size_t endColumn) const;
  void QuoteDroppedBlanks(const Quote& quote, const QuoteContext& context);
  void QuoteCommentSign(const Quote& quote, const QuoteContext& context);

  const KeptLines& m_lines;
  std::vector<Diagnostic> m_diagnostics;
  std::vector<Quote> m_quotes;
  std::vector<std::size_t> m_storedLines;
  std::vector<std::uint32_t> m_lineOf;
  std::size_t m_line = 1;
  std::size_t m_column = 0;
  std::size_t m_capacityLine = 0;
  std::size_t m_zeroByteLine = 0;
  Stored m_lastStored = Stored::kNothing;
  bool m_afterTokenByte = false;

  // The definition being stored, and whether a dropped line feed lets it go
  // on into a later line.
  std::size_t m_definitionLine = 0;
  std::string m_definitionName;  // its first token
  char m_lastDelimiter = oldformat::kColon;
  std::size_t m_lastDelimiterLine = 0;
  bool m_goesOn = false;
  // A line the definition went on into that began with a token, until it
  // shows a colon or ends.
  std::size_t m_joinedLine = 0;
  char m_joinedBy = oldformat::kColon;  // the comma or colon that made it go on, and its line
  std::size_t m_joinedByLine = 0;

  // The token being stored: its bytes, where it stands, and whether blanks
  // were dropped between two of its bytes.
  std::string m_token;
  std::size_t m_tokenLine = 0;
  std::size_t m_tokenStart = 0;
  std::size_t m_tokenEnd = 0;
  bool m_blankAfterTokenByte = false;
  bool m_blanksDropped = false;
  bool m_carriageReturn = false;
};

/// The observer the checker gives the normaliser: every rule and every
/// skipped run goes to a recorder.
struct RecordingObserver {
  ReadingRecorder* recorder;
  void Took(NormaliserRule rule, char b, std::size_t at) { recorder->Took(rule, b, at); }
  void SkippedRun(std::string_view run, bool fromComment) {
    recorder->SkippedRun(run, fromComment);
  }
  void ReachedCapacity() { recorder->ReachedCapacity(); }
};
