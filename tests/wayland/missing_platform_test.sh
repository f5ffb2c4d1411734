#!/usr/bin/env bash
# What a program says in a Wayland session when the platform it needs cannot be had, Qt's Wayland
# plugin hidden (as without the package qt6-wayland) or XWayland gone: one Japanese line that names
# the package, on standard error, and no English words of Qt's; and where nothing can start, the
# reason and exit code 1.
#   missing_platform_test.sh PATH_TO_TAMUZEL PATH_TO_VORNICK   (run as root inside scripts/with-wayland)
# The plugin is hidden by a bind mount in a mount namespace of the test's own, which needs root.
# shellcheck source=scripts/e2e_wayland_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
set -euo pipefail
tamuzel=$1
vornick=$2
require_tools unshare
[ "$(id -u)" -eq 0 ] || { echo "SKIP: hiding Qt's plugin takes a mount namespace, which needs root"; exit 77; }
unshare --mount --propagation private true 2>/dev/null ||
  { echo "SKIP: no mount namespace of the test's own can be made here (a chroot?)"; exit 77; }
plugins=$(dirname "$(find /usr/lib -path '*/qt6/plugins/platforms/libqxcb.so' -print -quit)")
[ -d "$plugins" ] || { echo "SKIP: Qt's platform plugins were not found"; exit 77; }

make_work_dir
mkdir "$work/only-xcb" "$work/bin"
cp "$plugins/libqxcb.so" "$work/only-xcb/"
cp "$vornick" "$work/bin/Vornick"

# without_wayland_plugin COMMAND...: becomes COMMAND where Qt finds its X11 plugin only (run it in
# the background: it keeps the process, so that $! is the program's).
without_wayland_plugin() {
  # shellcheck disable=SC2016  # the inner shell expands its own arguments
  exec unshare --mount --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
    "$work/only-xcb" "$plugins" "$@"
}

# shows_window PID: waits until the process has a window, and prints its shell.
shows_window() {
  local line='' _
  for _ in $(seq 200); do
    line=$(windows | awk -v pid="$1" '$2 == pid') || true
    [ -n "$line" ] && { awk '{ print $3; exit }' <<<"$line"; return 0; }
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# 1. No Wayland plugin, XWayland there: Tamuzel comes up under XWayland and says why, once.
without_wayland_plugin "$tamuzel" 2>"$work/err" &
program_pid=$!
shell=$(shows_window "$program_pid") || fail "Tamuzel without Qt's Wayland plugin showed no window: $(cat "$work/err")"
[ "$shell" = xwayland ] || fail "Tamuzel without Qt's Wayland plugin showed a $shell window"
stop_program
expected='Tamuzel: Qt の Wayland 用プラグイン（パッケージ qt6-wayland）が無いため、XWayland で動きます。'
[ "$(cat "$work/err")" = "$expected" ] || fail "Tamuzel said [$(cat "$work/err")], not [$expected]"

# 2. No Wayland plugin and no XWayland: nothing can start, and the package is named.
code=0
(unset DISPLAY; without_wayland_plugin "$tamuzel") 2>"$work/err" || code=$?
[ "$code" -eq 1 ] || fail "Tamuzel with no platform at all ended with $code"
head -n 1 "$work/err" | grep -qF 'Tamuzel: 起動できません。Wayland の画面に出るための Qt のプラグインがありません。パッケージ qt6-wayland を入れてください。' ||
  fail "Tamuzel with no platform at all said: $(cat "$work/err")"

# 3. Vornick, which wants XWayland, without it: it runs as a Wayland client and says so.
DISPLAY='' start_program "$work/bin/Vornick" 2>"$work/err"
shell=$(shows_window "$program_pid") || fail "Vornick without XWayland showed no window: $(cat "$work/err")"
[ "$shell" = xdg_shell ] || fail "Vornick without XWayland showed a $shell window"
stop_program
expected='Vornick: XWayland に接続できないため（環境変数 DISPLAY、パッケージ xwayland）、XWayland を使わずに動きます。'
[ "$(cat "$work/err")" = "$expected" ] || fail "Vornick without XWayland said [$(cat "$work/err")], not [$expected]"

# 4. An X server that refuses Vornick for want of its cookie, as XWayland under GNOME does where
# XAUTHORITY is not set: the cause named is X authorization.
require_tools Xvfb xauth
# (xauth says on standard error that the file it makes did not exist.)
xauth -q -f "$work/cookie" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" 2>/dev/null
[ -s "$work/cookie" ] || fail "xauth made no cookie"
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -auth "$work/cookie" -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
xvfb=$!
on_exit kill "$xvfb"
read -r -t 20 refusing <"$work/displayfd" || fail "the Xvfb with a cookie did not start"
DISPLAY=":$refusing" XAUTHORITY='' start_program "$work/bin/Vornick" 2>"$work/err"
shell=$(shows_window "$program_pid") || fail "Vornick refused by the X server showed no window: $(cat "$work/err")"
[ "$shell" = xdg_shell ] || fail "Vornick refused by the X server showed a $shell window"
stop_program
expected='Vornick: XWayland が接続を断ったため（X の認証が通りません。環境変数 XAUTHORITY）、XWayland を使わずに動きます。'
[ "$(cat "$work/err")" = "$expected" ] || fail "Vornick refused by the X server said [$(cat "$work/err")], not [$expected]"
pass
