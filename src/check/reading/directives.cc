/*
 * Parses directive comments from raw blocks as they arrive, stitching together lines that are
 * split across blocks. A disable directive waits in m_pending until Definition turns it into a
 * span covering the next definition; disable-file goes straight into m_file. Calls must follow
 * file order, because pending entries and spans are kept by line and dropped from the front.
 */
#include "check/reading/directives.h"

#include <algorithm>
#include <optional>

#include "check/findings/finding_ids.h"

namespace {

// A directive is short: a longer line is no directive, and is not kept.
constexpr std::size_t kLongestDirective = 1024;

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

bool Consume(std::string_view* text, std::string_view word) {
  if (text->substr(0, word.size()) != word) return false;
  text->remove_prefix(word.size());
  return true;
}

}  // namespace

void Directives::Feed(std::string_view raw, std::size_t firstLine) {
  std::size_t line = firstLine;
  while (!raw.empty()) {
    const std::size_t end = raw.find('\n');
    if (end == std::string_view::npos) {
      // Only the first piece of a split line sets its number; later pieces only append.
      if (m_partial.empty()) m_partialLine = line;
      if (m_partial.size() < kLongestDirective)
        m_partial.append(raw.substr(0, kLongestDirective - m_partial.size()));
      return;
    }
    if (!m_partial.empty()) {
      // Once its line feed arrives, the stitched line is parsed under the number of the line its
      // first piece was on.
      m_partial.append(raw.substr(0, std::min(end, kLongestDirective)));
      Line(m_partial, m_partialLine);
      m_partial.clear();
    } else {
      Line(raw.substr(0, end), line);
    }
    raw.remove_prefix(end + 1);
    ++line;
  }
}

void Directives::Line(std::string_view line, std::size_t number) {
  std::string_view text = SkipBlanks(line);
  if (!Consume(&text, "#")) return;
  text = SkipBlanks(text);
  if (!Consume(&text, "aliascheck:")) return;
  text = SkipBlanks(text);
  const auto columnOf = [&](std::string_view rest) {
    // Columns are byte offsets within the whole line, so leading blanks and the '#' are counted.
    return static_cast<std::size_t>(rest.data() - line.data());
  };
  bool wholeFile = false;
  if (Consume(&text, "disable-file=")) {
    wholeFile = true;
  } else if (!Consume(&text, "disable=")) {
    const std::string_view word = text.substr(0, text.find_first_of("= \t\r"));
    m_badWords.push_back({number, columnOf(text), std::string(word), true, std::string(line)});
    return;
  }
  // IDs end at the first blank or CR, so a CR LF line end is not read into the last ID.
  const std::size_t end = text.find_first_of(" \t\r");
  text = text.substr(0, end);
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view id = text.substr(0, comma);
    // An unknown ID turns nothing off: the finding it meant still shows.
    if (const std::optional<Finding> finding = FindingOfId(id)) {
      if (wholeFile) {
        // A file-wide ID counts for every diagnostic asked about after it is read, whatever that
        // diagnostic's line.
        m_file.insert(*finding);
      } else {
        m_pending.emplace_back(number, *finding);
      }
    } else {
      m_badWords.push_back({number, columnOf(text), std::string(id), false, std::string(line)});
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

void Directives::Definition(std::size_t first, std::size_t last) {
  std::set<Finding> off;
  std::size_t taken = 0;
  while (taken < m_pending.size() && m_pending[taken].first < first)
    off.insert(m_pending[taken++].second);
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(taken));
  if (!off.empty()) m_spans.push_back({first, last, std::move(off)});
}

bool Directives::Disabled(const Diagnostic& d) const {
  if (m_file.count(d.finding) > 0) return true;
  for (const Span& span : m_spans) {
    if (d.line >= span.first && d.line <= span.last && span.off.count(d.finding) > 0) return true;
  }
  return false;
}

void Directives::ForgetBefore(std::size_t line) {
  while (!m_spans.empty() && m_spans.front().last < line) m_spans.pop_front();
}
