# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Slidora's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Slidora uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Slidora() {
  local wid
  (cd "$top/fifteen_puzzle/pictures" && exec "$bin/Slidora") &
  pid=$!
  started+=("$pid")
  wid=$(window '^15パズル$')
  # Tiles of 104 pixels and the empty cell at the bottom right: slide 12 down, then 11 right.
  click "$wid" $((3 * 104 + 52)) $((2 * 104 + 52))
  click "$wid" $((2 * 104 + 52)) $((2 * 104 + 52))
  grab "$wid" Slidora
  stop
}
