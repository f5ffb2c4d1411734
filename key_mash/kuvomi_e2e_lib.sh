# shellcheck shell=bash disable=SC2154  # wid: the caller's; copied: set by scripts/e2e_lib.sh
# Helpers of Kuvomi's end-to-end scripts, sourced after scripts/e2e_lib.sh once the program runs
# and $wid holds its window:
#   start_measuring KEY   presses KEY and keeps it down until the caption says a measurement runs
#   result_box            waits for the result box and prints its text as Ctrl+C copies it
#   close_box             closes the box with Enter and waits for the caption to say 何か押せ

# A program that has only just started can miss its first key; the missed press is tried again.
start_measuring() {
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$wid"
    sleep 0.2
    xdotool keydown "$1"
    caption_becomes "$wid" '連打せよ!' 20 && return 0
    xdotool keyup "$1"
    sleep 0.5
  done
  fail "pressing $1 started no measurement"
}

# The caption must not have gone back before the box closes. The clipboard is emptied first: it
# may still hold the last box.
result_box() {
  local box
  box=$(find_window '^Kuvomi$' 25) || exit 1
  [ "$(xdotool getwindowname "$wid")" = '連打せよ!' ] || fail "the caption went back before the box closed"
  xdotool windowfocus --sync "$box"
  sleep 0.2
  clear_clipboard
  copy_keys=ctrl+c expect_copied_like '*Hzだ。*' 'the result box' 10
  printf '%s\n' "$copied"
}

close_box() {
  xdotool key Return
  caption_becomes "$wid" '何か押せ' 50 || fail "closing the box did not return to waiting"
}
