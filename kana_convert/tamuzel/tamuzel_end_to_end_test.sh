#!/usr/bin/env bash
# Starts the real Tamuzel under an X server and drives it with real key events: type kana,
# press F2, read the right pane through the clipboard, then leave by the menu (Alt+F, X).
#   tamuzel_end_to_end_test.sh PATH_TO_TAMUZEL      (run inside scripts/with-xvfb)
set -euo pipefail
app=$1
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done

"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wid=$(timeout 20 xdotool search --sync --name '^日本語タムゼル語変換エンジン$' | head -n 1)
xdotool windowfocus --sync "$wid"

# The focused pane's text (select all, copy).
pane_text() {
  xdotool key --clearmodifiers ctrl+a ctrl+c
  timeout 2 xclip -o -selection clipboard 2>/dev/null || true
}

# Waits up to ten seconds for the focused pane to hold $1.
expect_pane() {
  local got=""
  for _ in $(seq 50); do
    got=$(pane_text)
    [ "$got" = "$1" ] && return 0
    sleep 0.2
  done
  echo "FAIL: expected [$1], the pane holds [$got]"
  exit 1
}

# xdotool types a character outside the keyboard map by binding it to a spare key first; a
# program that has only just started can miss the first such key, so typing is tried again.
typed=""
for _ in 1 2 3; do
  xdotool type --delay 40 'かなカナ漢'
  sleep 0.3
  typed=$(pane_text)
  [ "$typed" = 'かなカナ漢' ] && break
  xdotool key ctrl+a Delete
done
[ "$typed" = 'かなカナ漢' ] || { echo "FAIL: typing gave [$typed]"; exit 1; }
xdotool key F2
xdotool key Tab                      # Tab leaves the multi-line pane for the right one
expect_pane 'ヌルかな漢'               # hiragana into the play language, katakana into hiragana

# Leave by the menu: Alt+F opens ファイル(&F), X chooses 終了(&X). A menu that opens late under
# load gets the keys again (a stray x typed into the pane does no harm).
for attempt in 1 2 3 4 5; do
  xdotool key alt+f
  sleep "0.$((attempt * 2))"
  xdotool key x
  for _ in $(seq 20); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      trap - EXIT
      [ "$status" -eq 0 ] || { echo "FAIL: exit code $status"; exit 1; }
      echo "PASS"
      exit 0
    fi
    sleep 0.1
  done
  xdotool key Escape Escape
done
echo "FAIL: 終了(&X) did not end the program"
exit 1
