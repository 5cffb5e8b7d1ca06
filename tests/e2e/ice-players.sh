#!/usr/bin/env bash
# shellcheck disable=SC2154  # <name>_log, <name>_win: set by start_player
# End to end over ICE (tests/net/ice_lab.sh, network namespaces, root only):
# two players, each on a LAN behind a home router that forwards no port,
# play a whole game after passing two codes by the clipboard, as people do
# by a message. Through routers that keep one port per local port the path
# goes straight between the two routers (mode "open", found with STUN); through
# routers that give every destination a new port it goes through the lab's
# TURN relay (mode "relay", the TURN server set in both programs' settings). The host opens Create server, invites with a code and
# copies it; the joiner opens Join, pastes the code where the address goes,
# joins and copies the answer; the host pastes the answer and connects. Both
# programs find their path, play 1.f3 e5 2.g4 Qh4#, one disconnects, both
# quit.
# Both programs run on one X display, each inside its LAN's namespace; the
# display's socket is a file, which every namespace reaches. The script
# follows each program's diagnostic log (MORVANE_LOG) and waits on the lines
# it expects, never on fixed sleeps. Without root, the lab's tools or the
# right to make network namespaces it says why and skips.
#
#   tests/e2e/ice-players.sh [path/to/morvane] [open|relay]
#
# Needs Xvfb, xdotool and xclip. With E2E_SHOTS=<folder> it saves a picture
# of the screen (or of the dialog) at each step there, with E2E_LOGS=<folder>
# it keeps both logs.
set -euo pipefail

skip() {
  echo "ice-players: skipped: $*"
  exit 0
}
[ "$(id -u)" = 0 ] || skip "needs root (network namespaces)"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in ip nft turnserver turnutils_stunclient xclip; do
  command -v "$tool" >/dev/null || skip "needs $tool (scripts/install-deps.sh)"
done
unshare --net true 2>/dev/null || skip "cannot make network namespaces here"

program=$(realpath "${1:-$(dirname "$0")/../../build/test/app/morvane}")
mode=${2:-open}
case $mode in
open) routers=open ;;
relay) routers=symmetric ;;
*) echo "mode is open or relay" >&2; exit 2 ;;
esac
# shellcheck source=tests/e2e/players.sh
. "$(dirname "$0")/players.sh"

# A lab of this run's own, named after it (at most 11 characters).
lab=mve$$
lab=${lab:0:11}
lab_dir=$work/lab
lab_script=$top/tests/net/ice_lab.sh
# The lab goes first: coturn's pid file is in the working folder, which
# cleanup removes.
lab_down() { "$lab_script" down "$lab" "$lab_dir" >/dev/null 2>&1 || true; }
trap 'lab_down; cleanup' EXIT
trap 'exit 1' INT TERM HUP
"$lab_script" up "$lab" "$lab_dir" "$routers" >/dev/null || fail "the ICE lab did not come up"

# The lab's two STUN addresses, and its TURN server for the relay: nothing
# reaches for a server outside the lab. The TURN password is in a file of
# its own, readable by its owner alone, as the program keeps it.
servers=('ice_stun_servers = 198.51.100.1:3478 198.51.100.2:3478;')
if [ "$mode" = relay ]; then
  servers+=('ice_turn_server = 198.51.100.1:3478;' 'ice_turn_user = morvane;')
  for name in alice boris; do
    mkdir -p "$work/$name"
    (umask 077 && printf 'lab-secret\n' >"$work/$name/turn-password")
  done
else
  servers+=('ice_turn_server = ;' 'ice_turn_user = ;')
fi
a_program=$(program_in_netns "$lab-a")
b_program=$(program_in_netns "$lab-b")

start_display
program=$a_program
start_player alice 0 "${servers[@]}"
program=$b_program
start_player boris 1000 "${servers[@]}"
shot 01-started

# The codes go from one program to the other only by the clipboard.
invite_by_code alice Alica
answer_by_code boris Boris
connect_by_code alice
for log in "$alice_log" "$boris_log"; do wait_log "$log" "ice connected "; done
wait_linked alice Alica boris Boris
shot 02-connected

# Each side's path went out through its own router to the other's: both
# ends are the routers' outside addresses as the STUN server saw them, or
# one end is a relay on the TURN server. Neither router forwards a port, and
# no program asked one to.
wan_a='198\.51\.100\.11:[0-9]+ (srflx|prflx)'
wan_b='198\.51\.100\.22:[0-9]+ (srflx|prflx)'
relay='198\.51\.100\.1:[0-9]+ relay'
if [ "$mode" = open ]; then
  host_path="$wan_a -> $wan_b"
  joiner_path="$wan_b -> $wan_a"
else
  host_path="($wan_a|$relay) -> ($relay)|($relay) -> ($wan_b|$relay)"
  joiner_path="($wan_b|$relay) -> ($relay)|($relay) -> ($wan_a|$relay)"
fi
grep -qE "ice connected ($host_path)\$" "$alice_log" || fail "the host's path: $(grep "ice connected" "$alice_log")"
grep -qE "ice connected ($joiner_path)\$" "$boris_log" || fail "the joiner's path: $(grep "ice connected" "$boris_log")"
! grep -q "portmap" "$alice_log" "$boris_log" || fail "a program asked its router for a port"
! grep -q "lab-secret" "$alice_log" "$boris_log" || fail "a log holds the TURN password"

start_game alice boris
shot 03-game-started
fools_mate
shot 04-mate
close_game_box alice
close_game_box boris

disconnect alice Alica boris 05-disconnected
quit_players alice boris
echo "ice players ($mode): codes passed by the clipboard, linked through two NATs ($(grep -oE "ice connected .*" "$alice_log" | cut -c15-)), $white (white) mated by $black, parted (link code $link_code)"
