# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Progression's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Progression uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Progression() {
  local wid
  start Progression
  wid=$(window '^等差数列$')
  focus "$wid"
  # The focus starts in 初項, then Tab goes on to 公差 and 項数; Enter presses 計算.
  type_text '3'
  xdotool key Tab
  type_text '4'
  xdotool key Tab
  type_text '100'
  xdotool key Return
  grab "$wid" Progression
  stop
}
