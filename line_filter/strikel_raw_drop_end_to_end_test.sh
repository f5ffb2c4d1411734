#!/usr/bin/env bash
# Drops a raw text/uri-list on the real Strikel, as a file manager sends a name that is not UTF-8
# (a%FFb.txt) and as a crafted drop cuts a path with %00: only the file that was really named is
# filtered; the one not UTF-8, its look-alike a�b.txt and the vic.txt before the %00 stay as they
# were, and the box says which were left alone and why.
#   strikel_raw_drop_end_to_end_test.sh PATH_TO_STRIKEL PATH_TO_DRAG_SOURCE_TOOL   (inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
# shellcheck source=line_filter/strikel_e2e_lib.sh
. "$(dirname "$0")/strikel_e2e_lib.sh"
set -euo pipefail
app=$1
drag_source=$2
require_tools xdotool xclip

make_work_dir
not_utf8="$work/a"$'\xff'"b.txt"
look_alike="$work/a"$'\xef\xbf\xbd'"b.txt"
printf 'ab1\r\nnot utf-8\r\n' >"$not_utf8"
printf 'ab1\r\nlook-alike\r\n' >"$look_alike"
printf 'ab1\r\nvictim\r\n' >"$work/vic.txt"
printf 'ab1\r\nxy\r\n' >"$work/ok.txt"

start_strikel "$app" ab

start_drag_source "$drag_source" /dev/null --uri-list \
  "file://$work/a%FFb.txt" "file://$work/vic.txt%00junk" "file://$work/ok.txt"

drop_on_strikel

hex() { od -An -tx1 "$1"; }
for _ in $(seq 100); do
  [ "$(hex "$work/ok.txt")" = "$(printf 'xy\r\n' | od -An -tx1)" ] && break
  sleep 0.1
done
[ "$(hex "$work/ok.txt")" = "$(printf 'xy\r\n' | od -An -tx1)" ] || fail "ok.txt was not filtered"

# The box that follows: its text through Ctrl+C, as message boxes copy it.
box=$(other_window '^Strikel$' "$wid") || fail "no box followed the drop"
xdotool windowfocus --sync "$box"
copy_keys=ctrl+c expect_copied_like '*ドロップされた次の 2 件には触れませんでした。*' 'the box' 30
[[ "$copied" == *"/a�b.txt：名前に UTF-8 として読めないバイト"* ]] || fail "the box gives no reason for a%FFb.txt: [$copied]"
[[ "$copied" == *"/vic.txt␀junk：場所に NUL 文字"* ]] || fail "the box gives no reason for vic.txt%00junk: [$copied]"
xdotool key Return

[ "$(hex "$not_utf8")" = "$(printf 'ab1\r\nnot utf-8\r\n' | od -An -tx1)" ] || fail "a%FFb.txt was changed"
[ "$(hex "$look_alike")" = "$(printf 'ab1\r\nlook-alike\r\n' | od -An -tx1)" ] || fail "its look-alike was changed"
[ "$(hex "$work/vic.txt")" = "$(printf 'ab1\r\nvictim\r\n' | od -An -tx1)" ] || fail "vic.txt was changed"
leftover=$(find "$work" -mindepth 1 -maxdepth 1 -printf '%f\n' | grep -v -x -e ok.txt -e ok.txt.bak -e vic.txt -e $'a\xffb.txt' -e 'a�b.txt' || true)
[ -z "$leftover" ] || fail "the drop left [$leftover] behind"
pass
