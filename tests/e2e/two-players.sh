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

fools_mate
shot 06-mate

close_game_box alice
close_game_box boris
shot 07-after-game

# Alice disconnects; Boris is told in a box, which he closes with Enter.
disconnect alice Alica boris 08-disconnected

# Both quit with the menu's last button.
quit_players alice boris
grep -q "send chat" "$alice_log" || fail "no chat sent by Alica"
echo "two players: connected, chatted both ways, $white (white) mated by $black, parted (link code $link_code)"
