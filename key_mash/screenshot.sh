# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Kuvomi's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Kuvomi uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Kuvomi() {
  # shellcheck disable=SC2034  # getwindowgeometry --shell sets all of them
  local wid box X Y WIDTH HEIGHT SCREEN WINDOW
  start Kuvomi
  wid=$(window '^何か押せ$')
  # The result box stands in the middle of the main window, or of the screen when the window is
  # not active: in the middle of the screen the two are one.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool windowmove --sync "$wid" $(((screen_width - WIDTH) / 2)) $(((screen_height - HEIGHT) / 2))
  focus "$wid"
  # 57 releases of one key in the ten seconds read as 5.7 Hz; typed in five seconds, so that the
  # count is the same on every run.
  xdotool key z
  sleep 0.3
  # shellcheck disable=SC2046  # one argument a key
  xdotool key --delay 80 $(printf 'z %.0s' $(seq 56))
  box=$(window '^Kuvomi$')
  grab "$wid" Kuvomi "$box"
  xdotool key Return
  stop
}
