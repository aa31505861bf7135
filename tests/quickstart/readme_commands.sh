#!/usr/bin/env bash
# Prints the commands of the README's Quick start, one a line: the first code
# block (indented by four blanks) after the heading "## Quick start".
# usage: tests/quickstart/readme_commands.sh [README]
set -euo pipefail
readme=${1:-$(dirname "$0")/../../README.md}
awk '
  /^## / { in_section = ($0 == "## Quick start"); next }
  in_section && /^    [^ ]/ { print substr($0, 5); found = 1; next }
  in_section && found { exit }
' "$readme"
