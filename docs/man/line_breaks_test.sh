#!/usr/bin/env bash
# Renders every Japanese manual page of a build with man, as `man NAME` shows the installed page
# in a UTF-8 terminal (man formats a page under ja/ as Japanese; C.UTF-8 stands in for ja_JP.UTF-8,
# which a fresh machine may lack), at every width from 40 to 120 columns, and fails where a line
# ends with an opening bracket or begins with a closing bracket or with 、。 and their kin.
#   line_breaks_test.sh BUILD_DIR
set -euo pipefail
build=$1
pages="$build/man/ja/man1"
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v man >/dev/null || { echo "SKIP: man (man-db) is not installed" >&2; exit 77; }
[ -f "$build/programs.tsv" ] || fail "$build/programs.tsv is missing"

# The user's own settings of man stay out of it.
unset MANOPT MANPAGER PAGER MANROFFOPT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Prints "WIDTH: LINE" for each line broken against the rules, or a word where man shows nothing.
# The page lies under ja/, so man formats it as a Japanese page.
check_page() {
  local page=$1 width text
  for width in $(seq 40 120); do
    text=$(MANWIDTH=$width man -l "$page" 2>/dev/null || true)
    [ -n "$text" ] || { echo "$width: man shows nothing"; continue; }
    grep -E '[「『（【〔［｛〈《][[:space:]]*$|^[[:space:]]*[」』）】〕］｝〉》、。，．・：；？！]' <<<"$text" |
      sed "s/^/$width: /" || true
  done
}

names=()
while IFS=$'\t' read -r name _; do
  page="$pages/$name.1.gz"
  [ -f "$page" ] || fail "no Japanese manual page for $name: $page"
  names+=("$name")
  # Four pages at a time: man takes a while to start, and there are 81 widths of each.
  check_page "$page" > "$scratch/$name" &
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
done < "$build/programs.tsv"
wait
[ ${#names[@]} -eq 11 ] || fail "expected eleven programs in programs.tsv, found ${#names[@]}"

failed=0
for name in "${names[@]}"; do
  if [ -s "$scratch/$name" ]; then
    echo "FAIL: $name's Japanese page breaks a line where Japanese does not allow it (width: line):" >&2
    head -n 5 "$scratch/$name" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1
echo PASS
