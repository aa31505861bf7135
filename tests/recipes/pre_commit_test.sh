#!/usr/bin/env bash
# The pre-commit hooks of .pre-commit-hooks.yaml with Debian's pre-commit, in
# a scratch git repository and without the network: the hooks file is valid;
# installed from a local clone of it (as from any repository), the hook
# refuses a commit of a broken alias file, showing the finding, and lets a
# clean one through; files of other names are not checked; the --fix hook
# stops a commit that needed a fix and leaves the file fixed.
# Exit status 77: pre-commit or git missing (the test is skipped), unless
# ALIASCONV_TOOLS_MUST_RUN is set, when that fails.
# usage: pre_commit_test.sh ALIASCHECK SOURCE_DIR WORK_DIR
set -euo pipefail
aliascheck=$1 source=$2 work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools pre-commit git
rm -rf "$work" && mkdir -p "$work/home"
# Nothing of the user's: home, pre-commit's cache and git's identity are the
# test's own; aliascheck is the program of this build.
export HOME=$work/home PRE_COMMIT_HOME=$work/cache XDG_CACHE_HOME=$work/cache
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.com
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.com
export PATH=$(dirname "$aliascheck"):$PATH
unset GIT_DIR GIT_WORK_TREE
failed=0
fail() { echo "$*"; failed=1; }

pre-commit validate-manifest "$source/.pre-commit-hooks.yaml" || fail "the hooks file is not valid"

# The hooks file as a repository of hooks at a commit, as pre-commit clones
# it from anywhere; a local path needs no network.
hooks=$work/hooks
git init -q "$hooks"
cp "$source/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -qm hooks
rev=$(git -C "$hooks" rev-parse HEAD)

repo=$work/repo
git init -q "$repo"
cd "$repo"
cat >.pre-commit-config.yaml <<CONFIG
repos:
  - repo: $hooks
    rev: $rev
    hooks:
      - id: aliascheck
CONFIG
pre-commit validate-config .pre-commit-config.yaml || fail "the configuration is not valid"
pre-commit install >/dev/null
git add .pre-commit-config.yaml
git commit -qm config || fail "a commit without alias files was refused"

# Commits FILE holding TEXT; the commit's output goes to $work/out.
commit() {
  local file=$1 text=$2
  mkdir -p "$(dirname "$file")"
  printf '%s' "$text" >"$file"
  git add "$file"
  git commit -m "$file" >"$work/out" 2>&1
}

if commit mail/aliases $'ok: a\nsales  anna, ben\n'; then
  fail "a commit of a broken alias file went through:"
  cat "$work/out"
fi
grep -qF "mail/aliases:2:1: error: definition without ':'" "$work/out" ||
  { fail "the refused commit does not show the finding:"; cat "$work/out"; }
grep -q '^aliascheck.*Failed' "$work/out" || { fail "pre-commit does not name the hook:"; cat "$work/out"; }

commit mail/aliases $'ok: a\nsales: anna, ben\n' || { fail "a clean alias file was refused:"; cat "$work/out"; }
grep -q '^aliascheck.*Passed' "$work/out" || { fail "the hook did not run on the clean file:"; cat "$work/out"; }

commit notes.txt $'sales  anna, ben\n' || { fail "a file of another name was checked:"; cat "$work/out"; }

# The --fix hook: the commit stops, the file holds the fix to add.
cat >.pre-commit-config.yaml <<CONFIG
repos:
  - repo: $hooks
    rev: $rev
    hooks:
      - id: aliascheck-fix
CONFIG
git add .pre-commit-config.yaml
git commit -qm "fix hook" || fail "the configuration of the --fix hook was refused"
if commit etc/aliases.old $'staff: ann bob, carol\n'; then
  fail "a commit that needed a fix went through:"
  cat "$work/out"
fi
grep -q 'files were modified by this hook' "$work/out" || { fail "pre-commit did not see the fix:"; cat "$work/out"; }
[[ $(cat etc/aliases.old) == 'staff: ann\ bob, carol' ]] || fail "not fixed: $(cat etc/aliases.old)"
git add etc/aliases.old
git commit -qm fixed >"$work/out" 2>&1 || { fail "the fixed file was refused:"; cat "$work/out"; }
exit "$failed"
