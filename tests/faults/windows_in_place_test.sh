#!/bin/sh
# The Windows program under Wine, on files that Linux arranges: a new file
# that is a symbolic link keeps the link and its target takes the output,
# and two runs writing one file in place at once (a second hard link) both
# succeed, one after the other, leaving one whole output. A journal beside
# the file that does not fit it is kept aside and reported, the file left
# alone. (Wine shows every file as the user's own, so a journal of another
# owner cannot be made here; RecoverNewFile's unit table judges whole
# journals under Wine.)
# usage: windows_in_place_test.sh WINE PROGRAM WORK
set -u
wine=$1 program=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

members() { # NAME COUNT: one alias with COUNT members
  printf '%s:m' "$1"; i=1
  while [ "$i" -lt "$2" ]; do printf ',m'; i=$((i + 1)); done; printf '\n'
}
members first 3000 >first.txt
members second 2000 >second.txt
"$wine" "$program" first.txt first.expected || fail "plain conversion of first.txt"
"$wine" "$program" second.txt second.expected || fail "plain conversion of second.txt"

# Links: the link stays, the file it reaches is replaced.
mkdir -p same links data
printf 'before\r\n' >same/target.txt && ln -s target.txt same/new.txt
printf 'before\r\n' >data/target.txt && ln -s ../data/target.txt links/new.txt
for link in same/new.txt links/new.txt; do
  target=$(readlink "$link")
  "$wine" "$program" first.txt "$link" 2>errors.txt || fail "$link: status $? ($(cat errors.txt))"
  [ -L "$link" ] || fail "$link is no longer a symbolic link"
  [ "$(readlink "$link")" = "$target" ] || fail "$link points elsewhere"
  cmp -s "$(dirname "$link")/$target" first.expected || fail "$link: the target lacks the output"
  ls -a "$(dirname "$link")/$(dirname "$target")" | grep -q aliasconv && fail "$link: a temporary file or journal is left"
done

# In place: both runs succeed, the file holds one whole output.
printf 'before\r\n' >new.txt && ln new.txt other.txt
pair=0
while [ "$pair" -lt 10 ]; do
  "$wine" "$program" first.txt new.txt 2>a.err & a=$!
  "$wine" "$program" second.txt new.txt 2>b.err & b=$!
  wait "$a" || fail "pair $pair: the first run failed: $(cat a.err)"
  wait "$b" || fail "pair $pair: the second run failed: $(cat b.err)"
  cmp -s new.txt first.expected || cmp -s new.txt second.expected || fail "pair $pair: neither output"
  [ "$(stat -c %h new.txt)" = 2 ] || fail "pair $pair: the second name was cut off"
  pair=$((pair + 1))
done
ls -a | grep -q 'aliasconv-' && fail "a temporary file or journal is left"

# A journal that is not whole: nothing restored, the file untouched, the
# journal renamed out of the way and named; the next run converts.
mkdir -p kept && printf 'before\r\n' >kept/before.txt && cp kept/before.txt kept/new.txt
ln kept/new.txt kept/other.txt && printf 'not a journal\n' >kept/.new.txt.aliasconv-journal
"$wine" "$program" first.txt kept/new.txt 2>kept.err && fail "a journal not whole: status 0"
grep -q "^aliasconv: kept.new.txt was not restored from kept.\.new\.txt\.aliasconv-journal left by an interrupted run: it is not a whole journal; the journal is kept as kept.\.new\.txt\.aliasconv-journal\.kept-" kept.err ||
  fail "a journal not whole: $(cat kept.err)"
cmp -s kept/new.txt kept/before.txt || fail "a journal not whole: the file was touched"
[ -e kept/.new.txt.aliasconv-journal ] && fail "a journal not whole: still in the way"
ls -a kept | grep -q '^\.new\.txt\.aliasconv-journal\.kept-' || fail "a journal not whole: not kept"
"$wine" "$program" first.txt kept/new.txt 2>kept.err || fail "after a kept journal: $(cat kept.err)"
cmp -s kept/other.txt first.expected || fail "after a kept journal: not converted"
[ "$failures" = 0 ] && echo "all cases passed"
[ "$failures" = 0 ]
