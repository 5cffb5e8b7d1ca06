#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the game in the
# folder that holds lng/, gfx/ and snd/ (the top of this checkout).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
cmake --build "$top/build/release" --target morvane -j"$(nproc)"
cd "$top"
exec "$top/build/release/app/morvane" "$@"
