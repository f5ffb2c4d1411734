# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Deviation's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Deviation uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Deviation() {
  local wid name number
  start Deviation
  wid=$(window '^Form1$')
  focus "$wid"
  # The focus starts in the name box; the tab order is name, number, 追加, table, and round again.
  for sample in '山田 72' '鈴木 58' '佐藤 86'; do
    read -r name number <<<"$sample"
    type_text "$name"
    xdotool key Tab
    type_text "$number"
    xdotool key Tab space Tab Tab
    sleep 0.2
  done
  grab "$wid" Deviation
  stop
}
