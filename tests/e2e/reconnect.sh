#!/usr/bin/env bash
# shellcheck disable=SC2154  # <name>_log, <name>_win: set by start_player
# End to end: a timed game between two real program instances survives the
# loss of the network path, with no click. The joiner reaches the host
# through a relay process (morvane_relay) on the path; mid-game the relay is
# killed (SIGKILL, as a router on the path that crashes): both sides see
# their link close and keep the board, the joiner redials the relay's port
# and is refused. The relay comes back on the same port; the joiner's next
# redial gets through, both say the game goes on, and the next moves reach
# the other side exactly once. Then the joiner's machine "sleeps" (its
# program is stopped): the host notices, listens again, and the joiner,
# awake, dials again; the game goes on once more. The script follows each
# program's diagnostic log (MORVANE_LOG) and waits on the lines it expects,
# never on fixed sleeps.
#
#   tests/e2e/reconnect.sh [path/to/morvane [path/to/morvane_relay]]
#
# Needs Xvfb and xdotool. With E2E_SHOTS=<folder> it saves a picture of the
# screen at each step there.
set -euo pipefail

program=$(realpath "${1:-$(dirname "$0")/../../build/test/app/morvane}")
relay_program=$(realpath "${2:-$(dirname "$0")/../../build/test/tests/e2e/morvane_relay}")
# shellcheck source=tests/e2e/players.sh
. "$(dirname "$0")/players.sh"

# Starts the relay from `relay_port` to the host's `port` and waits until it
# listens; sets relay_pid.
start_relay() {
  local out="$work/relay-$1.out"
  "$relay_program" "$relay_port" 127.0.0.1 "$port" >"$out" &
  relay_pid=$!
  pids+=("$relay_pid")
  wait_log "$out" "^listening $relay_port\$"
}

start_display
# The host sets a limit of 10 minutes for each side's whole game.
start_player alice 0 'time_limit = 2;' 'time_limit_min = 10;' 'time_limit_sec = 0;'
start_player boris 1000
shot 01-started

port=$(free_port)
relay_port=$(free_port)
while [ "$relay_port" = "$port" ]; do relay_port=$(free_port); done
start_relay first
create_server alice Alica "$port"
join_server boris Boris 127.0.0.1 "$relay_port"
wait_linked alice Alica boris Boris
shot 02-connected

start_game alice boris
for log in "$alice_log" "$boris_log"; do wait_log "$log" "clock start 10:00 each"; done
shot 03-game-started
play "$white" white 1 e2 e4 "$black"
play "$black" black 1 e7 e5 "$white"
play "$white" white 2 g1 f3 "$black"
play "$black" black 2 b8 c6 "$white"
shot 04-before-the-loss

# The path goes: each side sees its link close, keeps the board and says it
# is reconnecting; the joiner's redials are refused while the relay is gone.
kill -9 "$relay_pid"
wait "$relay_pid" 2>/dev/null || true
for log in "$alice_log" "$boris_log"; do wait_log "$log" "resume lost"; done
wait_count "$boris_log" "resume attempt dial" 2
shot 05-reconnecting
no_fallback "a side gave up while the path was away" alice boris

# The path comes back on the same port: the game goes on, on both sides,
# with no click.
start_relay second
for log in "$alice_log" "$boris_log"; do wait_log "$log" "resume resumed"; done
shot 06-resumed
no_fallback "not resumed cleanly" alice boris

# The next moves reach the other side, each exactly once, as did the ones
# before the loss.
play "$white" white 3 f1 c4 "$black"
play "$black" black 3 g8 f6 "$white"
shot 07-played-on
# The joiner's machine sleeps (its program is stopped: it neither reads nor
# sends, and its link goes silent): the host notices, listens again, and
# when the joiner wakes it finds its old link gone, dials again and the
# game goes on once more.
kill -STOP "$boris_pid"
wait_count "$alice_log" "resume lost" 2
wait_count "$alice_log" "resume attempt listen" 2
shot 08-asleep
kill -CONT "$boris_pid"
for log in "$alice_log" "$boris_log"; do wait_count "$log" "resume resumed" 2; done
no_fallback "not resumed cleanly after the sleep" alice boris
play "$white" white 4 d2 d3 "$black"
play "$black" black 4 d7 d6 "$white"
shot 09-awake
arrived_once "$black" e2-e4 g1-f3 f1-c4 d2-d3
arrived_once "$white" e7-e5 b8-c6 g8-f6 d7-d6
for who in alice boris; do
  pid_var="${who}_pid"
  kill -0 "${!pid_var}" 2>/dev/null || fail "$who's program ended"
done
echo "reconnect: $white (white) and $black played on after the path was killed and came back, and after the joiner slept (link code $link_code)"
