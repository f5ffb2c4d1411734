#!/usr/bin/env bash
# Starts the real Progression under an X server and drives it with real keys: type the three
# boxes, press Enter, move to the list, jump to its last term and copy terms through the real
# clipboard.
#   progression_end_to_end_test.sh PATH_TO_PROGRESSION      (run inside scripts/with-xvfb)
set -euo pipefail
app=$1
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done

"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wid=$(timeout 20 xdotool search --sync --name '^等差数列$' | head -n 1)
xdotool windowfocus --sync "$wid"

# Waits up to ten seconds for the clipboard to hold $1, pressing ctrl+c again each time.
expect_copied() {
  local got=""
  for _ in $(seq 50); do
    xdotool key --clearmodifiers ctrl+c
    got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$got" = "$1" ] && return 0
    sleep 0.2
  done
  echo "FAIL: expected [$1] on the clipboard, it holds [$got]"
  exit 1
}

# Types $1 over the focused box's text and checks it arrived there (a program that has only
# just started can miss the first keys, so the box is typed again then).
type_box() {
  local got=""
  for _ in 1 2 3; do
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 30 -- "$1"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$got" = "$1" ] && return 0
    sleep 0.3
  done
  echo "FAIL: typing [$1] gave [$got]"
  exit 1
}

# The focus starts in 初項, then Tab goes on to 公差 and 項数.
type_box '-1000'
xdotool key Tab
type_box '1'
xdotool key Tab
type_box '2147483647'
xdotool key Return              # Enter in a box presses 計算
xdotool key Tab Tab             # past the button to the list
xdotool key End
expect_copied '2147482646'      # the 2,147,483,647th term
xdotool key Home shift+Down
expect_copied $'-1000\n-999'

kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT
echo "PASS"
