#!/usr/bin/env bash
# The programs read through AT-SPI as a screen reader reads them, under the private X server of
# scripts/with-xvfb, a private D-Bus session and its accessibility bus.
#   screen_reader_end_to_end_test.sh BIN_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/deps test: at-spi2-core, dbus-daemon)"; exit 77; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  { echo "SKIP: Python's AT-SPI bindings are missing (scripts/deps test: gir1.2-atspi-2.0, python3-gi)"; exit 77; }
export LANG=C.UTF-8
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# Qt speaks to the accessibility bus when the desktop says a screen reader runs; here, always.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
dbus-run-session -- /usr/bin/python3 "$here/screen_reader_test.py" "$1"  # not exec: the trap removes the folder
