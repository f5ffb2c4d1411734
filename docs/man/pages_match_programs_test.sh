#!/usr/bin/env bash
# Checks every manual page against its program and the README: the options a page lists (in its
# synopsis and under OPTIONS, in both languages) are those the program's --help prints, and the
# exit codes its EXIT STATUS names (in both languages) are those the program ends with after
# --help, without a display and with an argument it does not take; the README's command line
# section names the same codes. Folder rules and the other prose are not compared.
#   pages_match_programs_test.sh SOURCE_DIR BIN_DIR PROGRAMS_TSV
set -uo pipefail
top=$1
bin=$2
programs=$(cut -f1 "$3")
[ -n "$programs" ] || { echo "FAIL: $3 names no program" >&2; exit 1; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The lines of section $2 (its "## HEADING / 見出し" line's English heading) of page $1.
section() { awk -v heading="## $2 /" 'index($0, heading) == 1 { on = 1; next } /^## / { on = 0 } on' "$1"; }
# The paragraphs of language $1 (en or ja) of the text on standard input, without the marker.
language() { awk -v mark="$1:" '$0 == "" { on = 0 } index($0, mark) == 1 { on = 1 } on' | sed "s/^$1:[[:space:]]*//"; }
# The distinct options (--word) and the distinct whole numbers in the text on standard input.
options() { grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' '; }
numbers() { grep -oE '(^|[^0-9A-Za-z.-])[0-9]+([^0-9A-Za-z.]|$)' | grep -oE '[0-9]+' | sort -un | tr '\n' ' '; }

# Runs program $1 with the rest as its arguments where no display can be reached, as from a text
# console, and prints its exit code.
code_of() {
  local program=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=C.UTF-8 "$bin/$program" "$@" >/dev/null 2>&1
  echo $?
}

all_codes=()
for name in $programs; do
  page="$top/docs/man/$name.md"
  [ -f "$page" ] || { fail "$name has no page $page"; continue; }
  [ -x "$bin/$name" ] || { fail "no program $bin/$name"; continue; }

  printed=$(env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 "$bin/$name" --help | grep -E '^[[:space:]]+--' | options)
  for part in "SYNOPSIS" "OPTIONS en" "OPTIONS ja"; do
    read -r heading lang <<<"$part"
    if [ -n "$lang" ]; then
      listed=$(section "$page" "$heading" | awk -v mark="$lang:" '$0 == mark { on = 1; next } /^(en|ja):/ { on = 0 } on && /^- `--/' | options)
    else
      listed=$(section "$page" "$heading" | options)
    fi
    [ "$listed" = "$printed" ] || fail "$name: $heading ${lang:-} lists [$listed], --help prints [$printed]"
  done

  codes=$(printf '%s\n' "$(code_of "$name" --help)" "$(code_of "$name")" "$(code_of "$name" --no-such-option)" | sort -un | tr '\n' ' ')
  read -r -a program_codes <<<"$codes"
  all_codes+=("${program_codes[@]}")
  for lang in en ja; do
    named=$(section "$page" "EXIT STATUS" | language "$lang" | numbers)
    [ "$named" = "$codes" ] || fail "$name: EXIT STATUS ($lang) names the codes [$named], the program ends with [$codes]"
  done
done

readme_codes=$(awk '/^## The command line/ { on = 1; next } /^## / { on = 0 } on' "$top/README.md" | tr '\n' ' ' |
               grep -oE 'exit code [0-9]+' | grep -oE '[0-9]+' | sort -un | tr '\n' ' ')
codes=$(printf '%s\n' "${all_codes[@]}" | sort -un | tr '\n' ' ')
[ "$readme_codes" = "$codes" ] || fail "the README's command line names the exit codes [$readme_codes], the programs end with [$codes]"

[ "$failures" -eq 0 ] && echo PASS
exit $((failures > 0))
