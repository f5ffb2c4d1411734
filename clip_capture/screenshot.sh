# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Vornick's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Vornick uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Vornick() {
  local wid folder="$work/写真/スクリーンショット"
  # Vornick saves into the folder that holds its program file: a copy of it stands in a folder
  # with two subfolders, so that the list shows where it saves and where else it could.
  mkdir -p "$folder/2024年" "$folder/旅行"
  cp "$bin/Vornick" "$folder/Vornick"
  "$folder/Vornick" &
  pid=$!
  started+=("$pid")
  # It starts minimized. Restoring a window is mapping it again; without a window manager to keep
  # it off the screen, its window is mapped from the start, and this only makes sure of it.
  wid=$(window '^Vornick$')
  xdotool windowmap --sync "$wid"
  grab "$wid" Vornick
  stop
}
