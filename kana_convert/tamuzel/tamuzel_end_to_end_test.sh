#!/usr/bin/env bash
# Starts the real Tamuzel under an X server and drives it with real key events: type kana,
# press F2, read the right pane through the clipboard, then leave by the menu (Alt+F, X).
#   tamuzel_end_to_end_test.sh PATH_TO_TAMUZEL      (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
require_tools xdotool xclip

start_program "$app"
focus_window '^日本語タムゼル語変換エンジン$' >/dev/null

type_checked 'かなカナ漢'
xdotool key F2
xdotool key Tab                      # Tab leaves the multi-line pane for the right one
expect_copied 'ヌルかな漢' 'the right pane'  # hiragana into the play language, katakana into hiragana

# Leave by the menu: Alt+F opens ファイル(&F), X chooses 終了(&X). A menu that opens late gets the
# keys again (a stray x typed into the pane does no harm).
quit_by_menu alt+f x '終了(&X)'
pass
