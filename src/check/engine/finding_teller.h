// The findings of one check on their way out: held until their lines are
// final, then told in the order of lines and counted; warnings turned off
// are dropped, and nothing is told past where the check stopped.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "check/engine/file_check.h"
#include "check/findings/diagnostic.h"
#include "check/reading/directives.h"
#include "check/reading/kept_lines.h"

class FindingTeller {
 public:
  /// Before this line: every line.
  static constexpr std::size_t kEveryLine = static_cast<std::size_t>(-1);

  /// Tells into result (or settings.tell), quoting lines as kept and
  /// asking directives which warnings are off.
  FindingTeller(const CheckSettings& settings, const KeptLines& lines, const Directives& directives,
                FileCheck& result)
      : m_settings(settings), m_lines(lines), m_directives(directives), m_result(result) {}

  /// Holds d until its line is told; kept even when only counted: a
  /// directive may yet turn it off.
  void Add(Diagnostic d) { m_pending.push_back(std::move(d)); }

  /// The findings held, in the order found (or of lines, once sorted).
  std::vector<Diagnostic>& Held() { return m_pending; }

  /// Puts the held findings in the order of their lines, those of one line
  /// in the order found.
  void Sort();

  /// Ends the check after line: what is found past it is dropped, and a
  /// note says why; textBytes are the text bytes the check has read.
  void Stop(std::size_t line, std::string why, std::size_t textBytes);

  /// True once the check has ended before the end of the file.
  bool Stopped() const { return m_stopped; }

  /// The text bytes read when the check stopped.
  std::size_t StopText() const { return m_stopText; }

  /// Findings up to line are told though the check stopped before it.
  void TellThrough(std::size_t line) {
    if (m_stopped && line > m_stopLine) m_stopLine = line;
  }

  /// Stops the check at the held error that reaches the limit of errors,
  /// if one does.
  void StopAtErrorLimit(std::size_t textBytes);

  /// Tells every held finding on a line before `before`, in the order of
  /// lines, and forgets it; textBytes as for Stop.
  void TellBefore(std::size_t before, std::size_t textBytes);

  /// Tells the note that says why the check stopped, if it did: the last.
  void TellStop();

 private:
  void StopAtMaxErrors(std::size_t line, std::size_t textBytes);
  void TellOne(Diagnostic d);

  const CheckSettings& m_settings;
  const KeptLines& m_lines;
  const Directives& m_directives;
  FileCheck& m_result;
  std::vector<Diagnostic> m_pending;
  bool m_stopped = false;
  std::size_t m_stopLine = 0;
  std::size_t m_stopText = 0;
  Diagnostic m_stopNote{};
  std::size_t m_lastErrorLine = 0;
};
