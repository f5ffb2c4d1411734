#!/usr/bin/env bash
# Checks what users and distributions get from the suite:
#  1. an install of the configured build BUILD_DIR into a scratch prefix, whose launcher entries
#     must start the programs from that prefix;
#  2. the Debian package exactly as scripts/package builds it (in BUILD_DIR/package-build): what it
#     holds and depends on, lintian, hardening, manual pages, launcher entries, AppStream data,
#     and one installed program started headless.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
for tool in cpack dpkg-deb lintian hardening-check desktop-file-validate appstreamcli man file; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps test)"; exit 77; }
done
scratch=$(mktemp -d)
pid=''
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The programs, from the list the build keeps (cmake/add_utility.cmake).
mapfile -t programs < <(cut -f1 "$build/programs.tsv")
[ ${#programs[@]} -gt 0 ] || fail "$build/programs.tsv names no program"

# --- 1. An install into a prefix of the user's choosing, with a blank in its name.
prefix="$scratch/my prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for name in "${programs[@]}"; do
  entry="$prefix/share/applications/$name.desktop"
  [ -f "$entry" ] || fail "the install into $prefix has no launcher entry for $name"
  exec_line=$(grep '^Exec=' "$entry")
  [[ "$exec_line" == "Exec=\"$prefix/bin/$name\""* ]] || fail "$name.desktop installed into $prefix says $exec_line"
  [ -x "$prefix/bin/$name" ] || fail "no program $prefix/bin/$name"
done
path=$(sed -n 's/^Path=//p' "$prefix/share/applications/Slidora.desktop")
[ "$path" = "$prefix/share/slidora/pictures" ] || fail "Slidora's launcher installed into $prefix starts in $path"
[ -f "$path/15.bmp" ] || fail "$path holds no pictures"
# A relative prefix is below the folder the install runs in; the entries name it in full.
(cd "$scratch" && cmake --install "$build" --prefix relative >/dev/null)
[[ "$(grep '^Exec=' "$scratch/relative/share/applications/Kestrode.desktop")" == *"$scratch/relative/bin/Kestrode"* ]] \
  || fail "an install into the relative prefix 'relative' does not start $scratch/relative/bin/Kestrode"
# A staged install (DESTDIR, as packagers do) names the final prefix, not the staging folder.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/suite >/dev/null
grep -q '^Exec=/opt/suite/bin/Kestrode %f$' "$scratch/stage/opt/suite/share/applications/Kestrode.desktop" \
  || fail "a staged install's Kestrode.desktop does not start /opt/suite/bin/Kestrode"
grep -q '^Path=/opt/suite/share/slidora/pictures$' "$scratch/stage/opt/suite/share/applications/Slidora.desktop" \
  || fail "a staged install's Slidora.desktop does not start in /opt/suite/share/slidora/pictures"

# --- 2. The package, as scripts/package builds it.
package_build="$build/package-build"
deb=$("$top/scripts/package" "$package_build" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package made no package"

# One version: the changelog's top entry, CMake's, and the package's.
version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$top/packaging/changelog")
cmake_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$package_build/CMakeCache.txt")
[ "$version" = "$cmake_version" ] || fail "the changelog says $version, CMake $cmake_version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

# Installing it on a fresh Debian 12 must bring what the programs load at run time, and suggest
# what Japanese typing needs.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins qt6-wayland qt6-svg-plugins "libqt6svg6 (<< 6.5)" fonts-ipafont-gothic qt6-translations-l10n; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == *fcitx5-frontend-qt6* ]] || fail "the package does not recommend fcitx5-frontend-qt6"

# The home page is the publisher's setting (SUITE_HOMEPAGE). Without one, the package and the
# AppStream data name none rather than one that leads nowhere, and AppStream 1.0 (Debian 13) then
# remarks on it, once per program: that remark alone is expected; lintian reports it as a failed
# validation, which the validation below checks in full instead.
homepage=$(sed -n 's/^SUITE_HOMEPAGE:STRING=//p' "$package_build/CMakeCache.txt")
expected_remarks='^$'
lintian_skips=()
if [ -z "$homepage" ]; then
  expected_remarks=':~: url-homepage-missing$'
  lintian_skips=(--suppress-tags appstream-metadata-validation-failed)
  [ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "the package names a home page that was not set"
fi
remarks() { grep '^ *[EWIP]: ' | grep -v -e "$expected_remarks" || true; }

# What Debian asks of a package: not one error, warning or pedantic remark.
lintian_report=$(lintian -E --pedantic "${lintian_skips[@]}" "$deb" 2>/dev/null) || true
[ -z "$lintian_report" ] || fail "lintian -E --pedantic:"$'\n'"$lintian_report"

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root/usr"
# Exactly the programs of the list, no more and no fewer.
installed=$(LC_ALL=C ls "$root/bin")
[ "$installed" = "$(printf '%s\n' "${programs[@]}" | LC_ALL=C sort)" ] \
  || fail "the package's bin/ holds: ${installed//$'\n'/ }; the list of programs: ${programs[*]}"
doc="$root/share/doc/japanese-desktop-utilities"
[ -f "$doc/copyright" ] || fail "no copyright in $doc"
[ -f "$doc/changelog.gz" ] || fail "no changelog.gz in $doc"

# Hardened programs. The control-flow check is left out: Debian 12's own start files (crt1.o,
# crti.o) carry no CET marks, so no program linked on Debian 12 has them (/usr/bin/ls has none).
# hardening-check's fortify verdict is left to the compiler flags below: where a program's code
# has no buffer of a size known at compile time (most of these leave their strings to Qt), there
# is nothing to check and it reports "only unprotected functions".
# Debian 13's hardening-check also asks for ARM's branch protection, on every architecture.
skips=(--nocfprotection --nofortify)
grep -q nobranchprotection "$(command -v hardening-check)" && skips+=(--nobranchprotection)
hardening=$(hardening-check "${skips[@]}" "$root"/bin/*) || fail "hardening-check:"$'\n'"$hardening"
hardening=$(hardening-check "$root"/bin/*) || true
grep -q 'Fortify Source functions: yes' <<<"$hardening" || fail "no program has a fortified call"
grep '"command"' "$package_build/compile_commands.json" | grep -v -e '-D_FORTIFY_SOURCE=2' -e '-O0' >/dev/null \
  && fail "the package build compiled something without -D_FORTIFY_SOURCE=2"
for name in "${programs[@]}"; do
  file "$root/bin/$name" | grep -q ', stripped' || fail "bin/$name is not stripped"
done

for name in "${programs[@]}"; do
  [ -x "$root/bin/$name" ] || fail "no program bin/$name"

  entry="$root/share/applications/$name.desktop"
  [ -f "$entry" ] || fail "no launcher entry for $name"
  grep -q '^Name\[ja\]=' "$entry" || fail "$name.desktop has no Japanese name"
  grep -qx "Exec=/usr/bin/$name\( %f\)\?" "$entry" || fail "$name.desktop does not start /usr/bin/$name"
  report=$(desktop-file-validate "$entry" 2>&1) || true
  [ -z "$report" ] || fail "desktop-file-validate $name.desktop: $report"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  ls "$root"/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1 || fail "no icon $icon for $name"

  # Its manual pages, English and Japanese, from one source: the README's description in both.
  for page in "$root/share/man/man1/$name.1.gz" "$root/share/man/ja/man1/$name.1.gz"; do
    [ -f "$page" ] || fail "no manual page ${page#"$root"/}"
    text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -P cat -l "$page" 2>/dev/null)
    for option in --help --version; do
      [[ "$text" == *"$option"* ]] || fail "${page#"$root"/} does not describe $option"
    done
  done

  # Its AppStream metadata, valid to the last pedantic remark (--no-net: the test runs offline).
  id=$(echo "org.example.japanese_utilities.$name" | tr '[:upper:]' '[:lower:]')
  metainfo="$root/share/metainfo/$id.metainfo.xml"
  [ -f "$metainfo" ] || fail "no AppStream metadata for $name ($id)"
  report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || [ -z "$homepage" ] ||
    fail "appstreamcli validate $id: $report"
  [ -z "$(remarks <<<"$report")" ] || fail "appstreamcli validate --pedantic $id: $report"
  ! grep -q 'example\.\(org\|com\|net\)' "$metainfo" || fail "$id links to a placeholder: $(grep example "$metainfo")"
  grep -q "<launchable type=\"desktop-id\">$name.desktop</launchable>" "$metainfo" || fail "$id does not name $name.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "$id does not name release $version"
done
# The metadata and the launcher entries together, as a software centre reads the installed tree.
report=$(appstreamcli validate-tree --pedantic --no-net "$scratch/root" 2>&1) || [ -z "$homepage" ] ||
  fail "appstreamcli validate-tree: $report"
[ -z "$(remarks <<<"$report")" ] || fail "appstreamcli validate-tree --pedantic: $report"
grep -q 'Kestrode \\- show the header chunk' <(zcat "$root/share/man/man1/Kestrode.1.gz") || fail "Kestrode.1 has no NAME line"
grep -q '^MimeType=.*audio/midi;' "$root/share/applications/Kestrode.desktop" || fail "Kestrode is not offered for MIDI files"
path=$(sed -n 's/^Path=//p' "$root/share/applications/Slidora.desktop")
[ -f "$scratch/root$path/15.bmp" ] || fail "Slidora's launcher starts in $path, which holds no pictures"

# --version tells the package's version, without a display.
for name in "${programs[@]}"; do
  answer=$(timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/$name" --version </dev/null 2>&1) \
    || fail "$name --version failed: $answer"
  [ "$answer" = "$name $version" ] || fail "$name --version says \"$answer\", the package is $version"
done

# The installed program starts and keeps running, headless.
QT_QPA_PLATFORM=offscreen "$root/bin/Deviation" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "the installed Deviation ended at once (status $?)"; }
echo PASS
