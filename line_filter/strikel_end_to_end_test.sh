#!/usr/bin/env bash
# Starts the real Strikel under an X server, types a search text, and drops a real file on its
# drop area from another program (drag_source_tool) with real mouse events; the file must come
# out filtered with its backup beside it, and the box must say でけた.
#   strikel_end_to_end_test.sh PATH_TO_STRIKEL PATH_TO_DRAG_SOURCE_TOOL   (run inside scripts/with-xvfb)
set -euo pipefail
app=$1
drag_tool=$2
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
printf 'ab1\r\nxy\r\nab2\r\n' >"$work/a.txt"

"$app" &
pids+=($!)
wid=$(timeout 20 xdotool search --sync --name '^Strikel$' | head -n 1)
# Out of the way of the drag source, which sits at the screen's top left corner.
xdotool windowmove --sync "$wid" 300 300
xdotool windowfocus --sync "$wid"
xdotool type --delay 40 'ab'  # the focus starts in the search box

# The drop area: Label1 at (120, 1920) twips, 4455 x 1095, is 8, 128 and 297 x 73 pixels.
eval "$(xdotool getwindowgeometry --shell "$wid")"
target_x=$((X + 8 + 148))
target_y=$((Y + 128 + 36))

"$drag_tool" "$work/a.txt" &
drag_pid=$!
pids+=("$drag_pid")
if ! source_wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$drag_pid" 2>/dev/null | head -n 1) ||
  [ -z "$source_wid" ]; then
  echo "SKIP: drag_source_tool shows no window (not built as a drag source yet)"
  exit 77
fi

# Press in the source, move over the label in steps (the drag follows real motion), let go.
for attempt in 1 2 3; do
  xdotool mousemove --sync 50 50 mousedown 1
  sleep 0.3
  steps=12
  for i in $(seq 1 "$steps"); do
    xdotool mousemove $((50 + (target_x - 50) * i / steps)) $((50 + (target_y - 50) * i / steps))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  for _ in $(seq 50); do
    [ -f "$work/a.txt.bak" ] && break
    sleep 0.1
  done
  [ -f "$work/a.txt.bak" ] && break
  kill -0 "$drag_pid" 2>/dev/null || break  # the drag happened, just not onto the label
done

expected=$(printf 'xy\r\n' | od -An -tx1)
got=$(od -An -tx1 "$work/a.txt")
[ "$got" = "$expected" ] || { echo "FAIL: a.txt holds [$got], expected [$expected]"; exit 1; }
[ "$(od -An -tx1 "$work/a.txt.bak")" = "$(printf 'ab1\r\nxy\r\nab2\r\n' | od -An -tx1)" ] ||
  { echo "FAIL: the backup does not hold the old text"; exit 1; }

# The box that follows: its text through Ctrl+C, as message boxes copy it.
text=""
for _ in $(seq 30); do
  for box in $(xdotool search --onlyvisible --name '^Strikel$' 2>/dev/null); do
    [ "$box" = "$wid" ] && continue
    xdotool windowfocus --sync "$box" 2>/dev/null || continue
    xdotool key --clearmodifiers ctrl+c
    sleep 0.2
    text=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    if [[ "$text" == *でけた* ]]; then
      xdotool key Return
      echo "PASS"
      exit 0
    fi
  done
  sleep 0.2
done
echo "FAIL: no box saying でけた (last copied: [$text])"
exit 1
