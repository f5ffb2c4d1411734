# shellcheck shell=bash
# Helpers of Strikel's end-to-end scripts, sourced after scripts/e2e_lib.sh:
#   start_strikel APP TEXT   starts Strikel (APP), sets $wid to its window, moved out of the drag
#                            source's way, and types TEXT into the search box
#   drop_on_strikel          drags what the drag source holds onto the drop area

start_strikel() {
  start_program "$1"
  wid=$(find_window '^Strikel$')
  # Out of the way of the drag source, which sits at the screen's top left corner.
  xdotool windowmove --sync "$wid" 300 300
  xdotool windowfocus --sync "$wid"
  # The focus starts in the search box; typing is read back, and tried again where a program that
  # has only just started missed a key.
  type_checked "$2"
}

drop_on_strikel() {
  # shellcheck disable=SC2034  # getwindowgeometry --shell sets all of them
  local X Y WIDTH HEIGHT SCREEN WINDOW
  # The drop area: Label1 at (120, 1920) twips, 4455 x 1095, is 8, 128 and 297 x 73 pixels.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  drag_from_source $((X + 8 + 148)) $((Y + 128 + 33))
}
