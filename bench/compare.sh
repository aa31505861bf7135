#!/usr/bin/env bash
# Times the whole program against the floor a user would compare it with, in
# one run of hyperfine rounds, and prints the median ratios:
#   a small realistic file (50 aliases)   against the floor program (bench/floor.c)
#                                         doing Save's steps, and against cp;
#   each pathological text of 31,999 bytes  against the small file;
#   each mix of dropped lines (64 MiB)    against wc -l of the same file;
#   aliascheck -q on every input          against aliasconv on the same file;
# then the peak memory of a mix of 64 MiB against 1 GiB of the same mix.
#
# usage: bench/compare.sh [RUNS [WARMUP [ROUNDS]]]   (defaults: 100, 10, 5)
# The runs of every command are spread over ROUNDS hyperfine rounds, every
# other round in reverse order (bench/rounds.sh), and a command's time is the
# median of its round medians.
# Environment: ALIASCONV (default build/aliasconv), ALIASCHECK (default
# aliascheck beside ALIASCONV), MIX_SIZE (bytes of each mix, default 64 MiB),
# BENCH_WORK (a folder for the 2 GB of inputs; default a fresh one under
# /tmp), RESULTS (a folder that keeps hyperfine's CSV and JSON).
# Needs hyperfine and GNU time; builds the input generator and the floor
# program with the bench preset if needed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/rounds.sh
source "$root/bench/rounds.sh"
program=${ALIASCONV:-$root/build/aliasconv}
checker=${ALIASCHECK:-$(dirname "$program")/aliascheck}
make_input=$root/build-bench/bench/aliasconv_make_input
floor=$root/build-bench/bench/aliasconv_floor
runs=${1:-100}
warmup=${2:-10}
rounds=${3:-5}
runs_per_round=$(((runs + rounds - 1) / rounds))
full_text=31999
mix_size=${MIX_SIZE:-$((64 * 1024 * 1024))}
memory_size=$((1024 * 1024 * 1024))
shapes=(one-line many-aliases escaped-tokens continued cp932)
mixes=(number-sign-lines empty-lines blank-lines crlf-comments long-comments one-byte-lines
  alternating backslash-comments cr-comments high-byte-comments cp932-comments short-lines
  blanks-and-comments comments)
# Read with no code page: bytes of 0x80 and more are one-byte characters.
no_code_page=high-byte-comments
memory_mix=alternating

command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is needed (Debian: time)" >&2; exit 1; }
[[ -x $program ]] || { echo "no program at $program: build it first" >&2; exit 1; }
[[ -x $checker ]] || { echo "no checker at $checker: build it first" >&2; exit 1; }
if [[ ! -x $make_input || ! -x $floor ]]; then
  (cd "$root" && cmake --preset bench >/dev/null &&
    cmake --build build-bench --target aliasconv_make_input aliasconv_floor -j2 >/dev/null)
fi

if [[ -n ${BENCH_WORK:-} ]]; then
  work=$BENCH_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/aliasconv-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

"$make_input" small 0 "$work/small.old"
for shape in "${shapes[@]}"; do "$make_input" "$shape" "$full_text" "$work/$shape.old"; done
for mix in "${mixes[@]}"; do "$make_input" "$mix" "$mix_size" "$work/$mix.old"; done
"$make_input" "$memory_mix" "$memory_size" "$work/memory.old"

# The two-byte texts need a Shift_JIS locale to be read as two-byte text;
# the whole run uses it, since the other inputs are plain ASCII, but for the
# mix read with no code page.
# localedef warns that Shift_JIS is not ASCII compatible and exits 1 for it.
mkdir -p "$work/locale"
localedef -c -i ja_JP -f SHIFT_JIS "$work/locale/ja_JP.SJIS" >/dev/null 2>&1 || true
# Only the timed programs get it: this shell would not find the locale.
run_env=()
if [[ -f $work/locale/ja_JP.SJIS/LC_CTYPE ]]; then
  run_env=(env "LOCPATH=$work/locale" LC_ALL=ja_JP.SJIS)
  locale_note="LC_ALL=ja_JP.SJIS (made with localedef)"
else
  locale_note="${LC_ALL:-${LANG:-C}}: no Shift_JIS locale could be made, cp932 is read as one-byte text"
fi
# How a command on input runs: under env LC_ALL=C for the mix read with no
# code page (its wc -l too, so that both pay for env).
runner() { [[ $1 == "$no_code_page" ]] && echo "env LC_ALL=C " || echo ""; }

for input in small "${shapes[@]}" "${mixes[@]}"; do
  # shellcheck disable=SC2046
  if ! "${run_env[@]}" $(runner "$input") "$program" "$work/$input.old" "$work/$input.new"; then
    echo "aliasconv failed on $input" >&2
    exit 1
  fi
  # shellcheck disable=SC2046
  if ! "${run_env[@]}" $(runner "$input") "$checker" -q "$work/$input.old" >/dev/null; then
    echo "aliascheck finds a problem in $input" >&2
    exit 1
  fi
