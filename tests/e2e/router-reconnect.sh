#!/usr/bin/env bash
# shellcheck disable=SC2154  # <name>_log, <name>_win: set by start_player
# End to end across a home router (tests/net/router_lab.sh, network
# namespaces, root only): the host plays from the LAN behind the router,
# which forwards its port because the host asked (NAT-PMP, miniupnpd); the
# far player joins the router's outside address from the WAN side. Mid-game:
#  1. the cable is pulled: the router forwards nothing at all. Both sides find
#     their link silent and say so, the joiner redials in vain, the host
#     listens on its port again and asks the router for it again. The path
#     comes back: the game goes on with no click, and the next moves arrive
#     exactly once.
#  2. the WAN link loses packets at random, both ways, while the two play on:
#     the game goes on in step (resumed if a link was given up on the way),
#     and no side falls back to saving the game.
#  3. the cable is pulled again, and another program on the host's computer
#     holds the host's port for a moment just when the host would listen on
#     it again: the host tries again until the port is free, the router
#     forwards the port to it again, and the game goes on once more.
# The script follows each program's diagnostic log (MORVANE_LOG) and waits on
# the lines it expects, never on fixed sleeps. Without root, the router's
# tools or the right to make network namespaces it says why and skips.
#
#   tests/e2e/router-reconnect.sh [path/to/morvane]
#
# Needs Xvfb and xdotool. With E2E_SHOTS=<folder> it saves a picture of the
# screen at each step there, with E2E_LOGS=<folder> it keeps both logs.
set -euo pipefail

skip() {
  echo "router-reconnect: skipped: $*"
  exit 0
}
[ "$(id -u)" = 0 ] || skip "needs root (network namespaces)"
for tool in ip nft miniupnpd socat; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || skip "needs $tool (scripts/install-deps.sh)"
done
export PATH="$PATH:/usr/sbin:/sbin"
unshare --net true 2>/dev/null || skip "cannot make network namespaces here"

program=$(realpath "${1:-$(dirname "$0")/../../build/test/app/morvane}")
# shellcheck source=tests/e2e/players.sh
. "$(dirname "$0")/players.sh"

# The lab has a fixed name and folder, so that what an aborted run left
# behind is found and taken down before the next one builds it again.
lab=mvre
lab_dir=${TMPDIR:-/tmp}/morvane-router-reconnect
lab_script=$top/tests/net/router_lab.sh
outside=198.0.0.1
R() { ip netns exec "$lab-rtr" "$@"; }

# Ends what still runs inside the lab (programs of an aborted run; the
# router's daemon goes by its pid file), then removes the namespaces.
lab_down() {
  local side pid left=()
  for side in lan wan; do
    for pid in $(ip netns pids "$lab-$side" 2>/dev/null); do
      kill "$pid" 2>/dev/null && left+=("$pid")
    done
  done
  for pid in "${left[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  "$lab_script" down "$lab" "$lab_dir" >/dev/null 2>&1 || true
  rm -rf "$lab_dir"
}
trap 'cleanup; lab_down' EXIT
trap 'exit 1' INT TERM HUP

# The cable between the router and the outside world: pulled, nothing is
# forwarded either way (nothing closes either); put back.
cable_out() {
  R nft -f - <<'EOF'
table inet cable {
  chain forward { type filter hook forward priority -10; policy drop; }
}
EOF
}
cable_in() { R nft delete table inet cable; }
# Something listens on the host's port inside the LAN; the router forwards it.
port_held() { [ -n "$(ip netns exec "$lab-lan" ss -Hltn "sport = :$port")" ]; }
forwarded() { "$lab_script" rules "$lab" | grep -q "dport $port"; }

lab_down
"$lab_script" up "$lab" "$lab_dir" yes >/dev/null || fail "the router lab did not come up"

# The program, started inside one side's namespace.
lan_program=$(program_in_netns "$lab-lan")
wan_program=$(program_in_netns "$lab-wan")

start_display
# The host asks its router for the port and sets a limit of 10 minutes for
# each side's whole game.
program=$lan_program
start_player alice 0 'port_mapping = 1;' 'time_limit = 2;' 'time_limit_min = 10;' 'time_limit_sec = 0;'
program=$wan_program
start_player boris 1000
shot 01-started

port=7077
create_server alice Alica "$port"
# The far player joins the outside address and the port the router gives.
mapped="portmap (NAT-PMP|UPnP) ${outside//./\\.}:[0-9]+ -> port $port "
wait_log "$alice_log" "$mapped"
outside_port=$(grep -oE "$mapped" "$alice_log" | head -1 | sed -E 's/.*:([0-9]+) -> .*/\1/')
join_server boris Boris "$outside" "$outside_port"
wait_linked alice Alica boris Boris
shot 02-connected

