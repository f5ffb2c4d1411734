#!/usr/bin/env bash
# Every program starts in a Wayland session and shows its first window with nothing on standard
# error, both on the platform it picks by itself and under XWayland (QT_QPA_PLATFORM=xcb). By
# itself, a program whose job needs what Wayland withholds picks XWayland (the README says why),
# the others Wayland.
#   startup_test.sh BIN_DIR PROGRAMS_TSV TOP_OF_TREE   (inside scripts/with-wayland)
# shellcheck source=scripts/e2e_wayland_lib.sh
. "${SUITE_E2E_LIB:?run this under scripts/with-wayland}"
set -euo pipefail
bin=$(cd "$1" && pwd)
programs=$2
top=$3
require_tools swaymsg python3

make_work_dir
failures=()

# start_and_check NAME PROGRAM FOLDER TITLE PLATFORM PREFERRED: PLATFORM is what QT_QPA_PLATFORM is
# set to, empty for none; PREFERRED the program's own choice (wayland or xwayland).
start_and_check() {
  local name=$1 program=$2 folder=$3 title=$4 platform=$5 preferred=$6 err line='' _
  local launcher=${name%% *}  # "Tamuzel from a copy" is still Tamuzel's
  err="$work/${name// /_}.${platform:-own}.err"
  if [ -n "$platform" ]; then
    (cd "$folder" && QT_QPA_PLATFORM=$platform exec "$program" 2>"$err") &
  else
    (cd "$folder" && exec "$program" 2>"$err") &
  fi
  program_pid=$!
  for _ in $(seq 200); do
    line=$(windows | awk -v pid="$program_pid" '$2 == pid' | grep -F -- "$title" | head -n 1) || true
    [ -n "$line" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  local app_id=''
  [ -z "$line" ] || app_id=$(window_app_id "$(awk '{ print $1 }' <<<"$line")")
  stop_program
  local how=${platform:-its own platform}
  if [ -z "$line" ]; then
    failures+=("$name on $how showed no window; standard error: $(head -c 400 "$err")")
    return
  fi
  local shell
  shell=$(awk '{ print $3 }' <<<"$line")
  local wanted=xdg_shell
  if [ "$platform" = xcb ] || [ "$preferred" = xwayland ]; then wanted=xwayland; fi
  [ "$shell" = "$wanted" ] || failures+=("$name on $how showed a $shell window, not $wanted")
  # A Wayland client names its launcher entry (NAME.desktop), whatever its program file is called.
  if [ "$shell" = xdg_shell ] && [ "$app_id" != "$launcher" ]; then
    failures+=("$name on $how names the launcher [$app_id], not [$launcher]")
  fi
  [ -s "$err" ] && failures+=("$name on $how wrote on standard error: $(head -c 400 "$err")")
  echo "$name on $how: a $shell window"
}

while IFS=$'\t' read -r name _ _ _ _ title folder beside preferred; do
  program=$bin/$name
  if [ "$beside" = yes ]; then
    mkdir "$work/$name"
    cp "$program" "$work/$name/$name"
    program=$work/$name/$name
  fi
  [ "$title" != - ] || title=''
  if [ "$folder" = - ]; then folder=$work; else folder=$top/$folder; fi
  start_and_check "$name" "$program" "$folder" "$title" '' "$preferred"
  start_and_check "$name" "$program" "$folder" "$title" xcb "$preferred"
done <"$programs"

# The launcher entry does not depend on the program file's name: a copy under another name.
cp "$bin/Tamuzel" "$work/tamuzel-copy"
start_and_check "Tamuzel from a copy" "$work/tamuzel-copy" "$work" '' '' wayland

if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${failures[@]}" >&2
  exit 1
fi
pass
