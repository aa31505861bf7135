// The lines of an old file that the checker's messages may quote: those that
// a stored byte came from. The file passes block by block, and only those
// lines are kept, so a file of any size costs the memory of its text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KeptLines {
 public:
  /// Takes the next block of the file, whose first byte is on line
  /// firstLine and whose last is on lastLine (the reader counted its line
  /// feeds); needed lists the lines (ascending) that a byte of this block,
  /// or of the line it begins in, was stored from.
  void Add(std::string_view block, std::size_t firstLine, std::size_t lastLine,
           const std::vector<std::size_t>& needed);

  /// Ends the file: the last line, if it has no line feed and is needed.
  void Finish(const std::vector<std::size_t>& needed);

  /// Line n (from 1) without its line end (LF or CR LF); empty when it was
  /// not kept.
  std::string_view Line(std::size_t n) const;

  /// How many lines are kept.
  std::size_t Count() const { return m_ends.size(); }

  /// The kept lines in order, as (number, line).
  std::vector<std::pair<std::size_t, std::string_view>> All() const;

 private:
  void Keep(std::size_t n, std::string_view line);

  std::string m_bytes;                                      // the kept lines end to end
  std::vector<std::pair<std::size_t, std::size_t>> m_ends;  // (line, where it ends in m_bytes)
  std::string m_partial;  // the line the last block ended in, so far
  std::size_t m_partialLine = 1;
  bool m_partialNeeded = false;
};
