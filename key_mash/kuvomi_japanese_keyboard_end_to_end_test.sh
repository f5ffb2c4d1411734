#!/usr/bin/env bash
# Starts the real Kuvomi under an X server with the Japanese keyboard layout (setxkbmap jp) and
# mashes keys whose shifted symbols stand elsewhere on a US keyboard: ":" and its Shift, "*", are
# one key there, and "@" is a key of its own, not Shift+2.
#   kuvomi_japanese_keyboard_end_to_end_test.sh PATH_TO_KUVOMI      (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
require_tools xdotool xclip setxkbmap

setxkbmap -model jp106 -layout jp || fail "setxkbmap could not set the jp layout"
setxkbmap -query | grep -qE '^layout: +jp$' || fail "the layout is not jp: $(setxkbmap -query)"
on_exit xdotool keyup colon 2

start_program "$app"
wid=$(find_window '^何か押せ$')
# shellcheck source=key_mash/kuvomi_e2e_lib.sh
. "$(dirname "$0")/kuvomi_e2e_lib.sh"

# 1. ":" starts; ten "*" (Shift+":") and five ":" are the same key: sixteen hits.
start_measuring colon
xdotool keyup colon
for _ in $(seq 10); do xdotool key --delay 30 asterisk; done
for _ in $(seq 5); do xdotool key --delay 30 colon; done
text=$(result_box)
grep -qx 'おまえの連打力は1.6Hzだ。' <<<"$text" || fail "\":\" and \"*\": the box read [$text], not 1.6Hz"
close_box

# 2. "2" starts; ten "@" are another key: one hit.
start_measuring 2
xdotool keyup 2
for _ in $(seq 10); do xdotool key --delay 30 at; done
text=$(result_box)
grep -qx 'おまえの連打力は0.1Hzだ。' <<<"$text" || fail "\"2\" and \"@\": the box read [$text], not 0.1Hz"
close_box

expect_running "Kuvomi"
pass
