// POSIX: the signals that end the process, held back while a file is being
// replaced or written in place. The writer asks between its steps whether
// one has come, stops and tidies up (no temporary file left, the former
// content put back), and the signal then ends the process as it would have.
// One mask instead of a handler for each signal: two system calls a run.
#pragma once

#include <signal.h>

/// While it lives, every signal whose default action ends the process and
/// that can be blocked waits; SIGKILL and SIGSTOP cannot be, and a signal
/// the caller ignores (nohup) stays ignored.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld();
  /// Lets the signals in again: one that came meanwhile ends the process by
  /// it (with status 128 plus its number where the kernel ignores it, as
  /// for process 1 of a PID namespace).
  ~TerminatingSignalsHeld();
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

  /// Whether such a signal has come and waits: what is being written should
  /// stop and be undone.
  bool Pending() const;
  /// Lets the signals in before the end, as the destructor does: for a
  /// write that may wait without end (a FIFO without a reader), which a
  /// signal must still be able to stop.
  void Release();

 private:
  sigset_t m_saved;
  bool m_holding = true;
};
