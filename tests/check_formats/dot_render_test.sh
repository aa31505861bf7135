#!/usr/bin/env bash
# aliascheck -f dot renders with Graphviz (dot -Tsvg), and exactly the edges
# of the loop come out red, each keeping its id. Exit status 77: no dot (the
# test is skipped, saying why), unless ALIASCONV_TOOLS_MUST_RUN is set, when it
# fails instead.
# usage: dot_render_test.sh ALIASCHECK WORK_DIR
set -euo pipefail
aliascheck=$1 work=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools --hint "Debian's graphviz; tools/deps test" dot
rm -rf "$work" && mkdir -p "$work" && cd "$work"
cat >aliases.old <<'ALIASES'
root: admins, "|/usr/bin/logger -t root"
admins: ann, bob@example.org
staff: Ops, "Eve\ E"
ops: oncall, /var/log/ops
oncall: staff
ALIASES
"$aliascheck" -f dot aliases.old >aliases.dot
dot -Tsvg aliases.dot >aliases.svg
fail() { echo "$1"; exit 1; }
# Each edge is a group with its id, then its path and arrowhead.
loops=$(grep -c '<g id="f1_loop[0-9]*_[0-9]*" class="edge">' aliases.svg || true)
[ "$loops" = 3 ] || fail "expected 3 loop edges in aliases.svg, found $loops"
red=$(grep -A4 '<g id="f1_loop' aliases.svg | grep -c '<path [^>]*stroke="red"' || true)
[ "$red" = 3 ] || fail "expected the 3 loop edges red, found $red"
all=$(grep -c '<path [^>]*stroke="red"' aliases.svg || true)
[ "$all" = 3 ] || fail "expected only the loop's edges red, found $all red paths"
grep -q '>oncall</text>' aliases.svg || fail "no node 'oncall' in aliases.svg"
echo "3 loop edges red in aliases.svg"
