#!/usr/bin/env bash
# Starts the real Kestrode under an X server: once with a path on the command line (read the box
# through the clipboard, close it with Enter), once without (choose a file in the open-file
# dialog by typing its name, close the box, cancel the next dialog with Esc). Both must end with 0.
#   kestrode_end_to_end_test.sh PATH_TO_KESTRODE      (run inside scripts/with-xvfb)
set -euo pipefail
app=$1
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/my folder"
song="$work/my folder/a song.mid"
printf 'MThd\000\000\000\006\000\001\000\002\001\340MTrk' >"$song"

# Waits for a window named exactly $1 and focuses it.
focus_window() {
  local wid
  wid=$(timeout 20 xdotool search --sync --name "^$1\$" | head -n 1)
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
}

# Copies the focused message box (title and text) and checks that it holds $1.
expect_box() {
  local got=""
  for _ in $(seq 25); do
    xdotool key --clearmodifiers ctrl+c
    got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    case "$got" in *"$1"*) return 0 ;; esac
    sleep 0.2
  done
  echo "FAIL: expected a box with [$1], got [$got]"
  exit 1
}

# Waits up to ten seconds for the program to end with exit code 0.
expect_exit_0() {
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
      pid=""
      [ "$status" -eq 0 ] || { echo "FAIL: $1: exit code $status"; exit 1; }
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $1: the program did not end"
  exit 1
}

# 1. A path on the command line, split at its blanks as an unquoted path arrives.
# shellcheck disable=SC2086
"$app" $song &
pid=$!
focus_window Kestrode
expect_box "チャンクタイプ：MThd"
expect_box "時間単位：480"
xdotool key Return
expect_exit_0 "command-line path"

# 2. The dialog: type the file's name, read the box, then cancel the next dialog.
(cd "$work" && exec "$app") &
pid=$!
focus_window "ファイルを開く"
sleep 0.5
xdotool type --delay 20 "$song"
xdotool key Return
focus_window Kestrode
expect_box "トラック数：2"
xdotool key Return
focus_window "ファイルを開く"
sleep 0.5
xdotool key Escape
expect_exit_0 "dialog loop"
echo "PASS"
