#!/usr/bin/env bash
# Builds the asset generator and writes every generated file into the
# repository: lng/*.lng, gfx/*.bmp, snd/*.wav and app/res/. The generator
# checks what it wrote and fails if anything is wrong.
#
#   tools/generate-assets.sh                 regenerate everything
#   tools/generate-assets.sh --preview F.png also write a contact sheet to F.png
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build/tools"
export QT_QPA_PLATFORM=offscreen

# The same build folder and generator as the test command's, so that either
# can use what the other built.
cmake -S "$repo/tools" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target morvane-assets -j2

"$build/morvane-assets" generate "$repo"
echo "Generated assets in $repo (lng, gfx, snd, app/res)."

if [ "${1:-}" = "--preview" ] && [ -n "${2:-}" ]; then
  "$build/morvane-assets" preview "$repo" "$2"
  echo "Contact sheet: $2"
fi
