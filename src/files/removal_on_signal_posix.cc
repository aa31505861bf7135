#include "files/removal_on_signal_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

namespace {

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, and SIGXFSZ, which the writer ignores so
// that an exceeded file size limit is a failed write.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE,
                              SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

const std::vector<int>& Signals() {
  static const std::vector<int> signals = TerminatingSignals();
  return signals;
}

volatile int g_tempFolder = -1;
const char* volatile g_tempName = nullptr;
struct sigaction g_saved[NSIG + 64];

extern "C" void RemoveTempAndEnd(int signal) {
  if (const char* name = g_tempName) unlinkat(g_tempFolder, name, 0);
  ::signal(signal, SIG_DFL);
  raise(signal);
  // Blocked while its handler runs, the signal ends the process once let in.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // Still here: the process is the init of its PID namespace, for which the
  // kernel drops signals left to their default action. It ends as a shell
  // reports a death by that signal.
  _exit(128 + signal);
}

}  // namespace

TerminatingSignalsBlocked::TerminatingSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : Signals()) sigaddset(&set, signal);
  sigprocmask(SIG_BLOCK, &set, &m_saved);
}

TerminatingSignalsBlocked::~TerminatingSignalsBlocked() {
  sigprocmask(SIG_SETMASK, &m_saved, nullptr);
}

void CatchTerminatingSignals() {
  for (const int signal : Signals()) {
    struct sigaction action {};
    action.sa_handler = RemoveTempAndEnd;
    sigemptyset(&action.sa_mask);
    // Any other of them waits until the file is gone.
    for (const int other : Signals()) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, &g_saved[signal]);
    // A signal the caller ignores (nohup) stays ignored.
    if (g_saved[signal].sa_handler == SIG_IGN) sigaction(signal, &g_saved[signal], nullptr);
  }
}

void RestoreTerminatingSignals() {
  for (const int signal : Signals()) sigaction(signal, &g_saved[signal], nullptr);
}

void SetPendingTemp(int folder, const char* name) {
  g_tempFolder = folder;
  g_tempName = name;
}

void ClearPendingTemp() {
  g_tempName = nullptr;
  g_tempFolder = -1;
}
