#!/usr/bin/env bash
# The key codes the runtime gives in a Wayland session come from the keymap the compositor has,
# on Wayland and under XWayland alike: a Japanese 106/109-key keymap gives the Japanese keyboard's
# codes, and a keymap switched while the program runs counts from the next key.
#   key_codes_test.sh PATH_TO_KEY_CODE_TOOL      (run inside scripts/with-wayland)
# shellcheck source=scripts/e2e_wayland_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
set -euo pipefail
tool=$1
require_tools xdotool swaymsg

make_work_dir
# The seat's keys by their places, named as on a US keyboard: right of P, right of it, right of
# L, left of Backspace, above Enter, the 2 and the A.
keys=(bracketleft bracketright apostrophe equal backslash 2 a)
declare -A expected=(
  [us]='219 221 222 187 220 50 65'
  [jp]='192 219 186 222 221 50 65'
)

# The compositor has sent the new keymap before swaymsg answers, so the next key counts with it.
# The tool appends to the file, which is emptied before each round.
codes_of() {  # LAYOUT: the codes the keys give under it, as the tool printed them
  local _ got
  set_layout "$1"
  : >"$work/codes"
  press "${keys[@]}"
  for _ in $(seq 50); do
    [ "$(wc -l <"$work/codes")" -ge ${#keys[@]} ] && break
    sleep 0.1
  done
  got=$(awk '{ print $2 }' "$work/codes" | tr '\n' ' ')
  echo "${got% }"
}

for platform in '' xcb; do
  if [ -n "$platform" ]; then
    QT_QPA_PLATFORM=$platform start_program "$tool" >>"$work/codes"
  else
    start_program "$tool" >>"$work/codes"
  fi
  id=$(focus_window '^key_code_tool$')
  shell=$(window_shell "$id")
  for layout in us jp us; do
    got=$(codes_of "$layout")
    [ "$got" = "${expected[$layout]}" ] || fail "$layout keymap on $shell: the keys gave [$got], not [${expected[$layout]}]"
  done
  echo "$shell: us, jp and us again give their own keyboards' codes"
  stop_program
done
pass
