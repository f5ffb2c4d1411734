#!/usr/bin/env bash
# Starts the real Strikel under an X server, types a search text, and drops a real file on its
# drop area from another program (drag_source_tool) with real mouse events; the file must come
# out filtered with its backup beside it, and the box must say でけた.
#   strikel_end_to_end_test.sh PATH_TO_STRIKEL PATH_TO_DRAG_SOURCE_TOOL   (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
# shellcheck source=line_filter/strikel_e2e_lib.sh
. "$(dirname "$0")/strikel_e2e_lib.sh"
set -euo pipefail
app=$1
drag_source=$2
require_tools xdotool xclip

make_work_dir
printf 'ab1\r\nxy\r\nab2\r\n' >"$work/a.txt"

start_strikel "$app" ab

start_drag_source "$drag_source" /dev/null "$work/a.txt"

drop_on_strikel

for _ in $(seq 100); do
  [ -f "$work/a.txt.bak" ] && [ "$(od -An -tx1 "$work/a.txt")" = "$(printf 'xy\r\n' | od -An -tx1)" ] && break
  sleep 0.1
done
[ "$(od -An -tx1 "$work/a.txt")" = "$(printf 'xy\r\n' | od -An -tx1)" ] ||
  fail "a.txt holds [$(od -An -tx1 "$work/a.txt")], not the filtered text"
[ "$(od -An -tx1 "$work/a.txt.bak")" = "$(printf 'ab1\r\nxy\r\nab2\r\n' | od -An -tx1)" ] ||
  fail "the backup does not hold the old text"

# The box that follows: its text through Ctrl+C, as message boxes copy it.
box=$(other_window '^Strikel$' "$wid") || fail "no box followed the drop"
xdotool windowfocus --sync "$box"
copy_keys=ctrl+c expect_copied_like '*でけた*' 'the box' 30
xdotool key Return
pass
