#!/usr/bin/env bash
# aliascheck --lsp under a real editor's client: Neovim's built-in one,
# headless, driven by nvim_client.lua. The file it fixes and saves must equal
# what aliascheck --fix writes, and the original patched with the diff of
# aliascheck -f diff.
# Exit status 77: no nvim or patch (skipped), unless ALIASCONV_TOOLS_MUST_RUN
# is set, as in CI, where that is a failure.
# usage: nvim_test.sh ALIASCHECK WORK_DIR
set -euo pipefail
aliascheck=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_tools.sh"
require_tools nvim patch
rm -rf "$work" && mkdir -p "$work/expected"
cp "$here/broken.old" "$work/broken.old"
cp "$here/broken.old" "$work/expected/broken.old"
printf 'staff: ann, \\ops\nops: bob, carl\n' >"$work/small.old"
(cd "$work/expected" && { "$aliascheck" -f diff broken.old || true; } | patch -s -p1)
{ "$aliascheck" --fix - <"$here/broken.old" 2>/dev/null || true; } >"$work/expected/fixed.old"
# Neither the user's configuration nor plugins: --clean; no shada file.
ALIASCHECK=$aliascheck BROKEN=$work/broken.old SMALL=$work/small.old \
  timeout 60 nvim --headless --clean -i NONE -n -c "luafile $here/nvim_client.lua"
cmp "$work/broken.old" "$work/expected/broken.old" || {
  echo "the file saved from Neovim differs from the one patched with -f diff:"
  diff "$work/expected/broken.old" "$work/broken.old" || true
  exit 1
}
cmp "$work/broken.old" "$work/expected/fixed.old" || {
  echo "the file saved from Neovim differs from what aliascheck --fix writes:"
  diff "$work/expected/fixed.old" "$work/broken.old" || true
  exit 1
}
echo "saved file equals the patched one and the one aliascheck --fix writes"
