#include "files/held_signals_posix.h"

#include <unistd.h>

#include <initializer_list>

namespace {

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be blocked, and SIGXFSZ, which the writer ignores so
// that an exceeded file size limit is a failed write. Faults the program
// itself causes (SIGSEGV and the like) are delivered even while blocked.
sigset_t MakeTerminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS}) {
    sigaddset(&set, signal);
  }
#ifdef SIGSTKFLT
  sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGPOLL
  sigaddset(&set, SIGPOLL);
#endif
#ifdef SIGPWR
  sigaddset(&set, SIGPWR);
#endif
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
  return set;
}

const sigset_t& TerminatingSet() {
  static const sigset_t set = MakeTerminatingSet();
  return set;
}

// Whether the process ignores signal (nohup): blocked, Linux keeps it
// pending all the same, and drops it only when it is let in.
bool Ignored(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// The first of ours that waits, that the caller did not block already and
// does not ignore.
int PendingSignal(const sigset_t& callerBlocked) {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&pending, signal) == 1 && sigismember(&TerminatingSet(), signal) == 1 &&
        sigismember(&callerBlocked, signal) != 1 && !Ignored(signal)) {
      return signal;
    }
  }
  return 0;
}

}  // namespace

TerminatingSignalsHeld::TerminatingSignalsHeld() {
  sigprocmask(SIG_BLOCK, &TerminatingSet(), &m_saved);
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() { Release(); }

void TerminatingSignalsHeld::Release() {
  if (!m_holding) return;
  m_holding = false;
  const int signal = PendingSignal(m_saved);
  sigprocmask(SIG_SETMASK, &m_saved, nullptr);
  if (signal == 0) return;
  // Still here with the signal let in: either the caller handles it, or the
  // kernel dropped it, as it does for the init of a PID namespace under the
  // default action. The latter ends as a shell reports a death by it.
  struct sigaction action {};
  if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) _exit(128 + signal);
}

bool TerminatingSignalsHeld::Pending() const { return m_holding && PendingSignal(m_saved) != 0; }
