// Follows the normaliser rule by rule: which line of the old file each
// stored byte came from, and a record of the surprises that convert without
// an error. It makes no findings: the rules do, of its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/reading/reading_record.h"
#include "oldformat/format_bytes.h"
#include "oldformat/normaliser.h"
#include "table/alias_table.h"

class ReadingRecorder {
 public:
  /// Bytes of normalised text the converter's area holds.
  static constexpr std::size_t kCapacity = CAliasTable::kTextSize - 1;

  /// The area the normaliser stores into, from its start: the recorder
  /// reads the tokens it quotes there. Set again when the area is emptied
  /// (no token is open then).
  void SetArea(const char* area) {
    m_area = area;
    m_zeroByteAt.reset();
  }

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

  /// The line where the converter's area runs out; 0 when the text fits.
  std::size_t CapacityLine() const { return m_capacityLine; }

  /// Where in the area the first zero byte was stored, if one was: the one
  /// the record holds as ZeroByteSeen.
  std::optional<std::size_t> ZeroByteAt() const { return m_zeroByteAt; }

  /// The column (from 0) the next byte is at on its line.
  std::size_t CurrentColumn() const { return m_column; }

  /// What was seen on lines up to lastLine and not yet taken: a
  /// definition's lines once it is parsed.
  ReadingRecord TakeThrough(std::size_t lastLine);

 private:
  enum class Stored { kNothing, kTokenByte, kDelimiter, kLineEnd };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void StoreTokenByte(NormaliserRule rule, char b, std::size_t at);
  // The token being stored, as the area holds it.
  std::string_view Token() const { return {m_area + m_tokenAt, m_tokenLength}; }
  void StoreDelimiter(NormaliserRule rule, char b);
  void EndToken();
  void LineFeedDropped();
  void CommentAfterToken();

  ReadingRecord m_record;
  std::vector<std::size_t> m_storedLines;
  std::vector<std::uint32_t> m_lineOf;
  std::size_t m_line = 1;
  std::size_t m_column = 0;
  std::size_t m_capacityLine = 0;
  std::size_t m_zeroByteLine = 0;
  std::optional<std::size_t> m_zeroByteAt;  // in the area
  Stored m_lastStored = Stored::kNothing;
  bool m_afterTokenByte = false;

  // The definition being stored, and whether a dropped line feed lets it go
  // on into a later line.
  std::size_t m_definitionLine = 0;
  std::size_t m_definitionNameAt = 0;  // its first token, in the area
  std::size_t m_definitionNameLength = 0;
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
  const char* m_area = nullptr;
  std::size_t m_tokenAt = 0;  // in the area
  std::size_t m_tokenLength = 0;
  std::size_t m_tokenLine = 0;
  std::size_t m_tokenStart = 0;
  std::size_t m_tokenEnd = 0;
  bool m_blankAfterTokenByte = false;
  bool m_blanksDropped = false;
  std::size_t m_carriageReturn = kNone;  // column of the first in the token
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
