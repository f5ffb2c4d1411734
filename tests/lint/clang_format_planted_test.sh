#!/usr/bin/env bash
# Tests of clang_format_test.sh on a small tree with the project's .clang-format: a file laid out otherwise fails it.
#   tests/lint/clang_format_planted_test.sh SOURCE_DIR
# Exit code 77 (skipped) where the check itself skips, for want of its clang-format.
set -uo pipefail
top=$(cd "$1" && pwd -P)
check=$(cd "$(dirname "$0")" && pwd)/clang_format_test.sh
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

good=$'// A file laid out as .clang-format says.\n#include <vector>\n\nint Sum(const std::vector<int>& v) {\n  int s = 0;\n  for (int x : v) s += x;\n  return s;\n}\n'
# A table kept in columns by hand, as the case tables of the tests are.
kept=$'// clang-format off\nconst int kTable[] = {\n    1,   2,\n    30, 40,\n};\n// clang-format on\n'
squeezed=$'int Twice(int x){return x*2;}\n'

# Each case: the name of a file, its text, and whether the check passes with it beside good.cpp.
cases=(
  "kept.cpp" "$kept" pass
  "squeezed.cpp" "$squeezed" fail
  "runtime/forms/squeezed.h" "$squeezed" fail
  "build/squeezed.cpp" "$squeezed" pass
)

for ((i = 0; i < ${#cases[@]}; i += 3)); do
  name=${cases[i]} text=${cases[i + 1]} expected=${cases[i + 2]}
  rm -rf "${tree:?}"/* "$tree/.clang-format"
  cp "$top/.clang-format" "$tree/"
  printf '%s' "$good" >"$tree/good.cpp"
  mkdir -p "$tree/$(dirname "$name")"
  printf '%s' "$text" >"$tree/$name"
  output=$("$check" "$tree" 2>&1)
  status=$?
  [ "$status" -eq 77 ] && { echo "$output"; exit 77; }
  case $expected in
    pass) [ "$status" -eq 0 ] || fail "$name: the check failed (status $status): $output" ;;
    fail)
      [ "$status" -eq 1 ] || fail "$name: the check did not fail (status $status): $output"
      [[ $output == *"$name:1:"* ]] || fail "$name: the check's output does not name $name:1: $output"
      [[ $output != *good.cpp:* ]] || fail "$name: the check names good.cpp: $output"
      ;;
  esac
done

[ "$failures" -eq 0 ] && echo PASS
exit $((failures > 0))
