/*
 * Keeps, from blocks fed in file order, only the lines listed as needed. They are packed end to
 * end in m_bytes, and m_ends pairs each line number with its end offset. The line a block ends in
 * is carried in m_partial until a later block or Finish completes it, and whether that line is
 * needed is remembered across blocks. ForgetBefore drops lines from the front and shifts the
 * remaining offsets down.
 */
#include "check/reading/kept_lines.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char kLineFeed = '\n';

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

void KeptLines::Add(std::string_view block, std::size_t firstLine, std::size_t lastLine,
                    const std::vector<std::size_t>& needed) {
  std::size_t next = 0;  // in needed
  // isNeeded skips every copy of n, so duplicates count once; it only finds n when lines are asked
  // about in ascending order.
  const auto isNeeded = [&](std::size_t n) {
    bool found = false;
    while (next < needed.size() && needed[next] == n) {
      found = true;
      ++next;
    }
    return found;
  };
  // Equal first and last lines mean the block holds no line feed, so it only extends the carried
  // line.
  if (lastLine == firstLine) {
    AppendPartial(block);
    m_partialNeeded = isNeeded(firstLine) || m_partialNeeded;
    return;
  }
  // The line the previous block ended in ends here.
  std::size_t at = block.find(kLineFeed);
  // firstLine is the carried line, which may have been needed by an earlier block even when this
  // needed list omits it.
  if (isNeeded(firstLine) || m_partialNeeded) {
    AppendPartial(block.substr(0, at));
    const std::string_view whole = WithoutCarriageReturn(m_partial);
    Keep(firstLine, whole, whole.size() > kLongest);
  }
  std::size_t line = firstLine + 1;
  std::size_t start = at + 1;
  // Only as far as the last needed line: blocks of comments cost no walk.
  while (next < needed.size() && needed[next] < lastLine) {
    at = block.find(kLineFeed, start);
    if (isNeeded(line)) {
      const std::string_view whole = WithoutCarriageReturn(block.substr(start, at - start));
      Keep(line, whole, whole.size() > kLongest);
    }
    ++line;
    start = at + 1;
  }
  m_partial.clear();
  // The block holds at least one line feed here, so rfind finds the last one and the tail after it
  // starts the next carried line.
  AppendPartial(block.substr(block.rfind(kLineFeed) + 1));
  m_partialLine = lastLine;
  m_partialNeeded = isNeeded(lastLine);
}

void KeptLines::Finish(const std::vector<std::size_t>& needed) {
  if (m_partialNeeded || std::find(needed.begin(), needed.end(), m_partialLine) != needed.end()) {
    Keep(m_partialLine, m_partial, m_partial.size() > kLongest);
  }
  m_partial.clear();
  m_partialNeeded = false;
}

void KeptLines::AppendPartial(std::string_view bytes) {
  // One byte past what is kept, and a carriage return, tell a long line.
  if (m_partial.size() < kLongest + 2)
    m_partial.append(bytes.substr(0, kLongest + 2 - m_partial.size()));
}

void KeptLines::Keep(std::size_t n, std::string_view line, bool cut) {
  if (cut) {
    line = line.substr(0, kLongest);
    m_cut.push_back(n);
  }
  m_bytes.append(line);
  m_ends.emplace_back(n, m_bytes.size());
}

bool KeptLines::Cut(std::size_t n) const {
  return std::binary_search(m_cut.begin(), m_cut.end(), n);
}

void KeptLines::ForgetBefore(std::size_t n) {
  // (n, 0) sorts before any entry for line n, so this finds the first kept line at or after n.
  // Example: ends {(3, 5), (7, 9)} with n = 5 erase 5 bytes and leave {(7, 4)}.
  const auto it = std::lower_bound(m_ends.begin(), m_ends.end(), std::make_pair(n, std::size_t{0}));
  if (it == m_ends.begin()) return;
  const std::size_t gone = std::prev(it)->second;
  m_bytes.erase(0, gone);
  m_ends.erase(m_ends.begin(), it);
  for (auto& end : m_ends) end.second -= gone;
  // m_cut is ascending, so the lines before n form a prefix.
  m_cut.erase(m_cut.begin(), std::lower_bound(m_cut.begin(), m_cut.end(), n));
}

std::string_view KeptLines::Line(std::size_t n) const {
  const auto it = std::lower_bound(m_ends.begin(), m_ends.end(), std::make_pair(n, std::size_t{0}));
  if (it == m_ends.end() || it->first != n) return {};
  const std::size_t start = it == m_ends.begin() ? 0 : std::prev(it)->second;
  return std::string_view(m_bytes).substr(start, it->second - start);
}

// The views point into m_bytes and stay valid only until the next Add, Finish or ForgetBefore
// changes it.
std::vector<std::pair<std::size_t, std::string_view>> KeptLines::All() const {
  std::vector<std::pair<std::size_t, std::string_view>> lines;
  std::size_t start = 0;
  for (const auto& [n, end] : m_ends) {
    lines.emplace_back(n, std::string_view(m_bytes).substr(start, end - start));
    start = end;
  }
  return lines;
}
