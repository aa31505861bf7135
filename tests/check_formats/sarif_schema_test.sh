#!/usr/bin/env bash
# aliascheck -f sarif over every golden input is valid against the OASIS
# SARIF 2.1.0 schema (tools/deps sarif installs it). Exit status 77: no
# node or no schema (the test is skipped, saying why).
# usage: sarif_schema_test.sh ALIASCHECK CASES_DIR WORK_DIR NODE_MODULES
set -euo pipefail
aliascheck=$1 cases=$2 work=$3 modules=$4
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools --hint "tools/deps sarif" node
rm -rf "$work" && mkdir -p "$work"
sarifs=()
for old in "$cases"/*/old; do
  name=$(basename "$(dirname "$old")")
  mkdir -p "$work/$name"
  cp "$old" "$work/$name/old.txt"
  (cd "$work/$name" && "$aliascheck" -f sarif old.txt missing.txt >report.sarif) || true
  sarifs+=("$work/$name/report.sarif")
done
node "$(dirname "$0")/../sarif/validate_sarif.js" "$modules" "${sarifs[@]}"
