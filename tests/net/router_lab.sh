#!/bin/bash
# A home router in network namespaces, for the port-mapping tests (run as root):
#   <name>-lan 192.168.77.2 --- <name>-rtr 192.168.77.1 | 198.0.0.1 --- <name>-wan 198.0.0.2
# The router masquerades the LAN and runs miniupnpd (NAT-PMP and UPnP IGD on nftables).
#   router_lab.sh up NAME DIR [natpmp]   natpmp: yes (default) or no
#   router_lab.sh alone NAME             only a LAN host without any gateway
#   router_lab.sh rules NAME             the forwarding rules miniupnpd has made
#   router_lab.sh down NAME DIR          removes the namespaces and stops the daemon
# Things miniupnpd insists on: its external address must not be a private or documentation
# address (so 198.0.0.1 between our own veths), and it needs the tables and chains it fills to
# exist before it starts. It is started straight under `ip netns exec` so that no forking
# wrapper keeps the namespace alive.
set -euo pipefail
cmd=${1:-}; N=${2:-}
[ -n "$cmd" ] && [ -n "$N" ] || { echo "usage: $0 up|alone|rules|down NAME [DIR] [natpmp]" >&2; exit 2; }
EXT=198.0.0.1

case $cmd in
alone)
  ip netns add "$N-lan"
  ip -n "$N-lan" link set lo up ;;
up)
  W=$3; natpmp=${4:-yes}
  mkdir -p "$W"
  for side in lan rtr wan; do ip netns add "$N-$side"; ip -n "$N-$side" link set lo up; done
  ip link add "$N-l" netns "$N-lan" type veth peer name "$N-rl" netns "$N-rtr"
  ip link add "$N-w" netns "$N-wan" type veth peer name "$N-rw" netns "$N-rtr"
  ip -n "$N-lan" addr add 192.168.77.2/24 dev "$N-l"
  ip -n "$N-rtr" addr add 192.168.77.1/24 dev "$N-rl"
  ip -n "$N-rtr" addr add $EXT/24 dev "$N-rw"
  ip -n "$N-wan" addr add 198.0.0.2/24 dev "$N-w"
  for pair in lan:l rtr:rl rtr:rw wan:w; do ip -n "$N-${pair%%:*}" link set "$N-${pair#*:}" up; done
  ip -n "$N-lan" route add default via 192.168.77.1
  ip netns exec "$N-rtr" sysctl -qw net.ipv4.ip_forward=1
  ip netns exec "$N-rtr" nft -f - <<EOF
table inet filter {
  chain forward { type filter hook forward priority 0; policy drop;
    ct state established,related accept; iifname "$N-rl" accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100;
    jump postrouting_miniupnpd; oifname "$N-rw" masquerade; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
EOF
  cat >"$W/miniupnpd.conf" <<EOF
ext_ifname=$N-rw
listening_ip=$N-rl
http_port=5000
enable_natpmp=$natpmp
enable_upnp=yes
secure_mode=yes
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
  ip netns exec "$N-rtr" /usr/sbin/miniupnpd -d -f "$W/miniupnpd.conf" -P "$W/miniupnpd.pid" \
    >"$W/miniupnpd.log" 2>&1 &
  echo $! >"$W/daemon.pid"
  # Ready once it listens on the last of its sockets.
  ready='HTTP listening'
  [ "$natpmp" = yes ] && ready='Listening for NAT-PMP'
  for _ in $(seq 1 50); do grep -q "$ready" "$W/miniupnpd.log" && break; sleep 0.1; done
  grep -q "$ready" "$W/miniupnpd.log" || { tail -n 5 "$W/miniupnpd.log" >&2; exit 1; } ;;
rules)
  ip netns exec "$N-rtr" nft list chain inet filter prerouting_miniupnpd ;;
down)
  set +e
  W=${3:-}
  if [ -n "$W" ] && [ -f "$W/daemon.pid" ]; then
    p=$(cat "$W/daemon.pid")
    kill "$p" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null
  fi
  for side in lan rtr wan; do ip netns del "$N-$side" 2>/dev/null; done
  true ;;
*) echo "unknown command $cmd" >&2; exit 2 ;;
esac
