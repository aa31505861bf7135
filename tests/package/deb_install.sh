#!/usr/bin/env bash
# Builds the Debian package (tests/package/make_deb.sh), installs it with
# apt-get as the README says, converts the bundled example with the installed
# program and checks it with the installed checker, renders the installed
# manual pages and runs both end-to-end tables of a test build against the
# installed programs; removes the package again.
# Needs root.
# Usage: tests/package/deb_install.sh BUILD_DIR   (a build with the tests)
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if ((EUID != 0)); then
  echo "$0: dpkg -i needs root" >&2
  exit 1
fi

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y "$@"
}
work=$(mktemp -d)
trap 'dpkg -r aliasconv >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

deb=$(bash "$source_dir/tests/package/make_deb.sh")
apt_get install "$deb"

fail() {
  echo "$0: $*" >&2
  exit 1
}

[[ "$(command -v aliasconv)" == /usr/bin/aliasconv ]] || fail "aliasconv is not /usr/bin/aliasconv"
example=/usr/share/doc/aliasconv/examples/aliases.old
cmp "$example" "$source_dir/examples/aliases.old" || fail "the installed example differs"

cd "$work"
/usr/bin/aliasconv "$example" aliases.new 2>stderr.txt || fail "converting the example failed"
[[ ! -s stderr.txt ]] || fail "converting the example wrote: $(cat stderr.txt)"
"$build/aliasconv" "$source_dir/examples/aliases.old" built.new
cmp aliases.new built.new || fail "the installed program converts the example differently"
echo "installed /usr/bin/aliasconv converted $example:"
cat aliases.new

for program in aliasconv aliascheck; do
  page=$(LC_ALL=C.UTF-8 man -w $program)
  [[ "$page" == /usr/share/man/man1/$program.1.gz ]] || fail "man $program finds $page"
  LC_ALL=C.UTF-8 MANROFFOPT=-ww man -l "$page" >page.txt 2>warnings.txt || fail "man -l $page failed"
  [[ ! -s warnings.txt ]] || fail "man -l $page warns: $(cat warnings.txt)"
  [[ -s page.txt ]] || fail "man -l $page rendered nothing"
  echo "man -l $page rendered $(wc -l <page.txt) lines without warnings"
done

/usr/bin/aliascheck "$example" >check.txt || fail "aliascheck finds the example faulty: $(cat check.txt)"
echo "installed /usr/bin/aliascheck: $(cat check.txt)"

ALIASCONV_COMMAND=/usr/bin/aliasconv "$build/tests/aliasconv_e2e" --gtest_brief=1
ALIASCONV_COMMAND=/usr/bin/aliascheck ALIASCONV_CASES_DIR="$source_dir/tests/e2e/check-cases" \
  ALIASCONV_WORK_DIR="$work/check-e2e" "$build/tests/aliasconv_e2e" --gtest_brief=1

apt_get remove aliasconv
for program in aliasconv aliascheck; do
  [[ ! -e /usr/bin/$program && ! -e /usr/share/man/man1/$program.1.gz ]] ||
    fail "apt-get remove left $program or its manual page"
done
echo "apt-get remove aliasconv removed it"
