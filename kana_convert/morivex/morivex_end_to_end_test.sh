#!/usr/bin/env bash
# Starts the real Morivex under an X server and drives it with real key events: type kana, press
# F2 and read the right pane through the clipboard and the swapped caption through the window's
# name, F1 for the About box, F2 again for the caption back, then leave by the menu (Alt+F, X).
#   morivex_end_to_end_test.sh PATH_TO_MORIVEX      (run inside scripts/with-xvfb)
set -euo pipefail
app=$1
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done

"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wid=$(timeout 20 xdotool search --sync --name '^モリベクス$' | head -n 1)
xdotool windowfocus --sync "$wid"

# The focused pane's text (select all, copy).
pane_text() {
  xdotool key --clearmodifiers ctrl+a ctrl+c
  timeout 2 xclip -o -selection clipboard 2>/dev/null || true
}

# Waits up to ten seconds for the window's name to be $1.
expect_caption() {
  local got=""
  for _ in $(seq 50); do
    got=$(xdotool getwindowname "$wid")
    [ "$got" = "$1" ] && return 0
    sleep 0.2
  done
  echo "FAIL: expected the caption [$1], the window shows [$got]"
  exit 1
}

# xdotool types a character outside the keyboard map by binding it to a spare key first; a
# program that has only just started can miss the first such key, so typing is tried again.
typed=""
for _ in 1 2 3; do
  xdotool type --delay 40 'ひらがなとカタカナ'
  sleep 0.3
  typed=$(pane_text)
  [ "$typed" = 'ひらがなとカタカナ' ] && break
  xdotool key ctrl+a Delete
done
[ "$typed" = 'ひらがなとカタカナ' ] || { echo "FAIL: typing gave [$typed]"; exit 1; }
xdotool key F2
expect_caption 'もりべくす'
xdotool key Tab                      # Tab leaves the multi-line pane for the right one
right=$(pane_text)
[ "$right" = 'ヒラガナトかたかな' ] || { echo "FAIL: the right pane holds [$right]"; exit 1; }

# The About box keeps the program's name while the caption is swapped; Ctrl+C copies it.
xdotool key F1
box=$(timeout 20 xdotool search --sync --name '^モリベクス$' | head -n 1)
xdotool windowfocus --sync "$box" 2>/dev/null || true
about=""
for _ in $(seq 25); do
  xdotool key --clearmodifiers ctrl+c
  about=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
  case "$about" in *プログラム：*タムゼル語：*) break ;; esac
  sleep 0.2
done
case "$about" in *プログラム：*タムゼル語：*) ;; *) echo "FAIL: the About box reads [$about]"; exit 1 ;; esac
xdotool key Return
xdotool windowfocus --sync "$wid"
xdotool key F2
expect_caption 'モリベクス'

# Leave by the menu: Alt+F opens ファイル(&F), X chooses 終了(&X). A menu that opens late under
# load gets the keys again.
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
