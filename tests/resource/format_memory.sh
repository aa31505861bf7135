#!/usr/bin/env bash
# Peak memory and time of aliascheck in every format (text, json, sarif,
# diff) on a file of a million warnings and on 10 MB and 100 MB inputs, with
# GNU time; prints one Markdown table row per run. The figures of
# docs/performance.md (aliascheck's formats) come from it.
# usage: format_memory.sh ALIASCHECK WORK_DIR
set -euo pipefail
aliascheck=$1 work=$2
[[ -x /usr/bin/time ]] || { echo "no GNU time (/usr/bin/time): skipped"; exit 77; }
mkdir -p "$work"
# A million lines, each one blanks-dropped warning with a fix.
seq 1 1000000 | awk '{ print "a" $1 ": x y" }' >"$work/million.old"
# MB megabytes of lines: words (each line a warning with a fix) or plain
# (no finding until the text no longer fits).
generate() {
  local shape=$1 megabytes=$2
  awk -v shape="$shape" -v bytes=$((megabytes * 1000 * 1000)) 'BEGIN {
    for (i = 0; written < bytes; ++i) {
      if (shape == "words") line = "user" i ": a b c d e f g h i j k l m n o p q r s t u v w x y z"
      else line = "user" i ": member" i "@example.com, other"
      print line
      written += length(line) + 1
    }
  }' >"$work/$shape$megabytes.old"
}
for size in 10 100; do generate words $size; generate plain $size; done
echo "| Input | Format | Peak memory (KiB) | Time (s) | Output (bytes) |"
echo "|---|---|---|---|---|"
for input in million words10 words100 plain10 plain100; do
  for format in gcc json sarif diff; do
    size=$( (/usr/bin/time -v -o "$work/time.txt" "$aliascheck" -c 0 -f "$format" "$work/$input.old" || true) | wc -c)
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
    echo "| $input | $format | $rss | $elapsed | $size |"
  done
done
rm -f "$work"/*.old "$work/time.txt"
