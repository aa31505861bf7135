/*
 * Holds the findings of a check until their lines are final, then tells them in line order through
 * TellBefore. Along the way it applies the error limit and the stop line, and TellOne drops
 * excluded or disabled warnings, counts, quotes the source line and hands each finding to
 * settings.tell or the result. Stop records why the check ended, and TellStop tells that note
 * last.
 */
#include "check/engine/finding_teller.h"

#include <algorithm>

#include "check/rules/message.h"

void FindingTeller::Sort() {
  // The stable sort keeps the findings of one line in the order they were found.
  const auto byLine = [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; };
  // Mostly found in the order of their lines already: a sort would only move them.
  if (std::is_sorted(m_pending.begin(), m_pending.end(), byLine)) return;
  std::stable_sort(m_pending.begin(), m_pending.end(), byLine);
}

void FindingTeller::Stop(std::size_t line, std::string why, std::size_t textBytes) {
  m_stopText = textBytes;
  m_stopped = true;
  m_stopLine = line;
  m_stopNote = Said(line, Finding::kOther, std::move(why));
}

void FindingTeller::StopAtErrorLimit(std::size_t textBytes) {
  std::size_t errors = m_result.errors;
  Sort();
  for (const Diagnostic& d : m_pending) {
    if (d.kind != Diagnostic::Kind::kError || ++errors < m_settings.maxErrors) continue;
    StopAtMaxErrors(d.line, textBytes);
    return;
  }
}

void FindingTeller::StopAtMaxErrors(std::size_t line, std::size_t textBytes) {
  Stop(line,
       "stopped after " + std::to_string(m_settings.maxErrors) + " errors (--max-errors=" +
           std::to_string(m_settings.maxErrors) + "): the rest of the file is not read",
       textBytes);
}

void FindingTeller::TellBefore(std::size_t before, std::size_t textBytes) {
  std::size_t told = 0;
  // Stops at the first finding on or past before, so the held findings must be sorted for every
  // earlier one to be reached.
  for (; told < m_pending.size() && m_pending[told].line < before; ++told) {
    const Diagnostic& d = m_pending[told];
    // Findings past the stop line are not told, but they are still erased below.
    if (m_stopped && d.line > m_stopLine) continue;
    if (d.kind == Diagnostic::Kind::kError && m_settings.maxErrors != 0 &&
        m_result.errors >= m_settings.maxErrors) {
      // If the limit is reached before any stop, the check stops at the line of the last error
      // told, so later findings fall away too.
      if (!m_stopped) StopAtMaxErrors(m_lastErrorLine, textBytes);
      continue;
    }
    if (d.kind == Diagnostic::Kind::kError) m_lastErrorLine = d.line;
    TellOne(std::move(m_pending[told]));
  }
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(told));
}

void FindingTeller::TellStop() {
  if (m_stopped) TellOne(std::move(m_stopNote));
}

void FindingTeller::TellOne(Diagnostic d) {
  if (d.kind == Diagnostic::Kind::kWarning) {
    // Excluded or disabled warnings are neither told nor counted; with warningTexts off, the
    // others are only counted.
    if (m_settings.excluded.count(d.finding) > 0 || m_directives.Disabled(d)) return;
    if (!m_settings.warningTexts) {
      ++m_result.warnings;
      return;
    }
  }
  // The line is still kept here: a report may show it under the message.
  if (d.line != 0 && d.finding != Finding::kOther && d.source.empty())
    d.source = std::string(m_lines.Line(d.line));
  if (d.kind == Diagnostic::Kind::kError) ++m_result.errors;
  if (d.kind == Diagnostic::Kind::kWarning) ++m_result.warnings;
  if (m_settings.tell) {
    m_settings.tell(d);
  } else {
    m_result.diagnostics.push_back(std::move(d));
  }
}
