# shellcheck shell=bash
# Helpers for the end-to-end scripts that drive a real program under scripts/with-xvfb with
# xdotool and read it back through the clipboard with xclip. Sourced, never run:
#   . "${SUITE_E2E_LIB:?run this under scripts/with-xvfb}"
# Sourcing it sets an EXIT trap that stops the program and runs what on_exit collected.
#
#   fail MESSAGE...                  prints FAIL: MESSAGE (noting a program that has ended), exits 1
#   pass                             prints PASS, exits 0
#   require_tools TOOL...            exits 77 (skipped) with a SKIP line when a tool is missing
#   on_exit CMD...                   runs CMD when the script ends, the latest first
#   make_work_dir                    sets $work to a new folder that is removed on exit
#   start_program CMD...             starts CMD in the background as $program_pid, stopped on exit
#   stop_program                     ends the program if it still runs and forgets it
#   program_ended [TENTHS]           waits up to TENTHS (50) tenths of a second for the program to
#                                    end; then sets $program_status, forgets it and returns 0
#   expect_exit_0 WHAT [TENTHS]      waits (100 tenths) for the program to end with 0, else fails
#   expect_running [WHAT]            fails unless the program still runs
#   find_window NAME_REGEX [SECONDS] prints the id of a visible window so named, waiting up to 20 s
#   focus_window NAME_REGEX [SECONDS]  the same, and gives that window the keyboard focus
#   caption_becomes WID TEXT [TENTHS]  waits up to TENTHS (100) tenths of a second for the window's
#                                    name to be TEXT; else says what it is and returns 1
#   clear_clipboard                  empties the clipboard, so that no older text is read back
#   copy_focused [KEY...]            presses KEY... ($copy_keys) and prints what the clipboard holds
#   expect_copied TEXT [WHAT] [TRIES]        copies until the text is TEXT (50 tries), else fails
#   expect_copied_like PATTERN [WHAT] [TRIES]  the same for a text that matches a glob PATTERN
#   type_checked TEXT [TRIES]        types TEXT over the focused box until copying it gives TEXT
#   quit_by_menu MENU_KEY ITEM_KEY ITEM  opens the menu, chooses ITEM, expects the program to end
#   start_drag_source TOOL OUT FILE...  starts drag_source_tool (TOOL) with FILE... as $drag_pid,
#                                    its answer (the drop action) going to OUT; waits for its window
#   drag_from_source X Y             presses the mouse in drag_source_tool's window (at the screen's
#                                    top left corner), carries it to X,Y in steps and lets go
#   other_window NAME_REGEX WID [TENTHS]  prints a visible window so named other than WID (a
#                                    message box of the program's), waiting up to TENTHS (100)
#
# The expect_copied functions leave the last copied text in $copied. $copy_keys is what copying
# presses: ctrl+a ctrl+c for a box's whole text; message boxes and lists want ctrl+c alone
# (copy_keys=ctrl+c expect_copied ...).

copy_keys='ctrl+a ctrl+c'
copied=''
program_pid=''
program_status=''
_e2e_exit_commands=()

fail() {
  local note=''
  if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then
    note=' (the program had already ended)'
  fi
  echo "FAIL: $*$note" >&2
  exit 1
}

pass() {
  echo "PASS"
  exit 0
}

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
  done
}

on_exit() {
  local command
  printf -v command '%q ' "$@"
  _e2e_exit_commands+=("$command")
}

