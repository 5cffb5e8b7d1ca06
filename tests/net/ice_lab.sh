#!/bin/bash
# Two home routers and a piece of "internet" in network namespaces, for the ICE tests (run as root):
#   NAME-a 10.11.0.2 --- NAME-ra 10.11.0.1 | 198.51.100.11 ---+
#                                                             NAME-pub: bridge, coturn on 198.51.100.1
#   NAME-b 10.22.0.2 --- NAME-rb 10.22.0.1 | 198.51.100.22 ---+         (and 198.51.100.2)
# Both routers masquerade their LAN and let nothing unsolicited in.
#   ice_lab.sh up NAME DIR MODE   MODE open: the routers keep one external port per local port
#                                 (endpoint-independent mapping); symmetric: a new external port
#                                 for every destination (masquerade random)
#   ice_lab.sh up NAME DIR MODE UDP_IDLE   and the routers forget an idle UDP mapping after
#                                 UDP_IDLE seconds
#   ice_lab.sh down NAME DIR      stops coturn and removes every namespace (also when half built)
#   ice_lab.sh restart-turn NAME DIR   stops coturn and starts it again (its relays are gone)
#   ice_lab.sh stall NAME on|off  router A stops forwarding anything, and starts again
#   ice_lab.sh dropped NAME       how many packets router A has dropped in its stall
# Fixed facts a test may hard-code:
#   STUN and TURN: 198.51.100.1 port 3478 UDP, long-term credentials user "morvane",
#   password "lab-secret", realm "lab". coturn answers binding requests on 198.51.100.2:3478 too,
#   so that a test can see whether a router maps one local port to one external port for both.
#   Hosts: A 10.11.0.2 behind 198.51.100.11, B 10.22.0.2 behind 198.51.100.22.
# NAME may have at most 11 characters (interface names are NAME plus up to four).
# coturn's config, log and pid go to DIR.
# Things learnt on the way:
# - A router needs `iifname <wan> ct state new drop` in its input hook: otherwise a peer's first
#   packet to the router's external port makes a conntrack entry for the router itself, and the
#   LAN host's own packet to that peer then gets another external port, so hole punching fails.
# - coturn is started straight under `ip netns exec` (it execs): a forking wrapper keeps the
#   namespace alive and it cannot be removed.
# - Nothing here has a way out: no namespace has a link to the root namespace, the routers only
#   know their own /24s, and NAME-pub's default route leads into a sink (a veth whose other end is
#   down, without ARP). coturn needs that route: ICE asks the relay to send checks to the other
#   side's private host addresses too, and when such a send fails with "network unreachable"
#   coturn closes the whole allocation (the client's next request then meets a new session and
#   gets 438 "Wrong nonce", then 400). Into the sink the send succeeds and the packet is dropped,
#   as it would be somewhere on the real internet.
# - coturn's NAT behaviour discovery (RFC 5780) stays off: with two listening addresses it is on by
#   default, and turnutils_stunclient then waits forever for answers from the other address, which
#   the routers rightly drop.
set -euo pipefail
cmd=${1:-}; N=${2:-}
if [ -z "$cmd" ] || [ -z "$N" ]; then
  echo "usage: $0 up NAME DIR open|symmetric [UDP_IDLE] | down NAME DIR" >&2; exit 2
