# shellcheck shell=bash
# Helpers for the end-to-end scripts that drive a real program in the private Wayland session of
# scripts/with-wayland. Sourced, never run:
#   . "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
# It brings scripts/e2e_lib.sh (fail, pass, require_tools, on_exit, make_work_dir, start_program,
# stop_program, program_ended, expect_exit_0, expect_running) and puts Wayland's ways in place of
# the X11 ones: windows are the compositor's (swaymsg), keys and the mouse are the seat's own
# devices (xdotool on $SUITE_INPUT_DISPLAY), text is typed through the virtual keyboard (wtype),
# and the clipboard is wl-copy and wl-paste.
#
#   windows                          prints one line per window: ID PID SHELL FOCUSED X Y W H NAME
#                                    (SHELL xdg_shell for a Wayland client, xwayland for an X one;
#                                    X Y W H the place of its content in the compositor's layout)
#   find_window NAME_REGEX [SECONDS] prints the ID of a window so named, waiting up to 20 s
#   focus_window NAME_REGEX [SECONDS]  the same, once the window has the keyboard focus
#   focus_id ID                      gives the window ID the keyboard focus
#   window_shell ID                  xdg_shell or xwayland
#   window_geometry ID               prints X Y W H of the window's content
#   move_window ID X Y               has the compositor put the window (its frame) at X,Y
#   caption_becomes ID TEXT [TENTHS] waits up to TENTHS (100) tenths of a second for the window's
#                                    name to be TEXT; else says what it is and returns 1
#   other_window NAME_REGEX ID [TENTHS]  prints a window so named other than ID
#   press KEY...                     presses and lets go of each KEY (xdotool's names) on the seat's
#                                    keyboard, read through the compositor's keymap
#   key_down KEY / key_up KEY        holds KEY down, lets it go
#   type_text TEXT                   types TEXT through the virtual keyboard
#   set_layout LAYOUT                gives the seat's keyboard that layout (us, jp, ...)
#   clear_clipboard                  empties the clipboard
#   clipboard_types                  prints the types the clipboard offers, one a line
#   copy_focused [KEY...]            presses KEY... ($copy_keys) and prints what the clipboard holds
#   expect_copied TEXT [WHAT] [TRIES]  copies until the text is TEXT (50 tries), else fails
#   type_checked TEXT [TRIES]        types TEXT over the focused box until copying it gives TEXT
#   pointer_to X Y                   moves the mouse to X,Y of the layout
#   drag_from_to X0 Y0 X1 Y1         presses the left button at X0,Y0, carries it to X1,Y1 in
#                                    steps and lets go there
#   program_stderr_empty FILE WHAT   fails unless FILE (a program's standard error) is empty
#
# The expect_copied functions leave the last copied text in $copied.

# shellcheck source=scripts/e2e_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

windows() {
  local tree
  tree=$(swaymsg -r -t get_tree 2>/dev/null) || return 0
  python3 -c '
import json, sys
def walk(node):
    if node.get("pid") and node.get("type") in ("con", "floating_con"):
        r = node["rect"]
        w = node.get("window_rect", {})
        name = (node.get("name") or "").replace("\n", " ")
        print(node["id"], node["pid"], node.get("shell", "?"), int(node.get("focused", False)),
              r["x"] + w.get("x", 0), r["y"] + w.get("y", 0), w.get("width", r["width"]),
              w.get("height", r["height"]), name)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
' <<<"$tree"
}

# The launcher entry a window names (sway's app_id of a Wayland client), empty for none.
window_app_id() {
  swaymsg -r -t get_tree 2>/dev/null | ID="$1" python3 -c '
import json, os, sys
def walk(node):
    if str(node.get("id")) == os.environ["ID"]:
        print(node.get("app_id") or "")
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}

_window_line() {
  windows | awk -v id="$1" '$1 == id'
}

