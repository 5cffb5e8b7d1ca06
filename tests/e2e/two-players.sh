#!/usr/bin/env bash
# End to end: two real program instances under a virtual X display, each in a
# working folder of its own, driven with xdotool as two people would drive
# them: one creates a server, the other joins it, both chat, both play a short
# game to mate, one disconnects, both quit. The script follows each program's diagnostic log (MORVANE_LOG)
# and waits on the lines it expects, never on fixed sleeps.
#
#   tests/e2e/two-players.sh [path/to/morvane]
#
# Needs Xvfb and xdotool. With E2E_SHOTS=<folder> it saves a picture of the
# screen at each step there.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$top/build/test/app/morvane}")
timeout_s=${E2E_TIMEOUT:-20}
work=$(mktemp -d)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*/morvane.log; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2
  done
  exit 1
}

# Waits until `file` has a line matching `pattern` (grep -E).
wait_log() {
  local file=$1 pattern=$2 end=$((SECONDS + timeout_s))
  until grep -qE -- "$pattern" "$file" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "no line /$pattern/ in $file"
    sleep 0.05
  done
}

# Waits until `command` succeeds.
wait_for() {
  local what=$1 end=$((SECONDS + timeout_s))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || fail "timed out waiting for $what"
    sleep 0.05
  done
}

shot() {
  [ -n "${E2E_SHOTS:-}" ] || return 0
  mkdir -p "$E2E_SHOTS"
  xwd -root -silent 2>/dev/null | /usr/bin/convert xwd:- "$E2E_SHOTS/$1.png" 2>/dev/null || true
}

# A free display number and its X server.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 2000x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
wait_for "the X server" xdotool getdisplaygeometry
unset QT_QPA_PLATFORM

# The visible main window whose left edge is at `x`.
main_window_at() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Morvane$'); do
    xdotool getwindowgeometry "$id" | grep -q "Position: $1,0 " && { echo "$id"; return 0; }
  done
  return 1
}

# Starts a player in a folder of its own with its window at (x, 0); sets
# <name>_pid, <name>_log, <name>_win.
start_player() {
  local name=$1 x=$2 dir="$work/$1"
  mkdir -p "$dir"
  cp -r "$top/lng" "$top/gfx" "$top/snd" "$dir/"
  # No window manager places the windows: the settings file does.
  printf 'window_x = %s;\r\nwindow_y = 0;\r\n' "$x" >"$dir/settings.cfg"
  (cd "$dir" && exec env MORVANE_LOG="$dir/morvane.log" "$program") &
  local pid=$!
  pids+=("$pid")
  printf -v "${name}_pid" '%s' "$pid"
  printf -v "${name}_log" '%s' "$dir/morvane.log"
  wait_log "$dir/morvane.log" "main start ok"
  wait_for "the window of $name" main_window_at "$x"
  printf -v "${name}_win" '%s' "$(main_window_at "$x")"
}

# Clicks at (x, y) inside a window, as a person does with the mouse.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Types into the window that has the keyboard.
type_text() { xdotool type --delay 20 -- "$1"; }
key() { xdotool key --delay 20 "$@"; }

# The visible window titled `title` that lies within the main window at x.
window_named() {  # x of the main window, title
  local id
  for id in $(xdotool search --onlyvisible --name "$2"); do
    local at
    at=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Position: \([0-9]*\),.*/\1/p')
    [ "$at" -ge "$1" ] && [ "$at" -lt $(($1 + 896)) ] && { echo "$id"; return 0; }
  done
  return 1
}

start_player alice 0
start_player boris 1000
shot 01-started

