#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#  1. the whole program with its tests (windows on Qt's offscreen platform),
#     the installed program and its Debian package (with their validators);
#  2. two real program instances under a virtual display, driven as players
#     drive them (create, join, chat, disconnect), read as a screen reader
#     reads them (the board's table, the move announced), and a game that goes on
#     after the network path between them is killed and comes back, and
#     across a home router whose cable is pulled and whose link loses packets
#     (as root);
#  3. the Qt-free core again, built with clang under AddressSanitizer and
#     UndefinedBehaviorSanitizer, with the fuzz targets, each for a short run;
#  4. the asset generator's checks, over the committed artwork, sounds and translations.
# First of all, every C++ file must be formatted as .clang-format says.
# Each build is optimised only as far as its tests need: most of the time of
# a run on a fresh machine goes to compiling.
set -euo pipefail
# Each stage says when it began, in seconds since the start.
stage() { echo "== $* [${SECONDS} s]"; }
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/install-deps.sh"

stage "Format: every C++ file as .clang-format says"
(cd "$top" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)

export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
# The window tests keep a picture of what they show here (every dialog and
# the main window in each language and on each test screen), for a person to
# look at.
export MORVANE_TEST_ARTIFACTS="$top/build/artifacts"

# The sanitized build, compiled while the program's tests and the
# end-to-end scripts run: those mostly wait on timers and links. At a lower
# priority, but not so low that it only gets what the tests leave: the
# sanitized tests wait for it, and it is the longer road. The asset
# generator is built while the sanitized tests run.
build_sanitized() {
  cmake -S "$top" -B "$top/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DMORVANE_GUI=OFF -DMORVANE_SANITIZE=ON -DMORVANE_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
    nice -n 5 cmake --build "$top/build/sanitize" -j"$jobs"
}
build_tools() {
  cmake -S "$top/tools" -B "$top/build/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
    nice -n 5 cmake --build "$top/build/tools" -j"$jobs"
}

stage "Build and test: everything"
# Built with clang without optimisation: it compiles this code in about two
# thirds of the time g++ takes at any level, and no test here needs speed.
# A warning fails the build: the code builds clean with -Wall -Wextra.
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$top/build/test" -j"$jobs"

mkdir -p "$top/build"
others_log="$top/build/other-builds.log"
tools_log="$top/build/tools-build.log"
# In a process group of its own, so that a failed test ends the build too.
set -m
build_sanitized >"$others_log" 2>&1 &
others=$!
set +m
tools=""
trap 'kill -- -"$others" 2>/dev/null || true; [ -z "$tools" ] || kill -- -"$tools" 2>/dev/null || true' EXIT

# The window tests spend most of their time waiting on timers and links:
# one more test than cores keeps the cores busy.
(cd "$top/build/test" && ctest -j"$((jobs + 1))" --timeout 600)

stage "End to end: two program instances under Xvfb, driven with xdotool"
"$top/tests/e2e/two-players.sh" "$top/build/test/app/morvane"
"$top/tests/e2e/screen-reader.sh" "$top/build/test/app/morvane"
"$top/tests/e2e/reconnect.sh" "$top/build/test/app/morvane" "$top/build/test/tests/e2e/morvane_relay"
"$top/tests/e2e/router-reconnect.sh" "$top/build/test/app/morvane"
"$top/tests/e2e/ice-players.sh" "$top/build/test/app/morvane" open
"$top/tests/e2e/ice-players.sh" "$top/build/test/app/morvane" relay

stage "Build: core under AddressSanitizer and UndefinedBehaviorSanitizer with the fuzz targets"
if ! wait "$others"; then
  cat "$others_log"
  echo "the sanitized build failed" >&2
  exit 1
fi
tail -n 3 "$others_log"
set -m
build_tools >"$tools_log" 2>&1 &
tools=$!
set +m

stage "Test: core under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets"
# Each fuzz target runs for its own fixed time, beside the tests. The labs'
# cases, which the sanitized build leaves out, ran in the first build.
(cd "$top/build/sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --timeout 900)

stage "Build and test: asset generator and the committed assets"
if ! wait "$tools"; then
  cat "$tools_log"
  echo "the asset generator build failed" >&2
  exit 1
fi
tail -n 3 "$tools_log"
(cd "$top/build/tools" && ctest --timeout 300)