done
cat "$work"/*.old >/dev/null  # into the page cache before any command reads them

names=(floor-small cp-small aliasconv-small aliascheck-small)
commands=("$floor $work/small.old $work/floor.new $(stat -c %s "$work/small.new")"
  "cp $work/small.old $work/cp.out" "$program $work/small.old $work/small.new"
  "$checker -q $work/small.old")
for shape in "${shapes[@]}"; do
  names+=("aliasconv-$shape" "aliascheck-$shape")
  commands+=("$program $work/$shape.old $work/$shape.new" "$checker -q $work/$shape.old")
done
for mix in "${mixes[@]}"; do
  env=$(runner "$mix")
  names+=("wc-$mix" "aliasconv-$mix" "aliascheck-$mix")
  commands+=("${env}wc -l $work/$mix.old" "${env}$program $work/$mix.old $work/$mix.new"
    "${env}$checker -q $work/$mix.old")
done

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores;" \
  "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "program: ${program#"$root"/} ($(stat -c %s "$program") bytes); checker: ${checker#"$root"/}" \
  "($(stat -c %s "$checker") bytes); floor: ${floor#"$root"/} ($(stat -c %s "$floor") bytes);" \
  "locale: $locale_note"
echo "inputs: small $(stat -c %s "$work/small.old") bytes; texts of $full_text normalised bytes;" \
  "mixes of $mix_size bytes ($no_code_page read with no code page)"
hyperfine_rounds "$work" "$warmup" "$runs_per_round" "$rounds" "${run_env[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds of $runs_per_round runs" \
  "after $warmup warm-ups, for each command"
echo

awk -F, -v shapes="${shapes[*]}" -v mixes="${mixes[*]}" '
  FNR > 1 { times[$1] = times[$1] " " $4 }
  function middle(list,   v, n, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) {
      t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
    }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function line(what, time, base, basename, limit,   r) {
    r = median[time] / median[base]
    printf "%-30s %9.3f ms  %-16s %9.3f ms  ratio %5.2f  limit %4.2f  %s\n", what, \
      median[time] * 1000, basename, median[base] * 1000, r, limit, (r <= limit ? "ok" : "OVER")
    if (r > limit) failed = 1
  }
  END {
    for (c in times) median[c] = middle(times[c])
    line("small file", "aliasconv-small", "floor-small", "floor", 1.2)
    line("small file", "aliasconv-small", "cp-small", "cp", 1.0)
    n = split(shapes, s, " ")
    for (i = 1; i <= n; ++i) line(s[i] " 31,999", "aliasconv-" s[i], "aliasconv-small", "small file", 2.0)
    m = split(mixes, x, " ")
    for (i = 1; i <= m; ++i) line(x[i], "aliasconv-" x[i], "wc-" x[i], "wc -l", 2.0)
    line("check small file", "aliascheck-small", "aliasconv-small", "aliasconv", 2.0)
    for (i = 1; i <= n; ++i) line("check " s[i], "aliascheck-" s[i], "aliasconv-" s[i], "aliasconv", 2.0)
    for (i = 1; i <= m; ++i) line("check " x[i], "aliascheck-" x[i], "aliasconv-" x[i], "aliasconv", 2.0)
    exit failed
  }' "$work"/round-*.csv && verdict=0 || verdict=1

# Peak resident size is counted in coarse steps here; the page faults show
# the pages the program touched.
measure() { "${run_env[@]}" /usr/bin/time -f '%M %R' "$@" 2>&1 >/dev/null | tail -n 1; }
read -r small_kib small_faults < <(measure "$program" "$work/small.old" "$work/small.new")
read -r mix_kib mix_faults < <(measure "$program" "$work/$memory_mix.old" "$work/$memory_mix.new")
read -r big_kib big_faults < <(measure "$program" "$work/memory.old" "$work/memory.new")
read -r check_mix_kib check_mix_faults < <(measure "$checker" -q "$work/$memory_mix.old")
read -r check_big_kib check_big_faults < <(measure "$checker" -q "$work/memory.old")
echo
echo "peak memory, KiB (page faults): small file $small_kib ($small_faults);" \
  "$memory_mix $((mix_size >> 20)) MiB $mix_kib ($mix_faults), 1 GiB $big_kib ($big_faults);" \
  "aliascheck -q: $((mix_size >> 20)) MiB $check_mix_kib ($check_mix_faults), 1 GiB $check_big_kib ($check_big_faults)"
# Flat: the 1 GiB file touches no more pages than the 64 MiB one, give or
# take the 64 KiB read buffer.
if ((big_faults > mix_faults + 16)); then
  echo "memory grows with the file: $((big_faults - mix_faults)) more pages touched" >&2
  verdict=1
fi

if [[ -n ${RESULTS:-} ]]; then
  mkdir -p "$RESULTS"
  cp "$work"/round-*.csv "$work"/round-*.json "$work/hyperfine.log" "$RESULTS/"
fi
exit "$verdict"
