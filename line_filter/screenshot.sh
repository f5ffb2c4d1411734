# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Strikel's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Strikel uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Strikel() {
  local wid
  start Strikel
  wid=$(window '^Strikel$')
  focus "$wid"
  type_text '下書き'  # the focus starts in the search box
  grab "$wid" Strikel
  stop
}