fi
[ ${#N} -le 11 ] || { echo "NAME must have at most 11 characters" >&2; exit 2; }
STUN=198.51.100.1; STUN2=198.51.100.2; PORT=3478
TURN_USER=morvane; TURN_PASSWORD=lab-secret; TURN_REALM=lab

# router SIDE LANNET WANADDR MASQ: a router namespace NAME-rSIDE with its LAN host NAME-SIDE.
router() {
  local s=$1 net=$2 wan=$3 masq=$4 r=$N-r$1 h=$N-$1
  ip link add "$N-${s}l" netns "$h" type veth peer name "$N-r${s}l" netns "$r"
  ip link add "$N-r${s}w" netns "$r" type veth peer name "$N-p$s" netns "$N-pub"
  ip -n "$h" addr add "$net.2/24" dev "$N-${s}l"
  ip -n "$r" addr add "$net.1/24" dev "$N-r${s}l"
  ip -n "$r" addr add "$wan/24" dev "$N-r${s}w"
  ip -n "$h" link set "$N-${s}l" up
  ip -n "$r" link set "$N-r${s}l" up
  ip -n "$r" link set "$N-r${s}w" up
  ip -n "$N-pub" link set "$N-p$s" master "$N-br" up
  ip -n "$h" route add default via "$net.1"
  ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1
  # How long the router keeps an idle UDP mapping (Linux: 30 s, 120 s once both sides spoke);
  # shorter for the tests of players who take a while to pass the codes on.
  if [ -n "$udp_idle" ]; then
    ip netns exec "$r" sysctl -qw net.netfilter.nf_conntrack_udp_timeout="$udp_idle" \
      net.netfilter.nf_conntrack_udp_timeout_stream="$udp_idle"
  fi
  ip netns exec "$r" nft -f - <<EOF
table ip lab {
  chain input { type filter hook input priority 0; policy accept;
    iifname "$N-r${s}w" ct state new drop; }
  chain forward { type filter hook forward priority 0; policy drop;
    ct state established,related accept;
    iifname "$N-r${s}l" oifname "$N-r${s}w" accept; }
  chain postrouting { type nat hook postrouting priority 100;
    oifname "$N-r${s}w" $masq; }
}
EOF
}

# coturn in NAME-pub, with its files in $W; ready once it answers a binding request (each try
# gives up after a second).
start_turn() {
  ip netns exec "$N-pub" /usr/bin/turnserver -c "$W/turnserver.conf" >"$W/turnserver.out" 2>&1 &
  echo $! >"$W/turnserver.bgpid"
  # Ready once it answers a binding request (each try gives up after a second).
  deadline=$((SECONDS + 10))
  until timeout 1 ip netns exec "$N-pub" turnutils_stunclient $STUN >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$(cat "$W/turnserver.bgpid")" 2>/dev/null; then
      echo "coturn does not answer" >&2; tail -n 5 "$W/turnserver.out" >&2; exit 1
    fi
    sleep 0.1
  done
}

stop_turn() {
  if [ -f "$W/turnserver.bgpid" ]; then
    p=$(cat "$W/turnserver.bgpid")
    kill "$p" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
    rm -f "$W/turnserver.bgpid"
  fi
}

case $cmd in
up)
  W=${3:?DIR}; mode=${4:?MODE}; udp_idle=${5:-}
  case $mode in
  open) masq=masquerade ;;
  symmetric) masq="masquerade random" ;;
  *) echo "MODE is open or symmetric" >&2; exit 2 ;;
  esac
  mkdir -p "$W"
  for n in a ra b rb pub; do ip netns add "$N-$n"; ip -n "$N-$n" link set lo up; done
  ip -n "$N-pub" link add "$N-br" type bridge
  ip -n "$N-pub" addr add $STUN/24 dev "$N-br"
  ip -n "$N-pub" addr add $STUN2/24 dev "$N-br"
  ip -n "$N-pub" link set "$N-br" up
  # The rest of the world is a sink: a veth whose other end stays down drops whatever is sent to it.
  ip -n "$N-pub" link add "$N-v0" type veth peer name "$N-v1"
  ip -n "$N-pub" link set "$N-v0" arp off up
  ip -n "$N-pub" route add default dev "$N-v0"
  router a 10.11.0 198.51.100.11 "$masq"
  router b 10.22.0 198.51.100.22 "$masq"
  cat >"$W/turnserver.conf" <<EOF
listening-ip=$STUN
listening-ip=$STUN2
relay-ip=$STUN
listening-port=$PORT
lt-cred-mech
user=$TURN_USER:$TURN_PASSWORD
realm=$TURN_REALM
userdb=$W/turndb
fingerprint
no-rfc5780
no-tls
no-dtls
no-tcp-relay
no-cli
no-multicast-peers
simple-log
no-stdout-log
verbose
log-file=$W/turnserver.log
pidfile=$W/turnserver.pid
EOF
  start_turn
  echo "ice lab $N up ($mode): STUN/TURN $STUN:$PORT user $TURN_USER password $TURN_PASSWORD realm $TURN_REALM" ;;
down)
  set +e
  W=${3:-}
  [ -n "$W" ] && stop_turn
  for n in a ra b rb pub; do ip netns del "$N-$n" 2>/dev/null; done
  true ;;
restart-turn)
  # coturn goes and comes back: every relay it gave out is gone.
  W=${3:?DIR}
  stop_turn
  start_turn ;;
stall)
  # on: router A drops every packet it would forward, as a network that stalls; off: it forwards
  # again. The mappings stay.
  case ${3:-} in
  on) ip netns exec "$N-ra" nft insert rule ip lab forward counter drop ;;
  off) ip netns exec "$N-ra" nft flush chain ip lab forward
       ip netns exec "$N-ra" nft add rule ip lab forward ct state established,related accept
       ip netns exec "$N-ra" nft add rule ip lab forward iifname "$N-ral" oifname "$N-raw" accept ;;
  *) echo "stall on|off" >&2; exit 2 ;;
  esac ;;
dropped)
  # How many packets router A has dropped since its stall began (0 when it does not stall).
  count=$(ip netns exec "$N-ra" nft list chain ip lab forward | sed -n 's/.*counter packets \([0-9]*\).*drop.*/\1/p')
  echo "${count:-0}" ;;
*) echo "unknown command $cmd" >&2; exit 2 ;;
esac
