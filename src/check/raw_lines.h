// The old file's lines as they stand in the file, for quoting them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class RawLines {
 public:
  explicit RawLines(std::string_view file);

  /// Line number (from 1) of the byte at offset.
  std::size_t LineAt(std::size_t offset) const;

  /// Line n (from 1) without its line end (LF or CR LF); empty past the end.
  std::string_view Line(std::size_t n) const;

  std::size_t Count() const { return m_starts.size(); }

 private:
  std::string_view m_file;
  std::vector<std::size_t> m_starts;
};
