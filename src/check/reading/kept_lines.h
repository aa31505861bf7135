// The lines of an old file that the checker's messages may quote: those that
// a stored byte came from. The file passes block by block, only those lines
// are kept, each only as far as a message quotes, and the checker forgets
// them once told: a file of any size costs a bounded memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KeptLines {
 public:
  /// Bytes of a line kept at most: a message quotes no more.
  static constexpr std::size_t kLongest = 1024;

  /// Takes the next block of the file, whose first byte is on line
  /// firstLine and whose last is on lastLine (the reader counted its line
  /// feeds); needed lists the lines (ascending) that a byte of this block,
  /// or of the line it begins in, was stored from.
  void Add(std::string_view block, std::size_t firstLine, std::size_t lastLine,
           const std::vector<std::size_t>& needed);

  /// Ends the file: the last line, if it has no line feed and is needed.
  void Finish(const std::vector<std::size_t>& needed);

  /// Line n (from 1) without its line end (LF or CR LF); empty when it was
  /// not kept. Only its first kLongest bytes when it is longer.
  std::string_view Line(std::size_t n) const;

  /// True when line n was longer than what is kept of it.
  bool Cut(std::size_t n) const;

  /// Forgets the lines before line n.
  void ForgetBefore(std::size_t n);

  /// How many bytes of lines are kept.
  std::size_t Bytes() const { return m_bytes.size(); }

  /// How many lines are kept.
  std::size_t Count() const { return m_ends.size(); }

  /// The kept lines in order, as (number, line).
  std::vector<std::pair<std::size_t, std::string_view>> All() const;

 private:
  void Keep(std::size_t n, std::string_view line, bool cut);
  void AppendPartial(std::string_view bytes);

  std::string m_bytes;                                      // the kept lines end to end
  std::vector<std::pair<std::size_t, std::size_t>> m_ends;  // (line, where it ends in m_bytes)
  std::vector<std::size_t> m_cut;                           // lines kept only in part, ascending
  std::string m_partial;  // the line the last block ended in, so far (up to kLongest + 1 bytes)
  std::size_t m_partialLine = 1;
  bool m_partialNeeded = false;
};
