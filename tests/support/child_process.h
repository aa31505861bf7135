// Test helpers: a program run as a child process with chosen arguments,
// folder, environment, umask and user; its exit status and what it printed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

/// A variable to set (a value) or remove (none) in the child's environment.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

/// What to run as a child, and how.
struct ChildCommand {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH unless it holds a '/'
  std::string folder = ".";
  std::vector<EnvironmentChange> environment;  // on top of this process's
  std::optional<mode_t> umask;
  std::optional<uid_t> user;  // runs as this user and group (needs root)
  std::optional<gid_t> group;
};

struct ChildOutcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string errors;
  std::string output;
};

// Status of a child that could not be set up (folder, user) before exec.
inline constexpr int kChildSetupFailed = 126;
// Status of a child whose program could not be started.
inline constexpr int kChildExecFailed = 127;

/// A child process started at construction; Wait collects its outcome. It
/// is waited for at destruction too, so that no run outlives its test.
class Child {
 public:
  explicit Child(const ChildCommand& command) {
    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> environment = MergedEnvironment(command.environment);
    std::vector<char*> argv = Pointers(command.argv);
    std::vector<char*> envp = Pointers(environment);
    int errPipe[2];
    int outPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return;
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
      close(errPipe[0]);
      close(errPipe[1]);
      return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0) {
        _exit(kChildSetupFailed);
      }
      if (chdir(command.folder.c_str()) != 0) Fail("cannot enter the folder");
      if (command.umask) ::umask(*command.umask);
      if (command.group && (setgroups(0, nullptr) != 0 || setgid(*command.group) != 0)) {
        Fail("cannot take the group");
      }
      if (command.user && setuid(*command.user) != 0) Fail("cannot take the user");
      execvpe(argv[0], argv.data(), envp.data());
      _exit(kChildExecFailed);
    }
    close(errPipe[1]);
    close(outPipe[1]);
    m_errors = errPipe[0];
    m_output = outPipe[0];
    if (m_pid < 0) CloseReaders();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (m_pid > 0) Wait();
  }

  ChildOutcome Wait() {
    ChildOutcome outcome;
    if (m_pid <= 0) return outcome;
    Drain(outcome);
    int raw = 0;
    while (waitpid(m_pid, &raw, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return outcome;
  }

 private:
  [[noreturn]] static void Fail(const char* why) {
    [[maybe_unused]] const ssize_t ignored = write(2, why, std::strlen(why));
    _exit(kChildSetupFailed);
  }

  static std::vector<std::string> MergedEnvironment(const std::vector<EnvironmentChange>& changes) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      bool changed = false;
      for (const EnvironmentChange& change : changes) {
        changed = changed || variable.rfind(change.first + '=', 0) == 0;
      }
      if (!changed) merged.push_back(variable);
    }
    for (const EnvironmentChange& change : changes) {
      if (change.second) merged.push_back(change.first + '=' + *change.second);
    }
    return merged;
  }

  static std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  }

  // Reads both pipes to their end together, so that neither fills while
  // the other is waited on.
  void Drain(ChildOutcome& outcome) {
    pollfd fds[2] = {{m_errors, POLLIN, 0}, {m_output, POLLIN, 0}};
    std::string* into[2] = {&outcome.errors, &outcome.output};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          into[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          close(fds[i].fd);
          fds[i].fd = -1;
        }
      }
    }
    m_errors = m_output = -1;
  }

  void CloseReaders() {
    close(m_errors);
    close(m_output);
    m_errors = m_output = -1;
  }

  pid_t m_pid = -1;
  int m_errors = -1;
  int m_output = -1;
};

/// Runs the child to its end.
inline ChildOutcome RunChild(const ChildCommand& command) { return Child(command).Wait(); }

/// A shell script run in folder under the C locale.
inline ChildOutcome RunShell(const std::string& folder, const std::string& script) {
  ChildCommand command;
  command.argv = {"sh", "-c", script};
  command.folder = folder;
  command.environment = {{"LC_ALL", "C"}};
  return RunChild(command);
}
