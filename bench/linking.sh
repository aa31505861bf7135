#!/usr/bin/env bash
# Times a small-file run of the program linked three ways, side by side in one
# hyperfine run, each built with Debian's flags as the package is:
#   static      the C and C++ runtimes linked in (-static)
#   static-cxx  libstdc++ and libgcc linked in, the C library shared
#   shared      both runtimes shared
# and, as the floor a user compares with, cp of the same file. Start-up is
# most of such a run; docs/performance.md has the figures.
#
# usage: bench/linking.sh [RUNS [WARMUP [ROUNDS]]]   (defaults: 500, 50, 5)
# As in compare.sh, the runs are spread over ROUNDS hyperfine rounds, every
# other round in reverse order (bench/rounds.sh), and a command's time is the
# median of its round medians.
# Builds build-link-MODE/ (the program only) where missing; needs hyperfine
# and dpkg-dev (tools/deps bench package).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/rounds.sh
source "$root/bench/rounds.sh"
runs=${1:-500}
warmup=${2:-50}
rounds=${3:-5}
modes=(static static-cxx shared)

command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)" >&2; exit 1; }
work=$(mktemp -d /tmp/aliasconv-linking.XXXXXX)
trap 'rm -rf "$work"' EXIT

names=(cp)
commands=("cp $root/examples/aliases.old $work/cp.out")
for mode in "${modes[@]}"; do
  build=$root/build-link-$mode
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DALIASCONV_DEBIAN_FLAGS=ON -DALIASCONV_LINK="$mode" >/dev/null
  cmake --build "$build" --target aliasconv -j2 >/dev/null
  strip --remove-section=.comment --remove-section=.note -o "$work/aliasconv-$mode" "$build/aliasconv"
  needed=$(readelf -d "$work/aliasconv-$mode" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | xargs)
  echo "$mode: $(stat -c %s "$work/aliasconv-$mode") bytes stripped; shared libraries: ${needed:-none}"
  names+=("$mode")
  commands+=("$work/aliasconv-$mode $root/examples/aliases.old $work/$mode.new")
done

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores;" \
  "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
runs_per_round=$(((runs + rounds - 1) / rounds))
hyperfine_rounds "$work" "$warmup" "$runs_per_round" "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds of $runs_per_round runs" \
  "after $warmup warm-ups, for each command"
for mode in "${modes[@]}"; do cmp "$work/$mode.new" "$root/examples/aliases.new"; done

# Median of the round medians (hyperfine's CSV: command,mean,stddev,median,...).
for name in "${names[@]}"; do
  awk -F, -v name="$name" '$1 == name { print $4 }' "$work"/round-*.csv | sort -g |
    awk -v name="$name" '{ v[NR] = $1 }
      END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%-12s %7.3f ms\n", name, m * 1000 }'
done
