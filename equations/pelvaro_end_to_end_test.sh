#!/usr/bin/env bash
# Starts the real Pelvaro under an X server and goes through one system with real keys: OK to
# the opening, 2 unknowns, the entries 2 1 5 / 1 1 3 typed box by box with Tab, the window
# closed as by its close button, the result read from its box with Ctrl+C; at the repeat
# question Esc and the close button change nothing, and No ends the program.
#   pelvaro_end_to_end_test.sh PATH_TO_PELVARO PATH_TO_CLOSE_WINDOW_TOOL   (inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
close_window=$2
require_tools xdotool xclip

start_program "$app"

# Every box and the entry window carry the title 連立方程式. Waits up to twenty seconds for one
# whose Ctrl+A, Ctrl+C copies a text with a line that is exactly $1, and prints its id. A message
# box copies its title and text; the input box and the entry window copy their focused field.
window_copying() {
  for _ in $(seq 40); do
    for wid in $(xdotool search --onlyvisible --name '^連立方程式$' 2>/dev/null || true); do
      clear_clipboard
      xdotool windowfocus --sync "$wid" 2>/dev/null || continue
      sleep 0.1
      if copy_focused | grep -qxF -- "$1"; then
        echo "$wid"
        return 0
      fi
    done
    sleep 0.4
  done
  return 1
}

window_copying '今から連立一次方程式を解いて見せましょう。' >/dev/null || fail "no opening box"
xdotool key Return

window_copying '2' >/dev/null || fail "no input box holding 2"
xdotool key ctrl+a
xdotool type '2'
xdotool key Return

window_copying 'これからあなたに連立方程式の定数項を入力してもらいます。' >/dev/null || fail "no box before the entry window"
xdotool key Return

form=$(window_copying '1') || fail "no entry window"
for entry in 2 1 5 1 1 3; do
  xdotool key ctrl+a
  xdotool type "$entry"
  xdotool key Tab
done
sleep 0.3
"$close_window" "$form"

window_copying '解けました。' >/dev/null || fail "no 解けました。 box"
xdotool key Return
window_copying 'a=2, b=1, ' >/dev/null || fail "no result a=2, b=1, "
xdotool key Return
question=$(window_copying 'まだ続けるつもりですか？') || fail "no repeat question"
# The question must be answered: Esc and the window manager's close leave it open, and the
# program running. The box copies its text after both (the X server keeps their order).
xdotool key Escape
"$close_window" "$question"
window_copying 'まだ続けるつもりですか？' >/dev/null || fail "Esc or the close took the repeat question away"
kill -0 "$program_pid" 2>/dev/null || fail "Esc or the close ended the program at the repeat question"
xdotool key n

expect_exit_0 "No to the repeat question" 50
pass
