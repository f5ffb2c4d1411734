#!/usr/bin/env bash
# Starts the real Nadelix under an X server, sets a rule with real key presses, and drops real
# files on its window from drag_source_tool with the mouse: the files get their new names, a
# name already taken is left alone, and one box lists it.
#   nadelix_end_to_end_test.sh PATH_TO_NADELIX PATH_TO_DRAG_SOURCE_TOOL   (inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
drag_source=$2
require_tools xdotool xclip

make_work_dir
mkdir "$work/files" "$work/other"
printf 'first' >"$work/files/写真 1.jpg"
printf 'second' >"$work/other/b.txt"
printf 'taken' >"$work/files/c.txt"
printf 'keep me' >"$work/files/c.txt_x"

start_program "$app"
wid=$(find_window '^Nadelix$')
# Without a window manager the window opens at (0,0), where the drag source will sit.
xdotool windowmove --sync "$wid" 300 200
xdotool windowfocus --sync "$wid"

# The focus starts in the box of "最後に … を追加": type the text, Tab to its check box, tick it.
sleep 0.3
xdotool type --delay 40 '_x'
xdotool key Tab space

start_drag_source "$drag_source" "$work/action" "$work/files/写真 1.jpg" "$work/other/b.txt" "$work/files/c.txt"

# Carry the files over the empty lower part of Nadelix's window.
eval "$(xdotool getwindowgeometry --shell "$wid")"
drag_from_source $((X + 170)) $((Y + 225))

for _ in $(seq 100); do kill -0 "$drag_pid" 2>/dev/null || break; sleep 0.1; done
action=$(cat "$work/action")
[ "$action" = copy ] || fail "the drag ended with [$action], not copy"

expect_file() {  # path, contents
  for _ in $(seq 100); do
    [ -f "$1" ] && [ "$(cat "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  ls -la "$work/files" "$work/other"
  fail "$1 does not hold [$2]"
}
expect_file "$work/files/写真 1.jpg_x" first
expect_file "$work/other/b.txt_x" second        # renamed in its own folder
expect_file "$work/files/c.txt" taken            # its new name was taken: left as it was
expect_file "$work/files/c.txt_x" 'keep me'      # and the file of that name is not replaced
[ ! -e "$work/files/b.txt_x" ] || fail "b.txt_x moved between folders"

# The one box that lists the file not renamed; Ctrl+C copies a message box's text.
box=$(other_window '^Nadelix$' "$wid") || fail "no box lists the file that was not renamed"
xdotool windowfocus --sync "$box"
copy_keys=ctrl+c expect_copied_like "*c.txt → c.txt_x：同じ名前のファイルが既にあります。*" 'the box' 10
[[ "$copied" != *"b.txt"* ]] || fail "the box lists a renamed file: [$copied]"
xdotool key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Nadelix$' | grep -qvx "$wid" || pass
  sleep 0.1
done
fail "the box did not close"
