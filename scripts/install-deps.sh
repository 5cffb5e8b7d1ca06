#!/usr/bin/env bash
# Installs what building, running and testing Morvane needs, from Debian 12's
# packages. Installs nothing that is already there.
set -euo pipefail

packages=(
  g++ cmake make ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev libgl-dev qt6-translations-l10n
  libbotan-2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev clang-format
  fonts-wine fonts-dejavu-core
  xvfb xauth xdotool x11-xkb-utils xclip
  dbus at-spi2-core python3-pyatspi
  pgn-extract
  dpkg-dev file desktop-file-utils appstream lintian
  libminiupnpc-dev libnatpmp-dev libnice-dev
  miniupnpd miniupnpd-nftables nftables socat miniupnpc natpmpc iproute2
  coturn
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# miniupnpd asks about its interface through debconf and would start its service, and so would
# coturn; the port mapping and ICE tests run their own daemons inside network namespaces, so keep
# the services down while installing (a policy-rc.d that refuses every start, removed again
# afterwards).
policy=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  own_policy=1
fi
trap '[ -n "$own_policy" ] && $sudo rm -f "$policy"' EXIT
echo "miniupnpd miniupnpd/start_daemon boolean false" | $sudo debconf-set-selections 2>/dev/null || true
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
# coturn's package enables its service for the next boot (a STUN/TURN server on every address of
# the machine): the ICE lab starts its own, so switch it off again.
if [[ " ${missing[*]} " == *" coturn "* ]] && command -v systemctl >/dev/null; then
  $sudo systemctl disable --now coturn >/dev/null 2>&1 || $sudo systemctl disable coturn >/dev/null 2>&1 || true
fi
