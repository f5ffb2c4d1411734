# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Kestrode's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Kestrode uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Kestrode() {
  local wid song="$work/曲/sample.mid"
  mkdir -p "$work/曲"
  # A header chunk of format 1 with three tracks and 480 ticks a quarter note, and a track begun.
  printf 'MThd\000\000\000\006\000\001\000\003\001\340MTrk\000\000\000\004\000\377\057\000' >"$song"
  start Kestrode "$song"
  wid=$(window '^Kestrode$')
  grab "$wid" Kestrode
  stop
}
