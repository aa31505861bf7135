// Test helpers for tests that drive a real tool (strace, mount, mkfs, a
// lease): where the tool is missing they skip with the reason, except where
// ALIASCONV_TOOLS_MUST_RUN is set (CI), where that is a failure.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

/// True where a test that cannot reach its tool must fail, not skip.
inline bool ToolsMustRun() {
  const char* value = std::getenv("ALIASCONV_TOOLS_MUST_RUN");
  return value != nullptr && *value != '\0';
}

/// Ends the running test for want of a tool: skipped, or failed under CI.
#define SKIP_WITHOUT_TOOL(why) \
  do {                         \
    if (ToolsMustRun()) {      \
      FAIL() << (why);         \
    }                          \
    GTEST_SKIP() << (why);     \
  } while (false)

/// strace able to inject faults here, or why not.
inline std::optional<std::string> WhyNoStrace() {
  ChildCommand command;
  command.argv = {"strace", "-f", "-o", "/dev/null", "-e", "inject=write:error=ENOSPC:when=1",
                  "true"};
  const ChildOutcome probe = RunChild(command);
  if (probe.status == kChildExecFailed) return "strace is not installed";
  if (probe.status != 0) return "strace cannot trace here: " + probe.errors;
  return std::nullopt;
}

/// strace in front of a run: it applies expression (-e) and writes its trace,
/// with the paths of file descriptors, to log.
inline std::vector<std::string> Strace(const std::string& expression,
                                       const std::string& log = "/dev/null") {
  return {"strace", "-f", "-y", "-o", log, "-e", expression};
}

/// Why the tools are not all on PATH, or root is needed and missing, if so.
inline std::optional<std::string> WhyNoTools(const std::vector<std::string>& tools,
                                             bool needsRoot = false) {
  if (needsRoot && geteuid() != 0) return "needs root";
  for (const std::string& tool : tools) {
    if (RunShell(".", "command -v " + tool + " >/dev/null").status != 0) {
      return tool + " is not installed";
    }
  }
  return std::nullopt;
}
