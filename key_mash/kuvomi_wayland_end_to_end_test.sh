#!/usr/bin/env bash
# Starts the real Kuvomi in a Wayland session whose keyboard has the Japanese layout (the
# compositor's keymap, as GNOME, KDE and sway give it) and mashes keys whose shifted symbols stand
# elsewhere on a US keyboard: ":" and its Shift, "*", are one key, and "@" is a key of its own,
# not Shift+2. The seat's keyboard is pressed by its keys' places, named as on a US keyboard:
# ":" is the key right of L (apostrophe), "@" the key right of P (bracketleft).
#   kuvomi_wayland_end_to_end_test.sh PATH_TO_KUVOMI      (run inside scripts/with-wayland)
# shellcheck source=scripts/e2e_wayland_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
set -euo pipefail
app=$1
require_tools xdotool wl-paste

set_layout jp
on_exit key_up apostrophe
on_exit key_up 2

start_program "$app"
wid=$(find_window '^何か押せ$')

start_measuring() {
  for _ in 1 2 3; do
    focus_window '^何か押せ$' >/dev/null
    sleep 0.2
    key_down "$1"
    caption_becomes "$wid" '連打せよ!' 20 && return 0
    key_up "$1"
    sleep 0.5
  done
  fail "pressing $1 started no measurement"
}

result_box() {
  local box
  box=$(other_window '^Kuvomi$' "$wid" 250) || fail "no result box came"
  [ "$(_window_line "$wid" | cut -d ' ' -f 9-)" = '連打せよ!' ] || fail "the caption went back before the box closed"
  focus_id "$box" >/dev/null || fail "could not focus the result box"
  clear_clipboard
  copy_keys=ctrl+c expect_copied_like '*Hzだ。*' 'the result box' 10
  printf '%s\n' "$copied"
}

close_box() {
  press Return
  caption_becomes "$wid" '何か押せ' 50 || fail "closing the box did not return to waiting"
}

# 1. ":" starts; ten "*" (Shift+":") and five ":" are the same key: sixteen hits.
start_measuring apostrophe
key_up apostrophe
for _ in $(seq 10); do press shift+apostrophe; done
for _ in $(seq 5); do press apostrophe; done
text=$(result_box)
grep -qx 'おまえの連打力は1.6Hzだ。' <<<"$text" || fail "\":\" and \"*\": the box read [$text], not 1.6Hz"
close_box

# 2. "2" starts; ten "@" are another key: one hit.
start_measuring 2
key_up 2
for _ in $(seq 10); do press bracketleft; done
text=$(result_box)
grep -qx 'おまえの連打力は0.1Hzだ。' <<<"$text" || fail "\"2\" and \"@\": the box read [$text], not 0.1Hz"
close_box

expect_running "Kuvomi"
pass
