#!/usr/bin/env bash
# Starts the real Progression under an X server and drives it with real keys: type the three
# boxes, press Enter, move to the list, jump to its last term and copy terms through the real
# clipboard.
#   progression_end_to_end_test.sh PATH_TO_PROGRESSION      (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
require_tools xdotool xclip

start_program "$app"
focus_window '^等差数列$' >/dev/null

# The focus starts in 初項, then Tab goes on to 公差 and 項数.
type_checked '-1000'
xdotool key Tab
type_checked '1'
xdotool key Tab
type_checked '2147483647'
xdotool key Return              # Enter in a box presses 計算
xdotool key Tab Tab             # past the button to the list
xdotool key End
# In the list Ctrl+C alone copies the selected terms.
copy_keys=ctrl+c
expect_copied '2147482646' 'the last term'   # the 2,147,483,647th term
xdotool key Home shift+Down
expect_copied $'-1000\n-999' 'the first two terms'

stop_program
pass
