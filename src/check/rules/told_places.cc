/*
 * Keeps told places keyed by old-file line. Covers tests an inclusive column span against the
 * members and code-page pairs, and ForgetBefore prunes all four collections once earlier lines are
 * told.
 */
#include "check/rules/told_places.h"

#include <algorithm>

void ToldPlaces::AddFailingDefinition(std::size_t firstLine, std::size_t lastLine) {
  for (std::size_t n = firstLine; n <= lastLine; ++n) m_failing.insert(n);
}

bool ToldPlaces::Covers(std::size_t line, std::size_t first, std::size_t last,
                        Finding finding) const {
  if (finding == Finding::kDroppedBlanks && m_failing.count(line) > 0) return true;
  const auto overlaps = [&](const ToldMember& t) {
    // Spans overlap when each starts no later than the other ends. A pair stored at column 7
    // covers a span of 5 to 7.
    return t.line == line && t.first <= last && first <= t.last;
  };
  return std::any_of(m_pairs.begin(), m_pairs.end(), overlaps) ||
         std::any_of(m_members.begin(), m_members.end(), overlaps);
}

void ToldPlaces::ForgetBefore(std::size_t line) {
  const auto gone = [&](const ToldMember& t) { return t.line < line; };
  m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(), gone), m_pairs.end());
  m_members.erase(std::remove_if(m_members.begin(), m_members.end(), gone), m_members.end());
  // lower_bound keeps line itself; only the lines before it are erased.
  m_swallowed.erase(m_swallowed.begin(), m_swallowed.lower_bound(line));
  m_failing.erase(m_failing.begin(), m_failing.lower_bound(line));
}
