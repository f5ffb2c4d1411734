#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, checks what it holds and what it
# depends on, unpacks it into a scratch root and starts one installed program headless.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done
scratch=$(mktemp -d)
pid=''
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/*.deb)
prefix=$(sed -n 's/^set(CPACK_PACKAGING_INSTALL_PREFIX "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
prefix=${prefix#/}

# Installing it on a fresh Debian 12 must bring what the programs load at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins libqt6svg6 fonts-ipafont-gothic qt6-translations-l10n; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root/$prefix"
programs=(Kestrode Tamuzel Morivex Nadelix Deviation Strikel Progression Pelvaro Vornick Kuvomi Slidora)
for name in "${programs[@]}"; do
  [ -x "$root/bin/$name" ] || fail "no program bin/$name"
  entry="$root/share/applications/$name.desktop"
  [ -f "$entry" ] || fail "no launcher entry for $name"
  grep -q '^Name\[ja\]=' "$entry" || fail "$name.desktop has no Japanese name"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  ls "$root"/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1 || fail "no icon $icon for $name"
done
grep -q '^MimeType=.*audio/midi;' "$root/share/applications/Kestrode.desktop" || fail "Kestrode is not offered for MIDI files"
path=$(sed -n 's/^Path=//p' "$root/share/applications/Slidora.desktop")
[ -f "$scratch/root$path/15.bmp" ] || fail "Slidora's launcher starts in $path, which holds no pictures"

# The installed program starts and keeps running, headless.
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$root/bin/Deviation" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "the installed Deviation ended at once (status $?)"; }
echo PASS
