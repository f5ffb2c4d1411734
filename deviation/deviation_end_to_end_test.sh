#!/usr/bin/env bash
# Starts the real Deviation under an X server and drives it from the keyboard alone: type a name
# and a number, Tab to 追加 and press Space, Tab into the table, select all and copy it, and read
# the differences and scores back through the clipboard.
#   deviation_end_to_end_test.sh PATH_TO_DEVIATION      (run inside scripts/with-xvfb)
set -euo pipefail
app=$1
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done

"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wid=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n 1)
xdotool windowfocus --sync "$wid"

# Waits up to ten seconds for the table, copied whole, to read $1.
expect_table() {
  local got=""
  for _ in $(seq 50); do
    xdotool key --clearmodifiers ctrl+a ctrl+c
    got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$got" = "$1" ] && return 0
    sleep 0.2
  done
  echo "FAIL: expected the table [$1], copied [$got]"
  exit 1
}

# The focus starts in the name box; the tab order is name, number, 追加, table, and round again.
xdotool type --delay 40 'Yamada'
xdotool key Tab
xdotool type --delay 40 '40'
xdotool key Tab space Tab
expect_table $'40\t0\t50'

xdotool key Tab
xdotool type --delay 40 'Suzuki'
xdotool key Tab
xdotool type --delay 40 '60'
xdotool key Tab space Tab
expect_table $'40\t-10\t40\n60\t10\t60'

kill -0 "$pid" || { echo "FAIL: the program ended"; exit 1; }
echo "PASS"
