#!/usr/bin/env bash
# Runs problem_matcher_test.js under Node.js, whose regexps are those of the
# GitHub runner that applies the matcher.
# Exit status 77: node missing (the test is skipped; Debian's nodejs, which
# tools/deps installs with the sarif set), unless ALIASCONV_TOOLS_MUST_RUN is
# set, when that fails.
# usage: problem_matcher_test.sh ALIASCHECK SOURCE_DIR
set -euo pipefail
aliascheck=$1 source=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools --hint "Debian's nodejs; tools/deps sarif" node
exec node "$source/tests/recipes/problem_matcher_test.js" "$source/.github/aliascheck-matcher.json" \
  "$aliascheck" "$source/tests/e2e/check-cases"
