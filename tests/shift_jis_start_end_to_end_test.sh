#!/usr/bin/env bash
# A program started under a Shift_JIS locale takes keys with nothing on standard error, and under
# X11 its dead keys still compose (é from dead_acute and e). The locale, which this machine may
# lack, is made for the test in a folder of its own (glibc's localedef and LOCPATH).
#   shift_jis_start_end_to_end_test.sh STRIKEL   (inside scripts/with-xvfb or scripts/with-wayland)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb or scripts/with-wayland}"
set -euo pipefail
strikel=$(realpath "$1")
require_tools localedef

make_work_dir
localedef -c -i ja_JP -f WINDOWS-31J "$work/ja_JP.WINDOWS-31J" >/dev/null 2>&1 ||
  { echo "SKIP: localedef could not make a Shift_JIS locale (scripts/deps test installs locales)"; exit 77; }

err=$work/strikel.err
(cd "$work" && exec env LOCPATH="$work" LC_ALL=ja_JP.WINDOWS-31J "$strikel" 2>"$err") &
program_pid=$!
focus_window '^Strikel$' >/dev/null
# The focus starts in the search box; what is typed there is read back through the clipboard, so
# the keys have gone through the program's input (and its table of compose sequences) by then.
type_checked abc
if [ -z "${SUITE_INPUT_DISPLAY:-}" ]; then
  spare=$(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" && $2 >= 100 && !found { print $2; found = 1 }')
  [ -n "$spare" ] || fail "no spare key left for dead_acute"
  xmodmap -e "keycode $spare = dead_acute"
  xdotool key --clearmodifiers ctrl+a
  xdotool key "$spare" e
  expect_copied é 'the dead key and e'
fi
expect_running Strikel
[ ! -s "$err" ] || fail "Strikel wrote on standard error: $(head -c 2000 "$err")"
pass
