#!/usr/bin/env bash
# Starts the real Kuvomi under an X server and mashes keys with xdotool: a digit held through the
# keyboard's auto-repeat and then tapped with and without Shift, among other keys, must read as
# five hits; a key held past the ten seconds as none. The result box is read with Ctrl+C.
#   kuvomi_end_to_end_test.sh PATH_TO_KUVOMI      (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
require_tools xdotool xclip xset

# Repeats that start after 150 ms and come 40 times a second: a second's hold repeats 30 times.
xset r on
xset r rate 150 40

on_exit xdotool keyup 1 b
start_program "$app"
wid=$(find_window '^何か押せ$')

# shellcheck source=key_mash/kuvomi_e2e_lib.sh
. "$(dirname "$0")/kuvomi_e2e_lib.sh"

# 1. Hold 1 for a second (one hit), tap Shift+1 twice and 1 twice (four more); 2 and a are other
#    keys and count nothing.
start_measuring 1
sleep 1
xdotool keyup 1
xdotool key --delay 60 shift+1 2 shift+1 a 1 2 1
text=$(result_box)
grep -qx 'おまえの連打力は0.5Hzだ。' <<<"$text" || fail "the box read [$text], not 0.5Hz"
close_box

# 2. A key held down past the end counts nothing; its repeats while the box is open start nothing.
start_measuring b
text=$(result_box)
xdotool keyup b
grep -qx 'おまえの連打力は0Hzだ。' <<<"$text" || fail "the box read [$text], not 0Hz"
close_box

expect_running "Kuvomi"
pass
