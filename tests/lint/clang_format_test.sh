#!/usr/bin/env bash
# Checks that every C++ file of the project is laid out as the root .clang-format says.
#   tests/lint/clang_format_test.sh SOURCE_DIR
# The files are the .cpp and .h files git knows in a checkout, and those below SOURCE_DIR but the
# build folders in an unpacked source tree. clang-format leaves the lines between
# "// clang-format off" and "// clang-format on" as they are.
#
# Major versions of clang-format lay out some code differently with the same .clang-format: 14
# writes `struct stat st {};` where 19 writes `struct stat st{};`, and indents a requires clause
# and breaks a call with a lambda argument otherwise. So the check runs only with the major version
# the tree is formatted with, clang-format-19, which Debian 12 and 13 both have (scripts/deps test
# installs it), and skips (exit code 77) where it is missing. Formatting the tree with a later
# version means changing the version below in the same commit.
set -euo pipefail
major=19
top=$(cd "$1" && pwd -P)
cd "$top"

formatter=''
if command -v "clang-format-$major" >/dev/null; then
  formatter=clang-format-$major
elif command -v clang-format >/dev/null &&
  [[ $(clang-format --version) =~ version\ $major\. ]]; then
  formatter=clang-format
fi
if [ -z "$formatter" ]; then
  found=$(command -v clang-format >/dev/null && clang-format --version || echo 'no clang-format')
  echo "SKIP: the tree is formatted with clang-format $major, which is not installed (scripts/deps test);" \
    "other versions lay out some code differently (found: $found)"
  exit 77
fi
[ -f .clang-format ] || { echo "no .clang-format in $top" >&2; exit 1; }

if git rev-parse --show-toplevel >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$top" ]; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . -path './build*' -prune -o -path ./.git -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0')
fi
present=()
for file in "${files[@]}"; do
  if [ -f "$file" ]; then present+=("$file"); fi  # not one deleted but not yet staged
done
[ ${#present[@]} -gt 0 ] || { echo "no C++ files found below $top" >&2; exit 1; }

# The first place that differs in each file, so that a tree far from its layout gives a short list.
echo "$formatter on ${#present[@]} files"
if ! "$formatter" --style=file --dry-run -Werror --ferror-limit=1 "${present[@]}"; then
  echo "FAIL: some files are not laid out as .clang-format says; to format them:" \
    "git ls-files -z -- '*.cpp' '*.h' | xargs -0 $formatter -i" >&2
  exit 1
fi