_e2e_exit() {
  stop_program
  local i
  for ((i = ${#_e2e_exit_commands[@]} - 1; i >= 0; i--)); do
    eval "${_e2e_exit_commands[i]}" 2>/dev/null || true
  done
}
trap _e2e_exit EXIT

make_work_dir() {
  work=$(mktemp -d)
  on_exit rm -rf "$work"
}

start_program() {
  "$@" &
  program_pid=$!
}

# A program that does not go on SIGTERM within three seconds gets SIGKILL.
stop_program() {
  [ -n "$program_pid" ] || return 0
  if kill "$program_pid" 2>/dev/null && ! program_ended 30; then
    kill -KILL "$program_pid" 2>/dev/null || true
  fi
  wait "$program_pid" 2>/dev/null || true
  program_pid=''
}

program_ended() {
  local _
  for _ in $(seq "${1:-50}"); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      program_status=0
      wait "$program_pid" || program_status=$?
      program_pid=''
      return 0
    fi
    sleep 0.1
  done
  return 1
}

expect_exit_0() {
  program_ended "${2:-100}" || fail "$1: the program did not end"
  [ "$program_status" -eq 0 ] || fail "$1: exit code $program_status"
}

expect_running() {
  if program_ended 1; then fail "${1:-the program} ended with exit code $program_status"; fi
}

# xdotool's search gives up at once (BadWindow) when some window closes while it looks, as a
# message box does between two steps: it looks again until the time is up.
find_window() {
  local seconds=${2:-20} wid='' left
  local deadline=$((SECONDS + seconds))
  while [ -z "$wid" ]; do
    left=$((deadline - SECONDS))
    [ "$left" -gt 0 ] || break
    wid=$(timeout "$left" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] || sleep 0.1
  done
  [ -n "$wid" ] || fail "no window named $1 showed within $seconds seconds"
  echo "$wid"
}

# The window found may close before it takes the focus (a dialog that gives way to a box of the
# same name): then the search starts again.
focus_window() {
  local wid _
  for _ in 1 2 3; do
    wid=$(find_window "$@") || exit 1
    if xdotool windowfocus --sync "$wid" 2>/dev/null; then
      echo "$wid"
      return 0
    fi
    sleep 0.2
  done
  fail "could not focus the window named $1"
}

caption_becomes() {
  local _ got=''
  for _ in $(seq "${3:-100}"); do
    got=$(xdotool getwindowname "$1")
    [ "$got" = "$2" ] && return 0
    sleep 0.1
  done
  echo "the caption is [$got], not [$2]"
  return 1
}

# The clipboard owner is then an xclip in the background; its output must not hold a $(...) open.
clear_clipboard() {
  printf '' | xclip -selection clipboard >/dev/null 2>&1
}

copy_focused() {
  # shellcheck disable=SC2086  # copy_keys is a list of keys
  if [ $# -eq 0 ]; then set -- $copy_keys; fi
  xdotool key --clearmodifiers "$@"
  sleep 0.1
  timeout 2 xclip -o -selection clipboard 2>/dev/null || true
}

expect_copied() {
  local _
  for _ in $(seq "${3:-50}"); do
    copied=$(copy_focused)
    [ "$copied" = "$1" ] && return 0
    sleep 0.1
  done
  fail "expected ${2:-the copied text} to be [$1], copied [$copied]"
}

expect_copied_like() {
  local _
  for _ in $(seq "${3:-50}"); do
    copied=$(copy_focused)
    # shellcheck disable=SC2053  # $1 is a pattern
    [[ "$copied" == $1 ]] && return 0
    sleep 0.1
  done
  fail "expected ${2:-the copied text} to match [$1], copied [$copied]"
}

# xdotool types a character outside the keyboard map by binding it to a spare key for that one
# keystroke and unbinding it at once. A busy program reads the keyboard map again only after
# the key is unbound, and the character is lost (seen under load: "ひがな" for "ひらがな"). So each
# such character first gets a spare key of its own for the rest of the test, which xdotool then
# simply presses; and a program that has only just started may still miss a key, so typing is
# tried again.
declare -A _e2e_bound_characters=()
bind_characters() {
  local text=$1 i character spare
  for ((i = 0; i < ${#text}; i++)); do
    character=${text:i:1}
    [[ $character == [[:ascii:]] ]] && continue
    [ -z "${_e2e_bound_characters[$character]:-}" ] || continue
    spare=$(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" && $2 >= 100 && !found { print $2; found = 1 }')
    [ -n "$spare" ] || fail "no spare key left to bind [$character] to"
    xmodmap -e "keycode $spare = $(printf 'U%04X' "'$character")"
    _e2e_bound_characters[$character]=$spare
  done
}

type_checked() {
  local _ got=''
  bind_characters "$1"
  for _ in $(seq "${2:-3}"); do
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 40 -- "$1"
    sleep 0.2
    got=$(copy_focused 'ctrl+a' 'ctrl+c')
    [ "$got" = "$1" ] && return 0
  done
  fail "typing [$1] gave [$got]"
}

# A menu that opens late under load gets the keys again, after longer pauses each time.
quit_by_menu() {
  local attempt
  for attempt in 1 2 3 4 5; do
    xdotool key "$1"
    sleep "0.$((attempt * 2))"
    xdotool key "$2"
    if program_ended 20; then
      [ "$program_status" -eq 0 ] || fail "exit code $program_status"
      return 0
    fi
    xdotool key Escape Escape
  done
  fail "$3 did not end the program"
}

start_drag_source() {
  local tool=$1 out=$2
  shift 2
  "$tool" "$@" >"$out" &
  drag_pid=$!
  on_exit kill "$drag_pid"
  find_window '^drag_source_tool$' >/dev/null
}

drag_from_source() {
  local x=$1 y=$2 step
  xdotool mousemove --sync 50 50
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  # The drag follows real motion only: move there in steps, then a little more over the target.
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((50 + (x - 50) * step / 8)) $((50 + (y - 50) * step / 8))
    sleep 0.1
  done
  xdotool mousemove $((x + 3)) $((y + 3))
  sleep 0.3
  xdotool mouseup 1
}

other_window() {
  local name=$1 not=$2 tenths=${3:-100} found _
  for _ in $(seq "$tenths"); do
    found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | grep -vx "$not" | head -n 1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
