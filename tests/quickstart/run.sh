#!/usr/bin/env bash
# Runs the README's Quick start as a new user on a bare Debian 12 would: in a
# minbase root made with mmdebstrap that holds nothing but the committed files
# of this checkout, each line of the Quick start's code block in a chroot.
#
# As root, on a root with nothing but minbase, it checks that
#   - both lines exit 0;
#   - the first leaves build/aliases.new equal to examples/aliases.new;
#   - the second reports that every test passed;
#   - run again without a network, both lines (the second up to its ctest)
#     still succeed, and apt's and the build's own output show that nothing
#     was installed and nothing compiled or linked.
# As a user who may run anything with sudo (with "both"), on a second root
# made beside the first with sudo added, it checks what differs for a user:
#   - tools/deps installs both sets through sudo;
#   - both lines exit 0 as the user, in a checkout the user owns;
#   - every test passes or skips as the user (those that need root skip).
# The user's checkout is the root pass's, build tree included, handed to the
# user: compiling the same sources with the same packages again would prove
# nothing new, and the build output shows that nothing was compiled.
# Prints how long each step took.
#
# usage: tests/quickstart/run.sh [root|both]
#   root  (the default) only the pass as root
#   both  the pass as root, then the pass as a user
# Needs root, mmdebstrap (tools/deps package) and git, and reaches Debian's
# package registry; skips without them. QUICKSTART_MIRROR overrides the
# sources the roots install from (default: those of the host's apt).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:-root}
skip() {
  echo "skipped: $*"
  exit 0
}
fail() {
  echo "$0: $*" >&2
  exit 1
}
[[ $mode == root || $mode == both ]] || fail "usage: $0 [root|both]"
((EUID == 0)) || skip "the Quick start test needs root (mmdebstrap, chroot, mount)"
command -v mmdebstrap >/dev/null || skip "mmdebstrap not found (Debian: mmdebstrap; tools/deps package)"
git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null ||
  skip "no git or no commit in $source_dir: the committed files cannot be listed"

