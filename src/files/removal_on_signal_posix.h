// POSIX: a temporary file that every signal ending the process removes
// first. Only one such file exists at a time.
#pragma once

/// Signals that end the process and can be caught stay blocked while it
/// lives, so that a file and the record of it change together.
class TerminatingSignalsBlocked {
 public:
  TerminatingSignalsBlocked();
  ~TerminatingSignalsBlocked();
  TerminatingSignalsBlocked(const TerminatingSignalsBlocked&) = delete;
  TerminatingSignalsBlocked& operator=(const TerminatingSignalsBlocked&) = delete;

 private:
  unsigned char m_saved[256];  // the caller's sigset_t
};

/// From now on a terminating signal removes name (in the folder open as
/// folder) before it ends the process; name must outlive the guard. Call
/// with the signals blocked.
void GuardTempFile(int folder, const char* name);
/// The signals' former actions again. Call with the signals blocked.
void UnguardTempFile();
