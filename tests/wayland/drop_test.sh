#!/usr/bin/env bash
# Files dragged from a Wayland client (drag_source_tool as a Wayland client, carried with the
# seat's mouse) and dropped on Nadelix and on Strikel, each on the platform it picks: Nadelix
# renames them, Strikel filters them and says でけた.
#   drop_test.sh PATH_TO_NADELIX PATH_TO_STRIKEL PATH_TO_DRAG_SOURCE_TOOL   (inside scripts/with-wayland)
# shellcheck source=scripts/e2e_wayland_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
set -euo pipefail
nadelix=$1
strikel=$2
drag_source=$3
require_tools xdotool wtype wl-paste

make_work_dir

# drag_to ID X Y FILE...: drags the files from a new drag source to X,Y of the window ID, and
# prints the drop action the source was told.
drag_to() {
  local target=$1 dx=$2 dy=$3 source pid x y tx ty _
  shift 3
  (unset QT_QPA_PLATFORM; exec "$drag_source" "$@" >"$work/action") &
  pid=$!
  on_exit kill "$pid"
  source=$(find_window '^drag_source_tool$')
  [ "$(window_shell "$source")" = xdg_shell ] || fail "the drag source is no Wayland client"
  move_window "$source" 0 0
  for _ in $(seq 50); do
    read -r x y _ _ < <(window_geometry "$source")
    [ "$x" -lt 50 ] && [ "$y" -lt 50 ] && break
    sleep 0.1
  done
  read -r tx ty _ _ < <(window_geometry "$target")
  drag_from_to $((x + 50)) $((y + 50)) $((tx + dx)) $((ty + dy))
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  cat "$work/action"
}

expect_file() {  # path, contents
  for _ in $(seq 100); do
    [ -f "$1" ] && [ "$(cat "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  ls -la "$work" >&2
  fail "$1 does not hold [$2]"
}

# Nadelix, with 「最後に … を追加」 ticked for "_x": the focus starts in its box.
printf 'first' >"$work/写真 1.jpg"
printf 'second' >"$work/b.txt"
start_program "$nadelix" 2>"$work/nadelix.err"
wid=$(focus_window '^Nadelix$')
move_window "$wid" 400 200
sleep 0.3
type_text '_x'
press Tab space
action=$(drag_to "$wid" 170 225 "$work/写真 1.jpg" "$work/b.txt")
[ "$action" = copy ] || fail "the drag onto Nadelix ended with [$action], not copy"
expect_file "$work/写真 1.jpg_x" first
expect_file "$work/b.txt_x" second
program_stderr_empty "$work/nadelix.err" Nadelix
stop_program

# Strikel: the lines with "drop" go; the drop area, Label1, is 8, 128 and 297 x 73 pixels.
printf 'keep\r\ndrop me\r\nkeep too\r\n' >"$work/lines.txt"
start_program "$strikel" 2>"$work/strikel.err"
wid=$(focus_window '^Strikel$')
move_window "$wid" 400 300
sleep 0.3
type_text drop
action=$(drag_to "$wid" $((8 + 148)) $((128 + 33)) "$work/lines.txt")
[ "$action" = move ] || fail "the drag onto Strikel ended with [$action], not move"
expect_file "$work/lines.txt" $'keep\r\nkeep too\r'
box=$(other_window '^Strikel$' "$wid") || fail "Strikel showed no box after the drop"
focus_id "$box" >/dev/null || fail "could not focus Strikel's box"
copy_keys=ctrl+c expect_copied_like '*でけた*' 'the box' 10
program_stderr_empty "$work/strikel.err" Strikel
pass