find_window() {
  local seconds=${2:-20} id=''
  local deadline=$((SECONDS + seconds))
  while [ -z "$id" ] && [ "$SECONDS" -lt "$deadline" ]; do
    id=$(windows | NAME="$1" python3 -c '
import os, re, sys
for line in sys.stdin:
    fields = line.rstrip("\n").split(" ", 8)
    if len(fields) == 9 and re.search(os.environ["NAME"], fields[8]):
        print(fields[0]); break
') || true
    [ -n "$id" ] || sleep 0.1
  done
  [ -n "$id" ] || fail "no window named $1 showed within $seconds seconds"
  echo "$id"
}

focus_window() {
  local id
  id=$(find_window "$@") || exit 1
  focus_id "$id" || fail "could not focus the window named $1"
}

focus_id() {
  local _
  for _ in $(seq 50); do
    swaymsg "[con_id=$1] focus" >/dev/null 2>&1 || true
    if [ "$(_window_line "$1" | awk '{ print $4 }')" = 1 ]; then
      echo "$1"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

window_shell() { _window_line "$1" | awk '{ print $3 }'; }
window_geometry() { _window_line "$1" | awk '{ print $5, $6, $7, $8 }'; }

move_window() { swaymsg "[con_id=$1] move position $2 $3" >/dev/null; }

caption_becomes() {
  local _ got=''
  for _ in $(seq "${3:-100}"); do
    got=$(_window_line "$1" | cut -d ' ' -f 9-)
    [ "$got" = "$2" ] && return 0
    sleep 0.1
  done
  echo "the caption is [$got], not [$2]"
  return 1
}

other_window() {
  local name=$1 not=$2 tenths=${3:-100} found _
  for _ in $(seq "$tenths"); do
    found=$(windows | NAME="$name" NOT="$not" python3 -c '
import os, re, sys
for line in sys.stdin:
    fields = line.rstrip("\n").split(" ", 8)
    if len(fields) == 9 and fields[0] != os.environ["NOT"] and re.search(os.environ["NAME"], fields[8]):
        print(fields[0]); break
') || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

_input() { DISPLAY=$SUITE_INPUT_DISPLAY xdotool "$@"; }

press() { _input key --delay 30 "$@"; }

key_down() { _input keydown "$1"; }
key_up() { _input keyup "$1"; }

type_text() { wtype -d 20 -- "$1"; }

set_layout() { swaymsg "input type:keyboard xkb_layout $1" >/dev/null; }

clear_clipboard() { wl-copy --clear; }

clipboard_types() { timeout 5 wl-paste --list-types 2>/dev/null || true; }

copy_focused() {
  # shellcheck disable=SC2086,SC2154  # copy_keys (e2e_lib.sh) is a list of keys
  if [ $# -eq 0 ]; then set -- $copy_keys; fi
  press "$@"
  sleep 0.1
  timeout 2 wl-paste --no-newline 2>/dev/null || true
}

type_checked() {
  local _ got=''
  for _ in $(seq "${2:-3}"); do
    press ctrl+a
    type_text "$1"
    sleep 0.2
    got=$(copy_focused ctrl+a ctrl+c)
    [ "$got" = "$1" ] && return 0
  done
  fail "typing [$1] gave [$got]"
}

pointer_to() { _input mousemove --sync "$1" "$2"; }

drag_from_to() {
  local x0=$1 y0=$2 x1=$3 y1=$4 step
  pointer_to "$x0" "$y0"
  sleep 0.2
  _input mousedown 1
  sleep 0.2
  # A drag follows real motion only: move there in steps, then a little more over the target.
  for step in 1 2 3 4 5 6 7 8; do
    _input mousemove $((x0 + (x1 - x0) * step / 8)) $((y0 + (y1 - y0) * step / 8))
    sleep 0.1
  done
  _input mousemove $((x1 + 3)) $((y1 + 3))
  sleep 0.3
  _input mouseup 1
}

program_stderr_empty() {
  [ ! -s "$1" ] || fail "$2 wrote on standard error: $(head -c 2000 "$1")"
}
