#!/usr/bin/env bash
# shellcheck disable=SC2154  # <name>_log, <name>_win: set by start_player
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

program=$(realpath "${1:-$(dirname "$0")/../../build/test/app/morvane}")
# shellcheck source=tests/e2e/players.sh
. "$(dirname "$0")/players.sh"

start_display
start_player alice 0
start_player boris 1000
shot 01-started

port=$(free_port)
create_server alice Alica "$port"
shot 02-server-waiting
join_server boris Boris 127.0.0.1 "$port"
wait_linked alice Alica boris Boris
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
start_game alice boris
shot 05-game-started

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
echo "two players: connected, chatted both ways, $white (white) mated by $black, parted (link code $link_code)"
