// TerminatingSignalsHeld: a terminating signal waits while it lives and is
// told by Pending; one the caller ignores or blocked itself is not.
#include <gtest/gtest.h>
#include <signal.h>

#include "files/held_signals_posix.h"

namespace {

volatile sig_atomic_t g_caught = 0;

extern "C" void Count(int) { g_caught = g_caught + 1; }

// The signal's action for the test's length.
class Action {
 public:
  Action(int signal, void (*handler)(int)) : m_signal(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &m_saved);
  }
  ~Action() { sigaction(m_signal, &m_saved, nullptr); }
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

 private:
  int m_signal;
  struct sigaction m_saved {};
};

TEST(TerminatingSignalsHeld, SignalWaitsUntilLetIn) {
  const Action counted(SIGUSR1, Count);
  g_caught = 0;
  {
    const TerminatingSignalsHeld held;
    EXPECT_FALSE(held.Pending());
    raise(SIGUSR1);
    EXPECT_TRUE(held.Pending());
    EXPECT_EQ(g_caught, 0);
  }
  EXPECT_EQ(g_caught, 1);
}

TEST(TerminatingSignalsHeld, IgnoredSignalIsNotPending) {
  const Action ignored(SIGUSR2, SIG_IGN);
  const TerminatingSignalsHeld held;
  raise(SIGUSR2);
  EXPECT_FALSE(held.Pending());
}

TEST(TerminatingSignalsHeld, SignalTheCallerBlocksStaysTheCallers) {
  const Action counted(SIGUSR1, Count);
  g_caught = 0;
  sigset_t usr1, saved;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &saved);
  {
    TerminatingSignalsHeld held;
    raise(SIGUSR1);
    EXPECT_FALSE(held.Pending());
    held.Release();
    EXPECT_EQ(g_caught, 0);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  EXPECT_EQ(g_caught, 1);
}

}  // namespace
