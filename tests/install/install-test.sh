#!/usr/bin/env bash
# The installed program: installs the build into a scratch prefix, checks the
# installed files (and the desktop entry and AppStream metadata with their
# validators, when installed), then starts the installed program from another
# folder with a scratch XDG_DATA_HOME and waits for its main window: it must
# find its data in share/morvane, work in $XDG_DATA_HOME/morvane, write its
# settings there and leave the start folder alone.
#
# usage: tests/install/install-test.sh <build folder> <version>
set -euo pipefail
build=$(realpath "$1")
version=$2
id=io.github.morvane.Morvane
top=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  games/morvane bin/morvane
  share/morvane/lng/en.lng share/morvane/lng/sk.lng
  share/morvane/snd/chat.wav share/morvane/snd/odoslat.wav share/morvane/snd/move.wav
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/man/man6/morvane.6.gz share/doc/morvane/copyright share/doc/morvane/changelog.gz
)
for picture in "$top"/gfx/*.bmp; do expected+=("share/morvane/gfx/$(basename "$picture")"); done
for icon in "$top"/app/res/icon/MAINICON_*.png; do
  size=$(basename "$icon" .png)
  size=${size#MAINICON_}
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do [ -e "$prefix/$file" ] || fail "not installed: $file"; done
[ "$(readlink "$prefix/bin/morvane")" = ../games/morvane ] || fail "bin/morvane is not a link to ../games/morvane"

# The newest release in the metadata is the version being installed.
newest=$(grep -o '<release version="[^"]*"' "$prefix/share/metainfo/$id.metainfo.xml" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "newest release in the metainfo is '$newest', the project is $version"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed: skipped"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
else
  echo "appstreamcli is not installed: skipped"
fi

# A start from a folder without settings.cfg and lng/, as from the menu.
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
mkdir "$work/elsewhere" "$work/home"
(cd "$work/elsewhere" && XDG_DATA_HOME="$work/xdg" HOME="$work/home" timeout 60 \
  "$prefix/bin/morvane" --quit-when-shown --log "$work/morvane.log") || {
  cat "$work/morvane.log" >&2 || true
  fail "the installed program did not start"
}
own=$work/xdg/morvane
grep -q "main start ok" "$work/morvane.log" || fail "no 'main start ok' in the log"
grep -qx "[0-9.]* main folder $own" "$work/morvane.log" || fail "the program did not work in $own"
data=$(realpath "$prefix/share/morvane")
grep -Eq "main data ($data|$prefix/games/../share/morvane)/lng .*/gfx .*/snd$" "$work/morvane.log" ||
  fail "the data was not taken from share/morvane: $(grep 'main data' "$work/morvane.log")"
[ -s "$own/settings.cfg" ] || fail "no settings file written to $own"
grep -q "^language = en;" "$own/settings.cfg" || fail "the settings file in $own lacks the language"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the start folder was written to: $(ls -A "$work/elsewhere")"
[ -z "$(ls -A "$work/home")" ] || fail "the home folder was written to: $(ls -A "$work/home")"
echo "installed program: started from another folder, worked in $own"
