#!/usr/bin/env bash
# The build's list of programs (add_utility in cmake/add_utility.cmake) is the only one: each
# program in it has what the scripts that go over the list expect beside it, and no script or
# build file names the programs again by hand.
#   program_list_test.sh SOURCE_DIR PROGRAMS_TSV
set -uo pipefail
top=$1
list=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

names=()
while IFS= read -r line; do
  IFS=$'\t' read -r -a fields <<<"$line"
  [ ${#fields[@]} -eq 9 ] || { fail "a line of $list has ${#fields[@]} fields, not 9: $line"; continue; }
  name=${fields[0]} folder=${fields[3]} start_in=${fields[6]} beside=${fields[7]} platform=${fields[8]}
  names+=("$name")
  [ -d "$top/$folder" ] || fail "$name's folder $folder is not there"
  grep -q "^shot_$name() {" "$top/$folder/screenshot.sh" 2>/dev/null ||
    fail "$name has no recipe for its pictures: shot_$name in $folder/screenshot.sh"
  [ -f "$top/docs/screenshots/$name.png" ] || fail "$name has no picture docs/screenshots/$name.png"
  [ "$start_in" = - ] || [ -d "$top/$start_in" ] || fail "$name starts in $start_in, which is not there"
  [[ $beside == yes || $beside == no ]] || fail "$name: SAVES_BESIDE_ITSELF is $beside, not yes or no"
  [[ $platform == wayland || $platform == xwayland ]] || fail "$name: the platform is $platform, not wayland or xwayland"
done <"$list"
[ ${#names[@]} -ge 2 ] || fail "$list names ${#names[@]} programs"

# A line that names three programs or more is a list written out by hand. The README, the manual
# pages and the changelog speak of the programs to people; everything else takes them from the list.
while IFS= read -r -d '' file; do
  awk -v names="${names[*]}" -v file="${file#"$top"/}" '
    BEGIN { n = split(names, list, " ") }
    {
      found = 0
      for (i = 1; i <= n; i++) if ($0 ~ ("(^|[^A-Za-z0-9_])" list[i] "([^A-Za-z0-9_]|$)")) found++
      if (found >= 3) { printf "FAIL: %s:%d names %d programs: %s\n", file, FNR, found, $0; bad = 1 }
    }
    END { exit bad }' "$file" >&2 || failures=$((failures + 1))
done < <(find "$top" \( -name '.git' -o -name 'build*' -o -name docs -o -name packaging \) -prune -o -type f \
  \( -name CMakeLists.txt -o -name '*.cmake' -o -name '*.sh' -o -name run -o -name '*.py' -o -name '*.cpp' \
     -o -name '*.h' -o -path "$top/scripts/*" -o -path "$top/.ci/*" \) -print0)

[ "$failures" -eq 0 ] && echo PASS
exit $((failures > 0))
