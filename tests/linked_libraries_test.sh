#!/usr/bin/env bash
# The libraries each program names for the loader: libpng and zlib only in the program that reads
# parts of pictures through them, Slidora, and in no other. (ldd would list them for every program,
# since Qt Gui itself loads libpng; what a program's own file names is what the build decides.)
#   linked_libraries_test.sh BIN_DIR PROGRAMS_TSV
set -uo pipefail
bin=$1
command -v readelf >/dev/null || { echo "SKIP: readelf is not installed (binutils)"; exit 77; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

while IFS=$'\t' read -r name _; do
  needed=$(readelf -d "$bin/$name" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { fail "readelf finds no library that $name needs"; continue; }
  for library in libpng16 libz; do
    if grep -q "^$library\.so" <<<"$needed"; then
      [ "$name" = Slidora ] || fail "$name needs $library, which only Slidora reads pictures with"
    else
      [ "$name" != Slidora ] || fail "Slidora does not need $library, though it reads pictures with it"
    fi
  done
done <"$2"

[ "$failures" -eq 0 ] && echo PASS
exit $((failures > 0))
