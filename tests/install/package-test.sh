#!/usr/bin/env bash
# The Debian package: builds it with cpack into a scratch folder and checks its
# control fields (the computed dependencies, the section, the maintainer) and
# its files; then runs lintian on it, when installed, which must report no
# error.
#
# usage: tests/install/package-test.sh <build folder> <version>
set -euo pipefail
build=$(realpath "$1")
version=$2
id=io.github.morvane.Morvane

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack"
}
package=$(echo "$work"/morvane_"$version"_*.deb)
[ -f "$package" ] || fail "no package morvane_${version}_*.deb: $(ls "$work")"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = morvane ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
for library in libqt6widgets6 libqt6multimedia6 libbotan-2; do
  field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb -c "$package" | awk '{ print $6 }' >"$work/files"
for file in ./usr/games/morvane ./usr/bin/morvane ./usr/share/morvane/lng/en.lng \
  ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
  ./usr/share/icons/hicolor/256x256/apps/$id.png ./usr/share/doc/morvane/copyright; do
  grep -qx "$file" "$work/files" || fail "not in the package: $file"
done

if command -v lintian >/dev/null; then
  lintian "$package" 2>&1 | grep -v "running with root privileges" | tee "$work/lintian.log"
  ! grep -q "^E:" "$work/lintian.log" || fail "lintian reports errors"
else
  echo "lintian is not installed: skipped"
fi
echo "package: $(basename "$package") built and checked"
