#!/usr/bin/env bash
# Runs the README's Quick start as a new user on a bare Debian 12 would: in a
# minbase root made with mmdebstrap that holds nothing but the committed files
# of this checkout, each line of the Quick start's code block in a chroot, as
# root or as a user with sudo. Checks that
#   - both lines exit 0;
#   - the first leaves build/aliases.new equal to examples/aliases.new;
#   - the second reports that every test passed;
#   - run again, without a network, both still pass, installing nothing and
#     compiling nothing.
# Prints how long each step took.
#
# usage: tests/quickstart/run.sh [root|user]
#   root  (the default) as root on a root with nothing but minbase
#   user  as a user who may run anything with sudo, on a root with sudo added
# Needs root, mmdebstrap (tools/deps package) and git, and reaches Debian's
# package registry; skips without them. QUICKSTART_MIRROR overrides the
# sources the root installs from (default: those of the host's apt).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
as=${1:-root}
skip() {
  echo "skipped: $*"
  exit 0
}
fail() {
  echo "$0: $*" >&2
  exit 1
}
((EUID == 0)) || skip "the Quick start test needs root (mmdebstrap, chroot, mount)"
command -v mmdebstrap >/dev/null || skip "mmdebstrap not found (Debian: mmdebstrap; tools/deps package)"
git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null ||
  skip "no git or no commit in $source_dir: the committed files cannot be listed"

mapfile -t lines < <(bash "$source_dir/tests/quickstart/readme_commands.sh" "$source_dir/README.md")
((${#lines[@]} == 2)) || fail "the README's Quick start block holds ${#lines[@]} lines, not 2"
case $as in
  root)
    home=/root
    include=()
    chroot_user=()
    ;;
  user)
    home=/home/dev
    include=(--include=sudo)
    chroot_user=(--userspec=dev:dev)
    ;;
  *) fail "usage: $0 [root|user]" ;;
esac

work=$(mktemp -d /tmp/aliasconv-quickstart.XXXXXX)
root=$work/root
checkout=$home/aliasconv

mounted_under() {
  awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { found = 1 } END { exit !found }' \
    /proc/self/mountinfo
}
cleanup() {
  local status=$?
  umount -R "$root/dev" 2>/dev/null || umount -R -l "$root/dev" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || umount -l "$root/proc" 2>/dev/null || true
  # With /dev still bound into it, removing the root would remove the host's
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
# the mirror's Release files, a proxy): the root's apt needs them too.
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
mmdebstrap --quiet --variant=minbase "${include[@]}" --aptopt="$work/apt.conf" bookworm "$root" \
  "$mirror" </dev/null
step "made a minbase Debian 12 root"
if [[ $as == user ]]; then
  # Asked for no password: nobody is at a terminal to type one.
  chroot "$root" useradd --create-home --shell /bin/bash dev
  echo 'dev ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/dev"
  chmod 0440 "$root/etc/sudoers.d/dev"
fi
mkdir -p "$root$checkout"
git -C "$source_dir" archive --format=tar HEAD | tar -x -C "$root$checkout"
[[ $as == root ]] || chroot "$root" chown -R dev:dev "$checkout"
# The host's name server, and its name for sudo to look up.
cp /etc/resolv.conf /etc/hosts "$root/etc/"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

# A login shell's environment, nothing of this one's.
run_line() {
  local line=$1 log=$2
  shift 2
  echo "\$ $line"
  "$@" chroot "${chroot_user[@]}" "$root" /usr/bin/env -i HOME="$home" TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd $checkout && $line" 2>&1 | tee "$log" || return 1
}

run_line "${lines[0]}" "$work/first.log" || fail "the first line failed"
step "first line: build set installed, programs built, example converted"
cmp "$root$checkout/build/aliases.new" "$source_dir/examples/aliases.new" ||
  fail "build/aliases.new differs from examples/aliases.new"
grep -qx 'build/aliases.new' "$work/first.log" || fail "the first line did not print the new file's path"
[[ ! -e $root$checkout/build/tests ]] || fail "the first line configured the tests"

run_line "${lines[1]}" "$work/second.log" || fail "the second line failed"
step "second line: test set installed, tests built and run"
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/second.log" ||
  fail "the second line did not report every test passed"

# Again, with no network at all: nothing to install, nothing to compile.
for i in 0 1; do
  run_line "${lines[$i]}" "$work/again-$i.log" unshare --net ||
    fail "line $((i + 1)) failed when run again"
  if grep -E 'tools/deps: installing|Building CXX|Linking CXX' "$work/again-$i.log"; then
    fail "line $((i + 1)) installed or compiled something when run again"
  fi
done
grep -q '^100% tests passed' "$work/again-1.log" || fail "the tests did not pass when run again"
step "both lines again without a network: nothing installed or rebuilt"

echo "Quick start passed as $as on a bare Debian 12 root in $((SECONDS - total_start)) s"
