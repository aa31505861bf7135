#!/usr/bin/env bash
# Times a small-file run of the program linked three ways, side by side in one
# hyperfine run, each built with Debian's flags as the package is:
#   static      the C and C++ runtimes linked in (-static)
#   static-cxx  libstdc++ and libgcc linked in, the C library shared
#   shared      both runtimes shared
# and, as the floor a user compares with, cp of the same file. Start-up is
# most of such a run; docs/performance.md has the figures.
#
# usage: bench/linking.sh [RUNS [WARMUP]]   (defaults: 500, 50)
# Builds build-link-MODE/ (the program only) where missing; needs hyperfine
# and dpkg-dev (tools/deps bench package).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-500}
warmup=${2:-50}
modes=(static static-cxx shared)

command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)" >&2; exit 1; }
work=$(mktemp -d /tmp/aliasconv-linking.XXXXXX)
trap 'rm -rf "$work"' EXIT

args=(-N --warmup "$warmup" --runs "$runs" --style basic
  --command-name cp "cp $root/examples/aliases.old $work/cp.out")
for mode in "${modes[@]}"; do
  build=$root/build-link-$mode
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DALIASCONV_DEBIAN_FLAGS=ON -DALIASCONV_LINK="$mode" >/dev/null
  cmake --build "$build" --target aliasconv -j2 >/dev/null
  strip -o "$work/aliasconv-$mode" "$build/aliasconv"
  echo "$mode: $(stat -c %s "$work/aliasconv-$mode") bytes stripped;" \
    "$(file -b "$work/aliasconv-$mode" | cut -d, -f1-2,5)"
  args+=(--command-name "$mode" "$work/aliasconv-$mode $root/examples/aliases.old $work/$mode.new")
done
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores;" \
  "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine "${args[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in "${modes[@]}"; do cmp "$work/$mode.new" "$root/examples/aliases.new"; done
