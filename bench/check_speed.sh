#!/usr/bin/env bash
# Times aliascheck -q against aliasconv side by side on texts of 31,999
# normalised bytes: a realistic one (the small file's kind of aliases, as many
# as fill the text area) and the text shapes. Each command runs RUNS times
# (default 30), spread over ROUNDS hyperfine rounds (default 6), every other
# round in reverse order (bench/rounds.sh); its time is its best run, and its
# CPU time the mean of user and system time over the rounds. Fails when
# aliascheck -q takes more than LIMIT (default 1.5) times aliasconv on the
# realistic text.
#
# usage: bench/check_speed.sh [RUNS [ROUNDS [LIMIT]]]
# Environment: ALIASCONV (default build-bench/aliasconv), ALIASCHECK (default
# aliascheck beside ALIASCONV), BENCH_WORK (a folder for the inputs; default
# a fresh one under /tmp). Needs hyperfine; builds the bench preset if needed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/rounds.sh
source "$root/bench/rounds.sh"
program=${ALIASCONV:-$root/build-bench/aliasconv}
checker=${ALIASCHECK:-$(dirname "$program")/aliascheck}
make_input=$root/build-bench/bench/aliasconv_make_input
runs=${1:-30}
rounds=${2:-6}
limit=${3:-1.5}
runs_per_round=$(((runs + rounds - 1) / rounds))
shapes=(realistic one-line many-aliases escaped-tokens continued)

command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)" >&2; exit 1; }
if [[ ! -x $make_input || ! -x $program || ! -x $checker ]]; then
  (cd "$root" && cmake --preset bench >/dev/null && cmake --build build-bench -j2 >/dev/null)
fi

if [[ -n ${BENCH_WORK:-} ]]; then
  work=$BENCH_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/aliascheck-speed.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
rm -f "$work"/round-*.csv "$work"/round-*.json "$work/hyperfine.log"

names=()
commands=()
for shape in "${shapes[@]}"; do
  "$make_input" "$shape" 31999 "$work/$shape.old"
  names+=("aliasconv-$shape" "aliascheck-$shape")
  commands+=("$program $work/$shape.old $work/$shape.new" "$checker -q $work/$shape.old")
done

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores;" \
  "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine_rounds "$work" 3 "$runs_per_round" "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds of $runs_per_round runs of each"

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max
awk -F, -v shapes="${shapes[*]}" -v limit="$limit" '
  FNR > 1 {
    if (!($1 in best) || $7 + 0 < best[$1]) best[$1] = $7 + 0
    cpu[$1] += $5 + $6; n[$1]++
  }
  END {
    k = split(shapes, s, " ")
    printf "%-16s %12s %12s %6s %14s %14s %6s\n", "31,999 bytes", "aliasconv", "aliascheck", "ratio",
      "cpu aliasconv", "cpu aliascheck", "ratio"
    for (i = 1; i <= k; ++i) {
      c = "aliasconv-" s[i]; q = "aliascheck-" s[i]
      r = best[q] / best[c]
      printf "%-16s %9.3f ms %9.3f ms %6.2f %11.3f ms %11.3f ms %6.2f\n", s[i], best[c] * 1000,
        best[q] * 1000, r, cpu[c] / n[c] * 1000, cpu[q] / n[q] * 1000, (cpu[q] / n[q]) / (cpu[c] / n[c])
      if (s[i] == "realistic" && r > limit) failed = 1
    }
    printf "limit on the realistic text: %.2f, %s\n", limit, failed ? "OVER" : "ok"
    exit failed
  }' "$work"/round-*.csv
