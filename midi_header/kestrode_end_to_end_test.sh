#!/usr/bin/env bash
# Starts the real Kestrode under an X server: once with a path on the command line (read the box
# through the clipboard, close it with Enter), once without (choose a file in the open-file
# dialog by typing its name, close the box, cancel the next dialog with Esc). Both must end with 0.
#   kestrode_end_to_end_test.sh PATH_TO_KESTRODE      (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
require_tools xdotool xclip

make_work_dir
mkdir "$work/my folder"
song="$work/my folder/a song.mid"
printf 'MThd\000\000\000\006\000\001\000\002\001\340MTrk' >"$song"

# A message box copies its title and text with Ctrl+C.
copy_keys=ctrl+c

# 1. A path on the command line, split at its blanks as an unquoted path arrives.
# shellcheck disable=SC2086
start_program "$app" $song
focus_window '^Kestrode$' >/dev/null
expect_copied_like "*チャンクタイプ：MThd*" 'the box' 25
expect_copied_like "*時間単位：480*" 'the box' 25
xdotool key Return
expect_exit_0 "command-line path"

# 2. The dialog: type the file's name, read the box, then cancel the next dialog.
start_program env --chdir="$work" "$app"
focus_window '^ファイルを開く$' >/dev/null
sleep 0.5
xdotool type --delay 20 "$song"
xdotool key Return
focus_window '^Kestrode$' >/dev/null
expect_copied_like "*トラック数：2*" 'the box' 25
xdotool key Return
focus_window '^ファイルを開く$' >/dev/null
sleep 0.5
xdotool key Escape
expect_exit_0 "dialog loop"
# Nothing of the dialog's (its history, last folder, view) is kept in the user's configuration.
leftover=$(find "$HOME/.config" -mindepth 1 2>/dev/null | head -n 5 || true)
[ -z "$leftover" ] || fail "the program wrote into the user's configuration: $leftover"
pass
