# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Morivex's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Morivex uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Morivex() {
  local wid
  start Morivex
  wid=$(window '^モリベクス$')
  focus "$wid"
  type_text $'ひらがなと\nカタカナを\nいれかえます。'
  xdotool key F2  # the kana-flip mode: the caption becomes もりべくす
  for _ in $(seq 50); do
    [ "$(xdotool getwindowname "$wid")" = 'もりべくす' ] && break
    sleep 0.1
  done
  grab "$wid" Morivex
  stop
}