# A port nobody listens on, below the range of ports the system hands out to
# outgoing connections (those could take it just when the server binds it).
port=$((20000 + RANDOM % 12000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((20000 + RANDOM % 12000)); done

# Alice creates a server: the menu button, then the dialog (the nick edit has
# the focus), the port, Enter.
click "$alice_win" 802 38
wait_for "the create dialog" window_named 0 'Create server'
dialog=$(window_named 0 'Create server')
click "$dialog" 100 48
type_text "Alica"
click "$dialog" 50 94
key ctrl+a
type_text "$port"
shot 02-create-typed
key Return
wait_log "$alice_log" "attempt Server port $port"
shot 02-server-waiting

# Boris joins: nick, Tab, address, Tab, port, Enter.
click "$boris_win" 802 94
wait_for "the join dialog" window_named 1000 'Join a server'
dialog=$(window_named 1000 'Join a server')
click "$dialog" 100 48
type_text "Boris"
key Tab
type_text "127.0.0.1"
key Tab ctrl+a
type_text "$port"
key Return
for log in "$alice_log" "$boris_log"; do
  wait_log "$log" "state not-connected -> idle"
  # Two copies of Morvane secure their link.
  wait_log "$log" "chat .*Link code [0-9]{4} [0-9]{4} [0-9]{4} [0-9]{4}: secure\."
done
wait_log "$alice_log" "chat .*: Your opponent is Boris\."
wait_log "$boris_log" "chat .*: Your opponent is Alica\."
code_a=$(grep -oE 'Link code [0-9 ]{19}' "$alice_log")
code_b=$(grep -oE 'Link code [0-9 ]{19}' "$boris_log")
[ "$code_a" = "$code_b" ] || fail "link codes differ: $code_a / $code_b"
# The chat area has slid open on both sides.
for win in "$alice_win" "$boris_win"; do
  wait_for "the chat area" sh -c "xdotool getwindowgeometry $win | grep -q 'x692'"
done
shot 03-connected

# Chat both ways: a click into the message line, the text, Enter.
click "$alice_win" 500 660
type_text "Ahoj Boris, hráme?"
key Return
wait_log "$boris_log" "recv chat"
wait_log "$boris_log" "chat \[[0-9:]{8}\] <Alica>: Ahoj Boris, hráme\?"
wait_log "$alice_log" "chat \[[0-9:]{8}\] <Alica>: Ahoj Boris, hráme\?"
click "$boris_win" 500 660
type_text "Jasne, o chvilu"
key Return
wait_log "$alice_log" "chat \[[0-9:]{8}\] <Boris>: Jasne, o chvilu"
grep -q "recv typing" "$alice_log" "$boris_log" 2>/dev/null || true
shot 04-chatted

# A short game to mate, 1.f3 e5 2.g4 Qh4#: both click the start button (the
# server first); the log tells who plays white.
click "$alice_win" 802 38
wait_log "$alice_log" "match idle -> waiting"
click "$boris_win" 802 38
for log in "$alice_log" "$boris_log"; do wait_log "$log" "match .* -> running (white|black)"; done
if grep -qE "match .* -> running white" "$alice_log"; then
  white=alice black=boris
else
  white=boris black=alice
fi
shot 05-game-started

# The middle of a square on the board of a player: the board's left and top
# edges (boardLeft, boardTop), the frame of 45 pixels and squares of 50; the
# white player sees rank 1 at the bottom, the black player at the top.
square_x() {  # colour, file letter
  local file=$(($(printf '%d' "'$2") - 96))
  if [ "$1" = white ]; then echo $((20 + 45 + (file - 1) * 50 + 25)); else echo $((20 + 45 + (8 - file) * 50 + 25)); fi
}
square_y() {  # colour, rank digit
  if [ "$1" = white ]; then echo $((10 + 45 + (8 - $2) * 50 + 25)); else echo $((10 + 45 + ($2 - 1) * 50 + 25)); fi
}

# Waits until `file` has at least `count` lines matching `pattern`.
wait_count() {
  local file=$1 pattern=$2 count=$3 end=$((SECONDS + timeout_s))
  until [ "$(grep -cE -- "$pattern" "$file" 2>/dev/null)" -ge "$count" ]; do
    [ $SECONDS -lt $end ] || fail "fewer than $count lines /$pattern/ in $file"
    sleep 0.05
  done
}

# One move by two clicks of the player to move, once the board offers the
# player its `turn`-th move; the opponent's log shows the move arrive.
play() {  # player, colour, turn, from, to, opponent
  local win_var="${1}_win" log_var="${1}_log" other_log="${6}_log"
  wait_count "${!log_var}" "match own move" "$3"
  click "${!win_var}" "$(square_x "$2" "${4:0:1}")" "$(square_y "$2" "${4:1:1}")"
  click "${!win_var}" "$(square_x "$2" "${5:0:1}")" "$(square_y "$2" "${5:1:1}")"
  wait_log "${!log_var}" "send game move .*tah0[NBRQK]?${4}-${5}"
  wait_log "${!other_log}" "game move .*tah0[NBRQK]?${4}-${5}"
}
play "$white" white 1 f2 f3 "$black"
play "$black" black 1 e7 e5 "$white"
play "$white" white 2 g2 g4 "$black"
play "$black" black 2 d8 h4 "$white"
white_log_var="${white}_log"
black_log_var="${black}_log"
wait_log "${!white_log_var}" "chat .*: Checkmate\. You have lost the game\."
wait_log "${!black_log_var}" "chat .*: Checkmate! You have won the game\."
wait_log "${!white_log_var}" "send game end-checkmate 0001"
shot 06-mate

# Each side shows its result in a box titled like the main window; Enter
# closes it.
close_game_box() {  # player
  local win_var="${1}_win" log_var="${1}_log" id main x
  main=${!win_var}
  wait_log "${!log_var}" "box Morvane: Checkmate"
  x=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Position: \([0-9]*\),.*/\1/p')
  find_box() {
    local i
    for i in $(xdotool search --onlyvisible --name '^Morvane$'); do
      [ "$i" != "$main" ] || continue
      local at
      at=$(xdotool getwindowgeometry "$i" | sed -n 's/.*Position: \([0-9]*\),.*/\1/p')
      [ "$at" -ge "$x" ] && [ "$at" -lt $((x + 896)) ] && { echo "$i"; return 0; }
    done
    return 1
  }
  wait_for "the result box of $1" find_box
  id=$(find_box)
  xdotool windowfocus --sync "$id" key Return
  wait_for "the result box of $1 to close" sh -c "! xdotool search --onlyvisible --name '^Morvane\$' | grep -qx '$id'"
}
close_game_box alice
close_game_box boris
shot 07-after-game

# Alice disconnects; Boris is told in a box, which he closes with Enter.
click "$alice_win" 802 451
wait_log "$alice_log" "state -> not-connected"
wait_log "$boris_log" "box Warning: Your opponent Alica has disconnected\."
shot 08-disconnected
box=""
wait_for "the box" window_named 1000 '^Warning$'
box=$(window_named 1000 '^Warning$')
xdotool windowfocus --sync "$box" key Return
wait_log "$boris_log" "state -> not-connected"

# Both quit with the menu's last button.
for who in alice boris; do
  win_var="${who}_win"
  pid_var="${who}_pid"
  log_var="${who}_log"
  click "${!win_var}" 802 507
  wait_log "${!log_var}" "main exit 0"
  wait "${!pid_var}" || fail "$who ended with status $?"
done
grep -q "send chat" "$alice_log" || fail "no chat sent by Alica"
grep -q "game move .*tah1Qh4" "${!white_log_var}" || fail "the mating move did not reach white"
echo "two players: connected, chatted both ways, $white (white) mated by $black, parted (link code ${code_a#Link code })"
