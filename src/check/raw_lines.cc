/*
 * Records where each line starts, so that LineAt can map an offset to its line by binary search.
 * Line slices a line out of the viewed file, which must outlive the object.
 */
#include "check/raw_lines.h"

#include <algorithm>

RawLines::RawLines(std::string_view file) : m_file(file) {
  m_starts.push_back(0);
  for (std::size_t at = file.find('\n'); at != std::string_view::npos; at = file.find('\n', at + 1)) {
    m_starts.push_back(at + 1);
  }
}

std::size_t RawLines::LineAt(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) -
                                  m_starts.begin());
}

std::string_view RawLines::Line(std::size_t n) const {
  if (n == 0 || n > m_starts.size()) return {};
  const std::size_t start = m_starts[n - 1];
  std::size_t end = n < m_starts.size() ? m_starts[n] - 1 : m_file.size();
  if (end > start && m_file[end - 1] == '\r' && n < m_starts.size()) --end;
  return m_file.substr(start, end - start);
}
