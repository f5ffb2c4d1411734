#!/usr/bin/env bash
# Starts the real Tamuzel in a Wayland session, on the platform it picks and under XWayland, types
# kana through the compositor's virtual keyboard, presses F2 on the seat's keyboard and reads the
# right pane through the clipboard.
#   tamuzel_wayland_end_to_end_test.sh PATH_TO_TAMUZEL      (run inside scripts/with-wayland)
# shellcheck source=scripts/e2e_wayland_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
set -euo pipefail
app=$1
require_tools wtype wl-copy wl-paste xdotool

for platform in '' xcb; do
  if [ -n "$platform" ]; then QT_QPA_PLATFORM=$platform start_program "$app"; else start_program "$app"; fi
  focus_window '^日本語タムゼル語変換エンジン$' >/dev/null
  type_checked 'かなカナ漢'
  press F2 Tab                         # Tab leaves the multi-line pane for the right one
  expect_copied 'ヌルかな漢' "the right pane${platform:+ under $platform}"
  stop_program
done
pass
