/*
 * Writes a unified diff of the fixes while findings arrive. Add gives each finding to m_pending,
 * which may call FinishPending. FinishPending reads the file forward with m_scan up to the pending
 * line and passes each line to Take. Take keeps up to three unchanged lines as context, opens and
 * closes hunks, and appends old lines through m_old and fixed lines through m_new to m_body.
 * CloseHunk writes the file header once and then the hunk. EndFile has to run to add the trailing
 * context and write the last hunk.
 */
#include "check/reports/diff_sink.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "check/fixes/fixed_text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kContext = 3;
constexpr std::string_view kNoLineEnd = "\n\\ No newline at end of file\n";

}  // namespace

std::string DiffName(const std::string& path) {
  const fs::path given(path);
  if (!given.is_absolute()) return path;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (!error) {
    const fs::path relative = given.lexically_normal().lexically_relative(here);
    // A path under the current folder, such as /w/src/aliases with /w as the current folder,
    // becomes src/aliases; one that would need ".." falls back to the file's name alone.
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  return given.filename().generic_string();
}

void DiffSink::BeginFile(const std::string& name, const std::string& path) {
  m_name = DiffName(name);
  // A file that cannot be read again has no lines to fix.
  m_readable = m_scan.Open(path) && m_old.Open(path) && m_new.Open(path);
  m_scanned = 0;
  // An unreadable file counts as already ended, so FinishPending and EndFile read no lines and no
  // hunk ever opens.
  m_ended = !m_readable;
  m_pending.Clear();
  m_before.clear();
  m_headed = false;
  m_hunkOpen = false;
}

void DiffSink::Add(const Diagnostic& d) {
  m_pending.Add(d, [this] { FinishPending(); });
}

void DiffSink::FinishPending() {
  if (m_pending.line == 0) return;
  LineSpan line;
  while (!m_ended && m_scanned < m_pending.line) {
    if (!m_scan.NextLine(&line)) {
      m_ended = true;
      break;
    }
    m_scanned = line.number;
    // Lines before the pending one pass with no fixes so they can serve as context; the pending
    // line gets the fixes that fit its length.
    if (line.number < m_pending.line) {
      Take(line, {});
    } else {
      Take(line, ApplicableFixes(std::move(m_pending.fixes), line.length));
    }
  }
  m_pending.Clear();
}

void DiffSink::Take(const LineSpan& line, const std::vector<Fix>& fixes) {
  // A line its fixes leave unchanged trails an open hunk as context for up to three lines after
  // the last change, and is kept among the last three lines for a later hunk.
  if (!FixesChange(fixes, m_pending.source)) {
    if (m_hunkOpen && line.number <= m_lastChanged + kContext) {
      AddLine(' ', line);
      m_hunkLast = line.number;
    }
    m_before.push_back(line);
    if (m_before.size() > kContext) m_before.pop_front();
    return;
  }
  // A hunk takes every change whose context touches the one before.
  if (m_hunkOpen && line.number > m_lastChanged + 2 * kContext + 1) CloseHunk();
  if (!m_hunkOpen) {
    m_hunkOpen = true;
    m_hunkFirst = line.number;
    m_hunkLast = 0;
  }
  for (const LineSpan& before : m_before) {
    // Only context lines not yet in the hunk and within three lines of the change are added; in a
    // new hunk, the first of them becomes the hunk's first line.
    if (before.number > m_hunkLast && before.number + kContext >= line.number) {
      if (m_hunkLast == 0) m_hunkFirst = std::min(m_hunkFirst, before.number);
      AddLine(' ', before);
      m_hunkLast = before.number;
    }
  }
  AddLine('-', line);
  AddFixed(line, fixes);
  m_hunkLast = m_lastChanged = line.number;
}

void DiffSink::AddLine(char mark, const LineSpan& line) {
  m_body.Append(std::string_view(&mark, 1));
  const ReportOutput into = [&](std::string_view bytes) { m_body.Append(bytes); };
  ForwardReader& reader = mark == '+' ? m_new : m_old;
  reader.Copy(line.offset, line.length + line.endBytes, into);
  // A last line with no line end gets the marker, so patch also leaves it without one.
  if (line.endBytes == 0) m_body.Append(kNoLineEnd);
}

void DiffSink::AddFixed(const LineSpan& line, const std::vector<Fix>& fixes) {
  const ReportOutput into = [&](std::string_view bytes) { m_body.Append(bytes); };
  const KeptBytes keep = [&](std::uint64_t from, std::uint64_t count) {
    m_new.Copy(line.offset + from, count, into);
  };
  m_body.Append("+");
  WriteFixedLine(line.length + line.endBytes, fixes, keep, into);
  if (line.endBytes == 0) m_body.Append(kNoLineEnd);
}

void DiffSink::CloseHunk() {
  if (!m_hunkOpen) return;
  m_hunkOpen = false;
  if (!m_headed) {
    m_out("--- a/" + m_name + "\n+++ b/" + m_name + '\n');
    m_headed = true;
  }
  // Each fix keeps the line count: both sides have as many lines.
  const std::string first = std::to_string(m_hunkFirst);
  const std::string count = std::to_string(m_hunkLast - m_hunkFirst + 1);
  m_out("@@ -" + first + ',' + count + " +" + first + ',' + count + " @@\n");
  m_body.WriteTo(m_out);
}

void DiffSink::EndFile(const FileCheck&, bool) {
  FinishPending();
  LineSpan line;
  // After the last finding, up to three lines past the last change are read to finish the hunk's
  // context.
  while (m_hunkOpen && !m_ended && m_scanned < m_lastChanged + kContext) {
    if (!m_scan.NextLine(&line)) {
      m_ended = true;
      break;
    }
    m_scanned = line.number;
    Take(line, {});
  }
  CloseHunk();
  m_scan.Close();
  m_old.Close();
  m_new.Close();
}
