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

# drag_to SHELL ID X Y FILE...: drags the files from a new drag source, a Wayland client (SHELL
# xdg_shell) or an X11 one under XWayland (xwayland), to X,Y of the window ID, and prints the drop
# action the source was told.
drag_to() {
  local shell=$1 target=$2 dx=$3 dy=$4 platform=wayland source pid x y tx ty _
  shift 4
  [ "$shell" = xwayland ] && platform=xcb
  QT_QPA_PLATFORM=$platform "$drag_source" "$@" >"$work/action" &
  pid=$!
  on_exit kill "$pid"
  source=$(find_window '^drag_source_tool$')
  [ "$(window_shell "$source")" = "$shell" ] || fail "the drag source is no $shell client"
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

# The drag sources: a Wayland program, and an X11 one whose drag the compositor's XWayland bridge
# carries to Wayland windows. Sway (1.7, wlroots 0.15) carries none: no drag from an X11 program
# ever enters a Wayland window there, so only the Wayland source is tried under it.
sources='xdg_shell xwayland'
[ "${XDG_CURRENT_DESKTOP:-}" = sway ] && sources=xdg_shell

# Nadelix, with 「最後に … を追加」 ticked for "_x": the focus starts in its box.
start_program "$nadelix" 2>"$work/nadelix.err"
wid=$(focus_window '^Nadelix$')
move_window "$wid" 400 200
sleep 0.3
type_text '_x'
press Tab space
for shell in $sources; do
  mkdir "$work/$shell"
  printf 'first' >"$work/$shell/写真 1.jpg"
  printf 'second' >"$work/$shell/b.txt"
  action=$(drag_to "$shell" "$wid" 170 225 "$work/$shell/写真 1.jpg" "$work/$shell/b.txt")
  expect_file "$work/$shell/写真 1.jpg_x" first
  expect_file "$work/$shell/b.txt_x" second
  [ "$action" = copy ] || fail "the drag from the $shell program onto Nadelix ended with [$action], not copy"
done
program_stderr_empty "$work/nadelix.err" Nadelix
stop_program

# Strikel: the lines with "drop" go; the drop area, Label1, is 8, 128 and 297 x 73 pixels.
start_program "$strikel" 2>"$work/strikel.err"
wid=$(focus_window '^Strikel$')
move_window "$wid" 400 300
sleep 0.3
type_text drop
for shell in $sources; do
  printf 'keep\r\ndrop me\r\nkeep too\r\n' >"$work/$shell/lines.txt"
  action=$(drag_to "$shell" "$wid" $((8 + 148)) $((128 + 33)) "$work/$shell/lines.txt")
  expect_file "$work/$shell/lines.txt" $'keep\r\nkeep too\r'
  [ "$action" = move ] || fail "the drag from the $shell program onto Strikel ended with [$action], not move"
  box=$(other_window '^Strikel$' "$wid") || fail "Strikel showed no box after the drop from the $shell program"
  focus_id "$box" >/dev/null || fail "could not focus Strikel's box"
  copy_keys=ctrl+c expect_copied_like '*でけた*' 'the box' 10
  press Return
  for _ in $(seq 50); do other_window '^Strikel$' "$wid" 1 >/dev/null || break; done
  focus_id "$wid" >/dev/null || fail "could not focus Strikel again"
done
program_stderr_empty "$work/strikel.err" Strikel
pass
