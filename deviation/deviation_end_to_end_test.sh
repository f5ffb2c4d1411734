#!/usr/bin/env bash
# Starts the real Deviation under an X server and drives it from the keyboard alone: type a name
# and a number, Tab to 追加 and press Space, Tab into the table, select all and copy it, and read
# the differences and scores back through the clipboard.
#   deviation_end_to_end_test.sh PATH_TO_DEVIATION      (run inside scripts/with-xvfb)
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
app=$1
require_tools xdotool xclip

start_program "$app"
focus_window '^Form1$' >/dev/null

# The focus starts in the name box; the tab order is name, number, 追加, table, and round again.
xdotool type --delay 40 'Yamada'
xdotool key Tab
xdotool type --delay 40 '40'
xdotool key Tab space Tab
expect_copied $'40\t0\t50' 'the table'

xdotool key Tab
xdotool type --delay 40 'Suzuki'
xdotool key Tab
xdotool type --delay 40 '60'
xdotool key Tab space Tab
expect_copied $'40\t-10\t40\n60\t10\t60' 'the table'

expect_running Deviation
pass
