#!/usr/bin/env bash
# The diff of fixes (aliascheck -f diff) of every golden input applies with
# patch -p1 and with git apply alike, and afterwards no finding with a fix
# is left. Exit status 77: patch or git missing (the test is skipped).
# usage: fix_diff_test.sh ALIASCHECK CASES_DIR WORK_DIR
set -euo pipefail
aliascheck=$1 cases=$2 work=$3
for tool in patch git; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
failed=0 fixed=0
for old in "$cases"/*/old; do
  name=$(basename "$(dirname "$old")")
  for way in patch git; do
    mkdir -p "$work/$name/$way"
    cp "$old" "$work/$name/$way/old.txt"
  done
  (cd "$work/$name/patch" && "$aliascheck" -f diff old.txt >../fixes.diff) || true
  [[ -s $work/$name/fixes.diff ]] || continue
  fixed=$((fixed + 1))
  (cd "$work/$name/patch" && patch -s -p1 <../fixes.diff) || { echo "$name: patch -p1 failed"; failed=1; continue; }
  (cd "$work/$name/git" && git apply ../fixes.diff) || { echo "$name: git apply failed"; failed=1; continue; }
  cmp -s "$work/$name/patch/old.txt" "$work/$name/git/old.txt" || { echo "$name: patch and git apply differ"; failed=1; }
  if (cd "$work/$name/patch" && "$aliascheck" -f json old.txt) | grep -q '"fix"'; then
    echo "$name: a finding with a fix is left after the diff:"
    (cd "$work/$name/patch" && "$aliascheck" --no-source old.txt) || true
    failed=1
  fi
done
((fixed > 0)) || { echo "no golden input has a fix"; exit 1; }
exit "$failed"
