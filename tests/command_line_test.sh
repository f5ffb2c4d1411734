#!/usr/bin/env bash
# Every program answers --help and --version without a display, refuses arguments it does not
# take, and explains in Japanese when it cannot reach a display, instead of Qt's abort.
#   command_line_test.sh BIN_DIR VERSION PROGRAMS_TSV
set -uo pipefail
bin=$1
version=$2
programs=$(cut -f1 "$3")
[ -n "$programs" ] || { echo "FAIL: $3 names no program" >&2; exit 1; }
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run EXPECTED_CODE PROGRAM ARGS...: no display of any kind, as from a text console or over ssh.
run() {
  local expected=$1 program=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 "$bin/$program" "$@" >"$out" 2>"$err"
  local code=$?
  [ "$code" -eq "$expected" ] || fail "$program $* ended with $code, not $expected; stderr: $(head -c 400 "$err")"
}

for name in $programs; do
  [ -x "$bin/$name" ] || { fail "no program $bin/$name"; continue; }

  run 0 "$name" --help
  grep -q "^使い方: $name" "$out" || fail "$name --help has no Japanese usage: $(cat "$out")"
  grep -q "^Usage: $name" "$out" || fail "$name --help has no English usage: $(cat "$out")"
  grep -q -- '--version' "$out" || fail "$name --help does not name --version"
  [ -s "$err" ] && fail "$name --help wrote to stderr: $(cat "$err")"

  run 0 "$name" --version
  [ "$(cat "$out")" = "$name $version" ] || fail "$name --version printed '$(cat "$out")', not '$name $version'"

  # Without a display: a reason in Japanese, exit code 1, not SIGABRT's 134.
  run 1 "$name"
  grep -q '起動できません' "$err" || fail "$name without a display: $(cat "$err")"
  grep -q 'DISPLAY' "$err" || fail "$name without a display does not name DISPLAY: $(cat "$err")"

  if [ "$name" = Kestrode ]; then
    # Its arguments are a path: an unknown option is a file name and still needs the display.
    run 1 "$name" --bogus file.mid
  else
    run 2 "$name" --bogus
    grep -q '引数「--bogus」は使えません' "$err" || fail "$name --bogus: $(cat "$err")"
    [ -s "$out" ] && fail "$name --bogus wrote to stdout: $(cat "$out")"
  fi
done

# A display that is named but cannot be reached is named in the message.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:65000 LANG=C.UTF-8 "$bin/Tamuzel" >"$out" 2>"$err"
code=$?
[ "$code" -eq 1 ] || fail "Tamuzel with an unreachable display ended with $code"
grep -q 'ディスプレイ「:65000」' "$err" || fail "Tamuzel with an unreachable display: $(cat "$err")"

[ "$failures" -eq 0 ] && echo PASS
exit $((failures > 0))
