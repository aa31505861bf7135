#!/usr/bin/env bash
# Builds the Debian package with the deb preset (Debian's hardening flags, the
# programs only, in build-deb/) and prints the package's path.
# usage: tests/package/make_deb.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset deb >/dev/null
cmake --build --preset deb -j2 >/dev/null
rm -f build-deb/aliasconv_*.deb
cpack --preset deb >/dev/null
debs=("$PWD"/build-deb/aliasconv_*.deb)
echo "${debs[0]}"
