/*
 * Applies the fixes of findings to a text while the findings arrive in line order. PendingFixes
 * gathers the fixes of one line. When a finding for a later line comes, FixedTextWriter copies
 * every earlier line unchanged from its LineSource and writes the gathered line with the disjoint
 * fixes that change it. Finish then copies the rest of the text. MemoryLines splits bytes in
 * memory the way ForwardReader splits a file.
 */
#include "check/fixes/fixed_text.h"

#include <algorithm>

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

}  // namespace

bool TakesFix(const Diagnostic& d, std::size_t pendingLine) {
  return d.fix && d.line != 0 && d.line >= pendingLine;
}

std::vector<Fix> ApplicableFixes(std::vector<Fix> fixes, std::uint64_t lineLength) {
  // Taking fixes from the right, with limit set to the start of the last fix taken, keeps them
  // disjoint. In a 10-byte line, fixes at column 6 length 2, column 4 length 3 and column 0 length
  // 2 keep columns 6 and 0, because 4 + 3 ends at 7, past 6. A fix reaching past the line's length
  // is never taken, so the line end stays.
  std::sort(fixes.begin(), fixes.end(),
            [](const Fix& a, const Fix& b) { return a.column > b.column; });
  std::vector<Fix> taken;
  std::uint64_t limit = lineLength;
  for (Fix& fix : fixes) {
    if (fix.column + fix.length > limit) continue;
    limit = fix.column;
    taken.push_back(std::move(fix));
  }
  std::reverse(taken.begin(), taken.end());
  return taken;
}

bool FixesChange(const std::vector<Fix>& fixes, std::string_view source) {
  for (const Fix& fix : fixes) {
    // A fix counts as a change when the quoted source is too short to hold the bytes it replaces,
    // or when those bytes differ from its text.
    if (fix.column + fix.length > source.size() ||
        source.substr(fix.column, fix.length) != fix.text) {
      return true;
    }
  }
  return false;
}

void WriteFixedLine(std::uint64_t size, const std::vector<Fix>& fixes, const KeptBytes& keep,
                    const ReportOutput& put) {
  // fixes must be sorted and disjoint. For example, size 12 with one fix at column 2 length 3
  // gives keep(0, 2), the fix's text, then keep(5, 7), line end included.
  std::uint64_t at = 0;
  for (const Fix& fix : fixes) {
    keep(at, fix.column - at);
    put(fix.text);
    at = fix.column + fix.length;
  }
  keep(at, size - at);
}

bool MemoryLines::NextLine(LineSpan* line) {
  // Nothing is returned at the end of the text, so a final LF gives no empty last line and an
  // empty text has no lines.
  if (m_at == m_text.size()) return false;
  line->number = ++m_lines;
  line->offset = m_at;
  const std::size_t feed = m_text.find(kLineFeed, m_at);
  if (feed == std::string_view::npos) {
    line->length = m_text.size() - m_at;
    line->endBytes = 0;
    m_at = m_text.size();
    return true;
  }
  // A CR counts only when it lies inside this line. For "ab\r\ncd" the first line has offset 0,
  // length 2 and endBytes 2; the next has offset 4, length 2 and endBytes 0.
  line->endBytes = feed > m_at && m_text[feed - 1] == kCarriageReturn ? 2 : 1;
  line->length = feed + 1 - line->endBytes - m_at;
  m_at = feed + 1;
  return true;
}

void MemoryLines::Copy(std::uint64_t offset, std::uint64_t count, const ReportOutput& out) {
  if (offset >= m_text.size() || count == 0) return;
  out(m_text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

void FixedTextWriter::Add(const Diagnostic& d) {
  m_pending.Add(d, [this] { FinishPending(); });
}

void FixedTextWriter::FinishPending() {
  if (m_pending.line == 0) return;
  LineSpan line;
  // When the pending line was already read, this loop does nothing and its fixes are dropped; they
  // are dropped too when the text ends before that line.
  while (!m_ended && m_read < m_pending.line) {
    if (!m_lines.NextLine(&line)) {
      m_ended = true;
      break;
    }
    m_read = line.number;
    if (line.number < m_pending.line) {
      CopyLine(line);
      continue;
    }
    const std::vector<Fix> fixes = ApplicableFixes(std::move(m_pending.fixes), line.length);
    // Fixes that leave the line as it was copy it whole and do not mark the text changed.
    if (!FixesChange(fixes, m_pending.source)) {
      CopyLine(line);
      continue;
    }
    const KeptBytes keep = [&](std::uint64_t from, std::uint64_t count) {
      m_lines.Copy(line.offset + from, count, m_out);
    };
    // The size includes the line end, so the line end is kept after the last fix.
    WriteFixedLine(line.length + line.endBytes, fixes, keep, m_out);
    m_changed = true;
  }
  m_pending.Clear();
}

void FixedTextWriter::CopyLine(const LineSpan& line) {
  m_lines.Copy(line.offset, line.length + line.endBytes, m_out);
}

void FixedTextWriter::Finish() {
  // The last gathered line is written before the rest of the text is copied.
  FinishPending();
  LineSpan line;
  while (!m_ended) {
    if (!m_lines.NextLine(&line)) {
      m_ended = true;
      break;
    }
    CopyLine(line);
  }
}

std::string FixedText(std::string_view text, const std::vector<Diagnostic>& findings) {
  std::string fixed;
  MemoryLines lines(text);
  FixedTextWriter writer(lines, [&](std::string_view bytes) { fixed.append(bytes); });
  for (const Diagnostic& d : findings) writer.Add(d);
  writer.Finish();
  return fixed;
}
