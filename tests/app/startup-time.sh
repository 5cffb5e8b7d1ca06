#!/usr/bin/env bash
# Times the start of the program: from process start until the main window has
# been shown and painted (the program's --quit-when-shown switch ends it there).
# Runs it several times in a scratch folder that sees the repository's lng/,
# gfx/ and snd/, and prints every time and the median in seconds.
#
# usage: tests/app/startup-time.sh [program] [runs]
#   program  defaults to build/release/app/morvane (a Release build)
#   runs     defaults to 10
# Without a display it runs under xvfb-run when that is installed, otherwise on
# Qt's offscreen platform.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$top/build/release/app/morvane}")
runs=${2:-10}

if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program" "$runs"
  fi
  export QT_QPA_PLATFORM=offscreen
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in lng gfx snd; do ln -s "$top/$folder" "$work/$folder"; done
cd "$work"

times=()
for ((i = 1; i <= runs; i++)); do
  rm -f settings.cfg
  start=$(date +%s%N)
  "$program" --quit-when-shown 2>/dev/null
  end=$(date +%s%N)
  t=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  echo "run $i: $t s"
  times+=("$t")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median of $runs runs: $median s (platform: ${QT_QPA_PLATFORM:-${DISPLAY:+X11 $DISPLAY}})"
