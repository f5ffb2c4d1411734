#!/usr/bin/env bash
# Checks every shell script of the project with shellcheck, so that a new one is checked without a
# line here: the files that end in .sh and those whose first line starts sh or bash.
#   tests/lint/shellcheck_test.sh SOURCE_DIR
# It takes the files git knows in a checkout, and every file below SOURCE_DIR but the build folders
# in an unpacked source tree. Exit code 77 (skipped) when shellcheck is not installed.
set -euo pipefail
top=$(cd "$1" && pwd -P)
cd "$top"
command -v shellcheck >/dev/null || { echo "SKIP: shellcheck is not installed (scripts/deps test)"; exit 77; }

if git rev-parse --show-toplevel >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$top" ]; then
  mapfile -d '' files < <(git ls-files -z)
else
  mapfile -d '' files < <(find . -path './build*' -prune -o -path ./.git -prune -o -type f -printf '%P\0')
fi

scripts=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue  # deleted but not yet staged
  first=''
  IFS= read -r first <"$file" || true
  if [[ $file == *.sh || $first =~ ^'#!'.*[/\ ](sh|bash)$ ]]; then
    scripts+=("$file")
  fi
done
[ ${#scripts[@]} -gt 0 ] || { echo "no shell scripts found below $top" >&2; exit 1; }

# From the top of the tree, where the scripts' "shellcheck source=" paths start.
echo "shellcheck on ${#scripts[@]} scripts"
shellcheck --external-sources --color=never "${scripts[@]}"
