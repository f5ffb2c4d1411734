#!/usr/bin/env bash
# Starts the real Morivex under an X server and drives it with real key events: type kana, press
# F2 and read the right pane through the clipboard and the swapped caption through the window's
# name, F1 for the About box (the suite's authors, and its home page if the build has one), F2
# again for the caption back, then leave by the menu (Alt+F, X).
#   morivex_end_to_end_test.sh PATH_TO_MORIVEX AUTHORS [HOME_PAGE]     (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
authors=$2
homepage=${3:-}
require_tools xdotool xclip

start_program "$app"
wid=$(focus_window '^モリベクス$')

type_checked 'ひらがなとカタカナ'
xdotool key F2
caption_becomes "$wid" 'もりべくす' || fail "F2 did not swap the caption"
xdotool key Tab                      # Tab leaves the multi-line pane for the right one
expect_copied 'ヒラガナトかたかな' 'the right pane'

# The About box keeps the program's name while the caption is swapped; Ctrl+C copies it. It names
# the authors the build has, under each name the home page or no line at all.
xdotool key F1
focus_window '^モリベクス$' >/dev/null
address=''
[ -n "$homepage" ] && address=$'\n'$homepage
about="プログラム：$authors$address"$'\n\n'"タムゼル語：$authors$address"
copy_keys=ctrl+c expect_copied_like "*"$'\n'"$about"$'\n'"-*" 'the About box' 25
xdotool key Return
xdotool windowfocus --sync "$wid"
xdotool key F2
caption_becomes "$wid" 'モリベクス' || fail "F2 did not swap the caption back"

# Leave by the menu: Alt+F opens ファイル(&F), X chooses 終了(&X). A menu that opens late gets the
# keys again.
quit_by_menu alt+f x '終了(&X)'
pass
