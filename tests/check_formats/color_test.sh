#!/usr/bin/env bash
# --color: auto colours on a terminal (a pseudo-terminal from script) unless
# NO_COLOR is set, never into a pipe; always and never as they say.
# Exit status 77: no script (util-linux), the test is skipped (or fails where
# ALIASCONV_TOOLS_MUST_RUN is set).
# usage: color_test.sh ALIASCHECK WORK_DIR
set -euo pipefail
aliascheck=$1 work=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools --hint util-linux script
rm -rf "$work" && mkdir -p "$work" && cd "$work"
printf 'staff: ann bob\nx\n' >old.txt
esc=$'\e['
failed=0
# NAME  EXPECTED(colour|plain)  COMMAND
while IFS='|' read -r name expected command; do
  output=$(env -u NO_COLOR TERM=xterm script -qec "$command" /dev/null </dev/null || true)
  if [[ $output == *"$esc"* ]]; then got=colour; else got=plain; fi
  [[ $output == *"old.txt:"* ]] || { echo "$name: no report in: $output"; failed=1; continue; }
  [[ $got == "$expected" ]] || { echo "$name: $got, not $expected: $output"; failed=1; }
done <<EOF_CASES
auto on a terminal|colour|$aliascheck old.txt
NO_COLOR on a terminal|plain|NO_COLOR=1 $aliascheck old.txt
never on a terminal|plain|$aliascheck --color=never old.txt
auto into a pipe|plain|$aliascheck old.txt | cat
always into a pipe|colour|$aliascheck --color=always old.txt | cat
EOF_CASES
exit "$failed"