start_game alice boris
for log in "$alice_log" "$boris_log"; do wait_log "$log" "clock start 10:00 each"; done
play "$white" white 1 e2 e4 "$black"
play "$black" black 1 e7 e5 "$white"
play "$white" white 2 g1 f3 "$black"
play "$black" black 2 b8 c6 "$white"
shot 03-before-the-cut

# 1. The cable is pulled: the router forwards nothing, either way. Nothing
# closes; each side gives up on its link once it has heard nothing for its
# whole silence span (seconds while a game runs).
cable_out
for log in "$alice_log" "$boris_log"; do wait_log "$log" "resume lost" 40; done
wait_log "$alice_log" "resume attempt listen $port"
wait_count "$boris_log" "resume attempt dial $outside $outside_port" 2
shot 04-reconnecting
no_fallback "a side gave up while the cable was out" alice boris
# The host's new listener asked the router for the port again.
wait_count "$alice_log" "$mapped" 2

# The cable goes back in: the joiner's next redial reaches the host.
cable_in
for log in "$alice_log" "$boris_log"; do wait_log "$log" "resume resumed"; done
shot 05-resumed
no_fallback "not resumed cleanly" alice boris
play "$white" white 3 f1 c4 "$black"
play "$black" black 3 g8 f6 "$white"

# 2. The WAN link loses packets both ways, one in seven, while the two play.
# A link given up on the way is first heard silent and then redialled: the
# waits for a move get room for that.
timeout_s=$((timeout_s * 3))
R nft -f - <<EOF
table inet lossy {
  chain forward {
    type filter hook forward priority -10;
    iifname "$lab-rw" numgen random mod 100 < 15 counter drop
    oifname "$lab-rw" numgen random mod 100 < 15 counter drop
  }
}
EOF
play "$white" white 4 d2 d3 "$black"
play "$black" black 4 f8 c5 "$white"
play "$white" white 5 c2 c3 "$black"
play "$black" black 5 d7 d6 "$white"
play "$white" white 6 b1 d2 "$black"
play "$black" black 6 a7 a6 "$white"
dropped=$(R nft list table inet lossy | grep -oE 'packets [0-9]+' | awk '{n += $2} END {print n + 0}')
R nft delete table inet lossy
[ "$dropped" -gt 0 ] || fail "the lossy link lost no packet"
timeout_s=$((timeout_s / 3))
shot 06-after-the-loss

# Whatever links were given up on the way, each was resumed, on both sides.
no_fallback "a side fell back" alice boris
for log in "$alice_log" "$boris_log"; do
  lost=$(grep -cE "resume lost" "$log" || true)
  wait_count "$log" "resume resumed" "$lost"
done
# One more move each on the mended link.
play "$white" white 7 h2 h3 "$black"
play "$black" black 7 h7 h6 "$white"

# 3. The cable is pulled again, and the host's port is held by another
# program when the host would listen on it again.
declare -A lost_before resumed_before
for who in alice boris; do
  log_var="${who}_log"
  lost_before[$who]=$(grep -c "resume lost" "${!log_var}")
  resumed_before[$who]=$(grep -c "resume resumed" "${!log_var}")
done
listens_before=$(grep -c "resume attempt listen $port" "$alice_log")
cable_out
ip netns exec "$lab-lan" socat TCP-LISTEN:"$port",reuseaddr,fork /dev/null &
holder=$!
pids+=("$holder")
wait_for "another program holding port $port" port_held
kill -0 "$holder" 2>/dev/null || fail "the host still listened on port $port during the game"
wait_count "$alice_log" "resume lost" $((lost_before[alice] + 1))
wait_count "$boris_log" "resume lost" $((lost_before[boris] + 1))
# The host's attempt failed and it tried again (each second) while the port
# was held; then the port is free again.
wait_count "$alice_log" "resume attempt listen $port" $((listens_before + 2))
kill "$holder"
wait "$holder" 2>/dev/null || true
wait_for "the host listening on port $port again" port_held
wait_for "the router forwarding port $port to the host again" forwarded
cable_in
wait_count "$alice_log" "resume resumed" $((resumed_before[alice] + 1))
wait_count "$boris_log" "resume resumed" $((resumed_before[boris] + 1))
no_fallback "not resumed cleanly" alice boris
shot 07-resumed-again
play "$white" white 8 g2 g3 "$black"
play "$black" black 8 g7 g6 "$white"

# Every move reached the other side exactly once.
arrived_once "$black" e2-e4 g1-f3 f1-c4 d2-d3 c2-c3 b1-d2 h2-h3 g2-g3
arrived_once "$white" e7-e5 b8-c6 g8-f6 f8-c5 d7-d6 a7-a6 h7-h6 g7-g6
for who in alice boris; do
  pid_var="${who}_pid"
  kill -0 "${!pid_var}" 2>/dev/null || fail "$who's program ended"
done
echo "router-reconnect: $white (white) and $black played on across the router after the cable was out twice" \
  "(once with the host's port held) and through a lossy link ($dropped packets lost, $(grep -c 'resume resumed' "$alice_log") resumes)"
