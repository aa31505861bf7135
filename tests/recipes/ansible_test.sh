#!/usr/bin/env bash
# The Ansible recipe with Debian's ansible-core, against localhost over the
# local connection, into a scratch folder, as any user and without the
# network: the example playbook (examples/ansible/aliases.yml) installs a good
# template; a template that renders a broken alias file, or one that changes
# silently, fails the task and leaves the installed file as it was; the same
# validate on the copy and lineinfile modules refuses a broken file and a
# duplicate name.
# Exit status 77: ansible-playbook missing (the test is skipped), unless
# ALIASCONV_TOOLS_MUST_RUN is set, when that fails.
# usage: ansible_test.sh ALIASCHECK SOURCE_DIR WORK_DIR
set -euo pipefail
aliascheck=$1 source=$2 work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools ansible-playbook ansible
rm -rf "$work" && mkdir -p "$work/home" "$work/etc"
# Nothing of the user's or the system's: home, temporary folders and
# configuration are the test's own; aliascheck is the program of this build.
export HOME=$work/home ANSIBLE_LOCAL_TEMP=$work/tmp-local ANSIBLE_REMOTE_TEMP=$work/tmp-remote
export ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0
export ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_DEPRECATION_WARNINGS=0
export PATH=$(dirname "$aliascheck"):$PATH
: >"$ANSIBLE_CONFIG"
# Debian's python3, which ansible-core's modules are installed for.
python=/usr/bin/python3
printf '[mailservers]\nlocalhost ansible_connection=local ansible_python_interpreter=%s\n' \
  "$python" >"$work/inventory"
failed=0
fail() { echo "$*"; failed=1; }
target=$work/etc/aliases
before=$'# as installed before\nold: x\n'

# Runs the example playbook with the template TEMPLATE; its output goes to
# $work/out.
play() {
  ansible-playbook -i "$work/inventory" "$source/examples/ansible/aliases.yml" \
    -e "aliases_path=$target" -e "aliases_template=$1" >"$work/out" 2>&1
}

printf '%s' "$before" >"$target"
cp "$target" "$work/before"
printf 'staff: ann, bob\nsales  anna, ben\n' >"$work/broken.j2"
if play "$work/broken.j2"; then
  fail "a broken template was installed:"
  cat "$work/out"
fi
grep -q 'failed to validate' "$work/out" || { fail "the task did not fail in validate:"; cat "$work/out"; }
grep -q "definition without ':'" "$work/out" || { fail "the finding is not shown:"; cat "$work/out"; }
cmp -s "$target" "$work/before" || fail "the installed file changed: $(cat "$target")"

# A warning fails too (--werror): blanks that the conversion would drop.
printf 'staff: ann bob\n' >"$work/silent.j2"
if play "$work/silent.j2"; then fail "a template with a silent change was installed"; fi
grep -q 'blanks-dropped' "$work/out" || { fail "the warning is not shown:"; cat "$work/out"; }
cmp -s "$target" "$work/before" || fail "the installed file changed: $(cat "$target")"

play "$source/examples/ansible/aliases.j2" || { fail "the example template was refused:"; cat "$work/out"; }
expected=$'# Managed by Ansible: edit the template, not this file.\npostmaster: root\nstaff: ann, bob\nops: dave'
[[ $(cat "$target") == "$expected" ]] || fail "installed: $(cat "$target")"
[[ $(stat -c %a "$target") == 644 ]] || fail "installed with mode $(stat -c %a "$target")"

# The same check on the copy module, and on lineinfile, which appends the
# duplicate names that aliascheck finds.
adhoc() {
  ansible mailservers -i "$work/inventory" -m "$1" -a "$2" >"$work/out" 2>&1
}
cp "$target" "$work/installed"
printf 'x\n' >"$work/copied"
if adhoc copy "src=$work/copied dest=$target validate='aliascheck --werror %s'"; then
  fail "copy installed a broken file"
fi
grep -q 'missing-colon' "$work/out" || { fail "copy: the finding is not shown:"; cat "$work/out"; }
# lineinfile shows only the check's standard error, where it says nothing.
if adhoc lineinfile "path=$target line='staff: fay' validate='aliascheck --werror %s'"; then
  fail "lineinfile added a duplicate name"
fi
grep -q 'failed to validate' "$work/out" || { fail "lineinfile did not fail in validate:"; cat "$work/out"; }
cmp -s "$target" "$work/installed" || fail "copy or lineinfile changed the file: $(cat "$target")"
adhoc lineinfile "path=$target line='sales: anna, ben' validate='aliascheck --werror %s'" ||
  { fail "lineinfile refused a good line:"; cat "$work/out"; }
[[ $(tail -n 1 "$target") == 'sales: anna, ben' ]] || fail "lineinfile did not add the line"
exit "$failed"
