#!/usr/bin/env bash
# Types kana into Tamuzel through a real Japanese input method: fcitx5 with Anthy, on a D-Bus
# session of its own and a private configuration, reached through Qt's fcitx5 plugin.
#   tamuzel_input_method_end_to_end_test.sh PATH_TO_INPUT_METHOD_TEST   (run inside scripts/with-xvfb)
# Skips (exit 77) when fcitx5, Anthy or D-Bus is missing, saying which.
# shellcheck source=scripts/e2e_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
set -euo pipefail
test_program=$1
require_tools xdotool dbus-daemon fcitx5 fcitx5-remote
[ -e /usr/share/fcitx5/addon/anthy.conf ] || { echo "SKIP: Anthy for fcitx5 is not installed (fcitx5-anthy)"; exit 77; }

make_work_dir
# fcitx5 reads and writes its settings under the home folder: a private one, with Anthy as the
# input method and the US layout that xdotool types with.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=anthy

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=anthy
Layout=

[GroupOrder]
0=Default
PROFILE

# A bus of its own that starts no services: only the fcitx5 started here answers on it.
cat >"$work/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUS
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile &
bus_pid=$!
on_exit kill "$bus_pid"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/bus" ] || fail "dbus-daemon did not start"

fcitx5 --disable=all --enable=xcb,dbus,dbusfrontend,keyboard,anthy >"$work/fcitx5.log" 2>&1 &
fcitx5_pid=$!
on_exit kill "$fcitx5_pid"
# fcitx5-remote answers once fcitx5 is on the bus; Anthy loads a moment later.
for _ in $(seq 200); do
  fcitx5-remote >/dev/null 2>&1 && grep -q 'Loaded addon anthy' "$work/fcitx5.log" && break
  kill -0 "$fcitx5_pid" 2>/dev/null || { cat "$work/fcitx5.log" >&2; fail "fcitx5 ended"; }
  sleep 0.1
done
grep -q 'Loaded addon anthy' "$work/fcitx5.log" || { cat "$work/fcitx5.log" >&2; fail "fcitx5 did not load Anthy"; }

status=0
QT_IM_MODULE=fcitx "$test_program" || status=$?
[ "$status" -eq 0 ] || { echo "--- fcitx5:" >&2; cat "$work/fcitx5.log" >&2; }
exit "$status"
