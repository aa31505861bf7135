# Sourced by the shell tests that drive a real tool (pre-commit, Ansible,
# Node.js, Neovim, Graphviz, patch), as support/real_tools.h is by the C++
# ones: where a tool is missing the test skips with the reason (exit status
# 77, the SKIP_RETURN_CODE it is registered with), except where
# ALIASCONV_TOOLS_MUST_RUN is set (CI), where that is a failure.

# True where a test that cannot reach its tool must fail, not skip.
tools_must_run() {
  [[ -n ${ALIASCONV_TOOLS_MUST_RUN:-} ]]
}

# require_tools [--hint TEXT] TOOL...: returns where every TOOL is on PATH;
# else ends the test for want of the first missing one, skipped or failed
# under CI. TEXT says where the tool comes from.
require_tools() {
  local hint= tool
  if [[ ${1:-} == --hint ]]; then
    hint=" ($2)"
    shift 2
  fi
  for tool in "$@"; do
    command -v "$tool" >/dev/null && continue
    if tools_must_run; then
      echo "$tool is not installed$hint, which ALIASCONV_TOOLS_MUST_RUN requires"
      exit 1
    fi
    echo "$tool is not installed$hint: skipped"
    exit 77
  done
}
