#!/usr/bin/env bash
# Vornick in a Wayland session, as a user starts it (it picks XWayland itself), beside an X11 and a
# Wayland program (both key_code_tool). sway offers data control, through which Vornick sees every
# copy whatever has the focus:
#   1. a picture copied while the X11 program has the focus is saved as SS001.bmp, and afterwards
#      neither X11 nor Wayland programs are offered a picture;
#   2. a picture copied while the Wayland program has the focus is saved at once, as SS002.bmp,
#      with Vornick never focused, and is then gone for both;
#   3. the same picture copied again is the next file, SS003.bmp, and after a text that stays, SS004.bmp;
#   4. a picture an X11 program (xclip) copies is SS005.bmp, and X11 programs are no longer
#      offered it either;
#   5. moving the focus between the three again and again never makes another file, and no box
#      comes.
#   vornick_wayland_end_to_end_test.sh PATH_TO_VORNICK PATH_TO_KEY_CODE_TOOL   (inside scripts/with-wayland)
# shellcheck source=scripts/e2e_wayland_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
set -euo pipefail
vornick=$1
other=$2
require_tools wl-copy wl-paste xclip python3

make_work_dir
# A copy of its own, since Vornick saves into the folder of its program file.
mkdir "$work/bin"
cp "$vornick" "$work/bin/Vornick"

picture() {  # FILE RED GREEN BLUE: an 8 x 6 PNG of one colour
  python3 - "$@" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
width, height = 8, 6
pixel = bytes(int(v) for v in sys.argv[2:5])
rows = b"".join(b"\0" + pixel * width for _ in range(height))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
}
picture "$work/red.png" 255 0 0
picture "$work/blue.png" 0 0 255

start_program "$work/bin/Vornick" 2>"$work/vornick.err"
vid=$(find_window '^Vornick$')
[ "$(window_shell "$vid")" = xwayland ] || fail "Vornick did not start under XWayland"

# other_program PLATFORM: starts key_code_tool there and prints its window's id.
other_program() {
  local pid line='' _
  (export QT_QPA_PLATFORM=$1; exec "$other" >/dev/null 2>&1) &
  pid=$!
  on_exit kill "$pid"
  for _ in $(seq 200); do
    line=$(windows | awk -v pid="$pid" '$2 == pid') || true
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || fail "key_code_tool on $1 showed no window"
  cut -d ' ' -f 1 <<<"$line"
}
xid=$(other_program xcb)
wid=$(other_program wayland)
[ "$(window_shell "$xid")" = xwayland ] || fail "the X11 program is a $(window_shell "$xid") window"
[ "$(window_shell "$wid")" = xdg_shell ] || fail "the Wayland program is a $(window_shell "$wid") window"

offered_to_wayland() { clipboard_types | grep '^image/' || true; }
offered_to_x11() { timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep '^image/' || true; }
files() { find "$work/bin" -name 'SS*.bmp' -printf '%f\n' | sort | tr '\n' ' '; }
saved() {  # NAME: waits for Vornick to write it
  for _ in $(seq 100); do
    [ -s "$work/bin/$1" ] && [ "$(head -c 2 "$work/bin/$1")" = BM ] && return 0
    sleep 0.1
  done
  fail "no $1 was saved; the folder has $(files)"
}
emptied() {  # WHAT: waits until no program is offered a picture
  local _
  for _ in $(seq 50); do
    [ -z "$(offered_to_x11)" ] && [ -z "$(offered_to_wayland)" ] && return 0
    sleep 0.1
  done
  fail "$1: X11 programs are offered [$(offered_to_x11)], Wayland programs [$(offered_to_wayland)]"
}

# 1. Copied while the X11 program has the focus.
focus_id "$xid" >/dev/null || fail "could not focus the X11 program"
wl-copy --type image/png <"$work/red.png"
saved SS001.bmp
emptied "after SS001.bmp"

# 2. Copied while the Wayland program has the focus: Vornick needs no focus.
focus_id "$wid" >/dev/null || fail "could not focus the Wayland program"
wl-copy --type image/png <"$work/blue.png"
saved SS002.bmp
emptied "after SS002.bmp"

# 3. The same picture again, then once more after a text: a new file each time; the text stays.
wl-copy --type image/png <"$work/blue.png"
saved SS003.bmp
emptied "after SS003.bmp"
wl-copy 'ただの文字'
for _ in $(seq 10); do [ "$(timeout 2 wl-paste --no-newline 2>/dev/null)" = 'ただの文字' ] && break; sleep 0.1; done
[ "$(timeout 2 wl-paste --no-newline 2>/dev/null)" = 'ただの文字' ] || fail "the text did not stay on the clipboard"
wl-copy --type image/png <"$work/blue.png"
saved SS004.bmp
emptied "after SS004.bmp"

# 4. Copied by an X11 program while the Wayland program has the focus.
xclip -selection clipboard -t image/png -i "$work/red.png"
saved SS005.bmp
emptied "after SS005.bmp, copied by xclip"

# 5. The focus goes round, again and again.
for _ in 1 2 3; do
  for id in "$xid" "$wid" "$vid"; do
    focus_id "$id" >/dev/null || fail "could not move the focus"
    sleep 0.4
  done
done
emptied "after the focus went round"
[ "$(files)" = "SS001.bmp SS002.bmp SS003.bmp SS004.bmp SS005.bmp " ] || fail "five copies made the files $(files)"
if box=$(other_window '^Vornick$' "$vid" 5); then
  fail "a box came: $(windows | awk -v id="$box" '$1 == id')"
fi
program_stderr_empty "$work/vornick.err" Vornick
expect_running Vornick
pass
