# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Tamuzel's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Tamuzel uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Tamuzel() {
  local wid
  start Tamuzel
  wid=$(window '^日本語タムゼル語変換エンジン$')
  focus "$wid"
  type_text $'こんにちは。\nいいてんきですね。\nカタカナもかわる。'
  xdotool key F2
  grab "$wid" Tamuzel
  stop
}
