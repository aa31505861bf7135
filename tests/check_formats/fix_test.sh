#!/usr/bin/env bash
# aliascheck --fix over every golden input: the file it writes equals the
# input patched with the diff of fixes (-f diff) byte for byte, and its report
# and status are those of a plain check of the patched file; --fix - gives the
# same bytes on standard output, with the report on standard error; a file
# with nothing to fix keeps its inode and modification time.
# Exit status 77: patch missing (the test is skipped, unless
# ALIASCONV_TOOLS_MUST_RUN is set).
# usage: fix_test.sh ALIASCHECK CASES_DIR WORK_DIR
set -euo pipefail
aliascheck=$1 cases=$2 work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools patch
rm -rf "$work" && mkdir -p "$work"
failed=0 fixed=0 untouched=0
for old in "$cases"/*/old "$cases"/*/input.*.old; do
  [[ -f $old ]] || continue
  name=$(basename "$(dirname "$old")")-$(basename "$old")
  dir=$work/$name
  mkdir -p "$dir/patch" "$dir/fix"
  cp "$old" "$dir/patch/old.txt"
  cp "$old" "$dir/fix/old.txt"
  touch -d '2001-02-03 04:05:06' "$dir/fix/old.txt"
  before=$(stat -c '%i %Y' "$dir/fix/old.txt")
  (cd "$dir/patch" && "$aliascheck" -f diff old.txt >../fixes.diff) || true
  if [[ -s $dir/fixes.diff ]]; then
    fixed=$((fixed + 1))
    (cd "$dir/patch" && patch -s -p1 <../fixes.diff) || { echo "$name: patch -p1 failed"; failed=1; continue; }
  fi
  status=0
  (cd "$dir/patch" && "$aliascheck" old.txt >../expected.report) || status=$?
  fix_status=0
  (cd "$dir/fix" && "$aliascheck" --fix old.txt >../fix.report 2>../fix.errors) || fix_status=$?
  cmp -s "$dir/patch/old.txt" "$dir/fix/old.txt" ||
    { echo "$name: --fix and the patched diff differ:"; diff "$dir/patch/old.txt" "$dir/fix/old.txt" | head; failed=1; }
  cmp -s "$dir/expected.report" "$dir/fix.report" ||
    { echo "$name: the report of --fix is not that of the patched file:"; diff "$dir/expected.report" "$dir/fix.report" | head; failed=1; }
  ((fix_status == status)) || { echo "$name: --fix exits with $fix_status, the patched file's check with $status"; failed=1; }
  [[ ! -s $dir/fix.errors ]] || { echo "$name: --fix said:"; cat "$dir/fix.errors"; failed=1; }
  if [[ ! -s $dir/fixes.diff ]]; then
    untouched=$((untouched + 1))
    after=$(stat -c '%i %Y' "$dir/fix/old.txt")
    [[ $after == "$before" ]] || { echo "$name: nothing to fix, yet inode and time went from $before to $after"; failed=1; }
  fi
  # Standard input: the fixed text on standard output, the report (of what
  # is left, named '-') on standard error.
  stdin_status=0
  "$aliascheck" --fix - <"$old" >"$dir/stdin.fixed" 2>"$dir/stdin.report" || stdin_status=$?
  cmp -s "$dir/patch/old.txt" "$dir/stdin.fixed" ||
    { echo "$name: --fix - and the patched diff differ:"; diff "$dir/patch/old.txt" "$dir/stdin.fixed" | head; failed=1; }
  "$aliascheck" - <"$dir/patch/old.txt" >"$dir/stdin.expected" 2>&1 || true
  cmp -s "$dir/stdin.expected" "$dir/stdin.report" ||
    { echo "$name: the report of --fix - is not that of the patched text:"; diff "$dir/stdin.expected" "$dir/stdin.report" | head; failed=1; }
  ((stdin_status == status)) || { echo "$name: --fix - exits with $stdin_status, the patched file's check with $status"; failed=1; }
done
((fixed > 0)) || { echo "no golden input has a fix"; exit 1; }
((untouched > 0)) || { echo "every golden input has a fix: none shows a file left untouched"; exit 1; }
echo "$fixed inputs fixed, $untouched left untouched"
exit "$failed"