mapfile -t lines < <(bash "$source_dir/tests/quickstart/readme_commands.sh" "$source_dir/README.md")
((${#lines[@]} == 2)) || fail "the README's Quick start block holds ${#lines[@]} lines, not 2"
# The second line without the ctest it ends with: what a run again must
# find done.
second_without_tests=${lines[1]% && ctest *}
[[ $second_without_tests != "${lines[1]}" ]] || fail "the second line does not end with a ctest command"

# The same path in both roots, so that the user's pass can take the root
# pass's build tree as it is.
checkout=/src/aliasconv
work=$(mktemp -d /tmp/aliasconv-quickstart.XXXXXX)
roots=("$work/root")
[[ $mode == root ]] || roots+=("$work/user")

mounted_under() {
  awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { found = 1 } END { exit !found }' \
    /proc/self/mountinfo
}
cleanup() {
  local status=$? root
  if [[ -n ${user_root_made:-} ]]; then
    kill "$user_root_made" 2>/dev/null || true
    wait "$user_root_made" 2>/dev/null || true
  fi
  for root in "${roots[@]}"; do
    umount -R "$root/dev" 2>/dev/null || umount -R -l "$root/dev" 2>/dev/null || true
    umount "$root/proc" 2>/dev/null || umount -l "$root/proc" 2>/dev/null || true
  done
  # With /dev still bound into it, removing a root would remove the host's
  # device files.
  if mounted_under "$work"; then
    echo "$0: something is still mounted under $work; left it in place" >&2
    exit 1
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap "exit 130" INT TERM

# The host reaches the registry with its own apt settings (a clock ahead of
# the mirror's Release files, a proxy): the roots' apt needs them too.
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy) ' \
  >"$work/apt.conf" || true
if [[ -n ${QUICKSTART_MIRROR:-} ]]; then
  mirror=$QUICKSTART_MIRROR
elif [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
  mirror=/etc/apt/sources.list.d/debian.sources
else
  mirror=http://deb.debian.org/debian
fi

step_start=$SECONDS
step() {
  echo "--- $1 ($((SECONDS - step_start)) s)"
  step_start=$SECONDS
}
total_start=$SECONDS

# mmdebstrap leaves the package lists empty, as on a new system.
make_root() {
  local root=$1
  shift
  mmdebstrap --quiet --variant=minbase "$@" --aptopt="$work/apt.conf" bookworm "$root" \
    "$mirror" </dev/null
}
# The user's root is made while the root pass runs: mostly downloading.
if [[ $mode == both ]]; then
  make_root "$work/user" --include=sudo >"$work/user-root.log" 2>&1 &
  user_root_made=$!
fi
make_root "$work/root"
step "made a minbase Debian 12 root"

# Puts the committed files into root at the checkout, owned by owner, and
# gives the chroot its /proc, /dev and name server.
prepare_root() {
  local root=$1
  mkdir -p "$root$checkout"
  git -C "$source_dir" archive --format=tar HEAD | tar -x -C "$root$checkout"
  # The host's name server, and its name for sudo to look up.
  cp /etc/resolv.conf /etc/hosts "$root/etc/"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
}

# A login shell's environment, nothing of this one's. Before the line:
# the root, HOME and what to run chroot under (unshare --net, or nothing).
run_line() {
  local root=$1 home=$2 line=$3 log=$4
  shift 4
  local user=()
  [[ $home == /root ]] || user=(--userspec=dev:dev)
  echo "\$ $line"
  "$@" chroot "${user[@]}" "$root" /usr/bin/env -i HOME="$home" TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd $checkout && $line" 2>&1 | tee "$log" || return 1
}

compiled_something() {
  grep -E 'Building (CXX|C) object|Linking CXX' "$1"
}

# The pass as root.
root=$work/root
prepare_root "$root"
run_line "$root" /root "${lines[0]}" "$work/first.log" || fail "the first line failed as root"
step "first line as root: build set installed, programs built, example converted"
cmp "$root$checkout/build/aliases.new" "$source_dir/examples/aliases.new" ||
  fail "build/aliases.new differs from examples/aliases.new"
grep -qx 'build/aliases.new' "$work/first.log" || fail "the first line did not print the new file's path"
[[ ! -e $root$checkout/build/tests ]] || fail "the first line configured the tests"

run_line "$root" /root "${lines[1]}" "$work/second.log" || fail "the second line failed as root"
step "second line as root: test set installed, tests built and run"
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/second.log" ||
  fail "the second line did not report every test passed"

# Again, with no network at all: apt-get would fail if tools/deps ran it.
again=("${lines[0]}" "$second_without_tests")
for i in 0 1; do
  run_line "$root" /root "${again[$i]}" "$work/again-$i.log" unshare --net ||
    fail "line $((i + 1)) failed when run again"
  if grep 'tools/deps: installing' "$work/again-$i.log" || compiled_something "$work/again-$i.log"; then
    fail "line $((i + 1)) installed or compiled something when run again"
  fi
done
grep -qE '\] Built target aliasconv$' "$work/again-1.log" ||
  fail "the build did not report its targets up to date when run again"
step "both lines again without a network: nothing installed, nothing compiled or linked"
echo "Quick start passed as root on a bare Debian 12 root in $((SECONDS - total_start)) s"
[[ $mode == both ]] || exit 0

# The pass as a user with sudo, on the second root.
made=0
wait "$user_root_made" || made=$?
user_root_made=
((made == 0)) || {
  cat "$work/user-root.log"
  fail "could not make the user's root"
}
user_start=$SECONDS
root=$work/user
chroot "$root" useradd --create-home --shell /bin/bash dev
# Asked for no password: nobody is at a terminal to type one.
echo 'dev ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/dev"
chmod 0440 "$root/etc/sudoers.d/dev"
prepare_root "$root"
# The checkout with the root pass's build tree, the user's own.
rm -rf "${root:?}$checkout"
cp -a "$work/root$checkout" "$root$checkout"
chroot "$root" chown -R dev:dev "$checkout"
step "made a Debian 12 root with sudo and a user, and gave the user the checkout"

for i in 0 1; do
  run_line "$root" /home/dev "${lines[$i]}" "$work/user-$i.log" ||
    fail "line $((i + 1)) failed as the user"
  grep -q 'tools/deps: installing' "$work/user-$i.log" ||
    fail "line $((i + 1)) installed nothing as the user: sudo was not needed"
  ! compiled_something "$work/user-$i.log" >/dev/null ||
    echo "note: line $((i + 1)) compiled again as the user"
done
cmp "$root$checkout/build/aliases.new" "$source_dir/examples/aliases.new" ||
  fail "build/aliases.new differs from examples/aliases.new as the user"
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/user-1.log" ||
  fail "the second line did not report every test passed as the user"
skipped=$(sed -n '/^The following tests did not run:/,$p' "$work/user-1.log" | grep -c '(Skipped)' || true)
step "both lines as the user: both sets installed through sudo, tests run ($skipped skipped)"
echo "Quick start passed as a user with sudo in $((SECONDS - user_start)) s"
echo "Quick start passed as root and as a user in $((SECONDS - total_start)) s"
