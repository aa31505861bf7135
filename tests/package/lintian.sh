#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian: any error or warning
# fails the run; information and pedantic tags are shown, not counted.
# usage: tests/package/lintian.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v lintian >/dev/null; then
  echo "skipped: lintian not found (Debian: lintian; tools/deps package)"
  exit 0
fi

deb=$(bash tests/package/make_deb.sh)
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-parsechangelog -l packaging/changelog -S Version)
if [[ $version != "$logged" ]]; then
  echo "$0: the package is version $version, packaging/changelog's latest entry $logged" >&2
  exit 1
fi

echo "lintian --display-info --pedantic ${deb#"$PWD"/}"
# Lintian warns that it runs as root; that is no finding about the package.
lintian --fail-on error,warning --display-info --pedantic "$deb" 2> >(grep -v 'running with root privileges' >&2) &&
  status=0 || status=$?
if ((status)); then
  echo "$0: lintian found errors or warnings (status $status)" >&2
  exit 1
fi
echo "lintian: no error, no warning"
