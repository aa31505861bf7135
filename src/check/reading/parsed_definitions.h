// The definitions a check has parsed and not yet told: the lines each spans,
// and their source lines as kept for quoting.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "check/reading/kept_lines.h"

class ParsedDefinitions {
 public:
  /// Definitions whose source lines are those kept in lines.
  explicit ParsedDefinitions(const KeptLines& lines) : m_lines(lines) {}

  /// The next definition parsed, lines first to last.
  void Add(std::size_t first, std::size_t last) { m_spans.emplace_back(first, last); }

  /// The lines of the definition that line belongs to; {0, 0} when unknown.
  std::pair<std::size_t, std::size_t> Around(std::size_t line) const {
    const auto it =
        std::lower_bound(m_spans.begin(), m_spans.end(), line,
                         [](const auto& span, std::size_t n) { return span.second < n; });
    if (it == m_spans.end() || it->first > line) return {0, 0};
    return *it;
  }

  /// The source lines first to last as kept (a line of nothing but a
  /// comment is not); false when one of them is kept only in part.
  bool SourceLines(std::size_t first, std::size_t last,
                   std::vector<std::string_view>* lines) const {
    for (std::size_t n = first; n <= last; ++n) {
      if (m_lines.Cut(n)) return false;
      lines->push_back(m_lines.Line(n));
    }
    return true;
  }

  /// Forgets the definitions that end before line.
  void ForgetBefore(std::size_t line) {
    while (!m_spans.empty() && m_spans.front().second < line) m_spans.pop_front();
  }

 private:
  const KeptLines& m_lines;
  std::deque<std::pair<std::size_t, std::size_t>> m_spans;
};
