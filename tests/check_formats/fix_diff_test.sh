#!/usr/bin/env bash
# The diff of fixes (aliascheck -f diff) of every golden input applies with
# patch -p1 and with git apply alike, and afterwards no finding with a fix
# is left; a file named by an absolute path gets a diff that both take in
# the current folder (under it) or in the file's folder (elsewhere).
# Exit status 77: patch or git missing (the test is skipped, or fails where
# ALIASCONV_TOOLS_MUST_RUN is set).
# usage: fix_diff_test.sh ALIASCHECK CASES_DIR WORK_DIR
set -euo pipefail
aliascheck=$1 cases=$2 work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools patch git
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

# Absolute paths: aliascheck runs in WHERE on the file in FOLDER, and the
# diff applies in APPLY.
absolute() {
  local case=$1 where=$2 folder=$3 apply=$4
  mkdir -p "$work/$case/$folder" "$work/$case/$where"
  printf 'staff: ann bob\n' >"$work/$case/$folder/aliases"
  (cd "$work/$case/$where" && "$aliascheck" -f diff "$work/$case/$folder/aliases" >"$work/$case.diff") || true
  cp "$work/$case/$folder/aliases" "$work/$case/aliases.orig"
  for way in "patch -s -p1" "git apply"; do
    cp "$work/$case/aliases.orig" "$work/$case/$folder/aliases"
    (cd "$work/$case/$apply" && $way <"$work/$case.diff") ||
      { echo "$case: $way failed on:"; cat "$work/$case.diff"; failed=1; continue; }
    grep -qF 'ann\ bob' "$work/$case/$folder/aliases" || { echo "$case: $way did not fix"; failed=1; }
  done
}
absolute absolute-under-here . mail .
absolute absolute-elsewhere here mail mail
head -1 "$work/absolute-under-here.diff" | grep -qx -- '--- a/mail/aliases' ||
  { echo "absolute path under the current folder: $(head -1 "$work/absolute-under-here.diff")"; failed=1; }
head -1 "$work/absolute-elsewhere.diff" | grep -qx -- '--- a/aliases' ||
  { echo "absolute path elsewhere: $(head -1 "$work/absolute-elsewhere.diff")"; failed=1; }
exit "$failed"
