// POSIX: a temporary file that every signal ending the process removes
// first. Only one such file exists at a time.
#pragma once

#include <signal.h>

/// Signals that end the process and can be caught stay blocked while it
/// lives, so that a file and the record of it change together.
class TerminatingSignalsBlocked {
 public:
  TerminatingSignalsBlocked();
  ~TerminatingSignalsBlocked();
  TerminatingSignalsBlocked(const TerminatingSignalsBlocked&) = delete;
  TerminatingSignalsBlocked& operator=(const TerminatingSignalsBlocked&) = delete;

 private:
  sigset_t m_saved;
};

/// From now on every terminating signal (but those the caller ignores, as
/// under nohup) removes the temporary file named by SetPendingTemp, if any,
/// and ends the process by that signal.
void CatchTerminatingSignals();
/// Their former actions again.
void RestoreTerminatingSignals();
/// The temporary file a signal must remove: name (which must outlive the
/// record) in the folder open as folder, or none. Call with the signals
/// blocked.
void SetPendingTemp(int folder, const char* name);
void ClearPendingTemp();
