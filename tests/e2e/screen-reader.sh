#!/usr/bin/env bash
# End to end, as a screen reader meets the game: two real program instances
# under a virtual X display with an accessibility bus (AT-SPI), connected and
# playing. A script of ours reads them through that bus as a screen reader
# does: the board is a table of 8 x 8 cells named in the order the player sees
# them, the cell of e4 reads "e4, white pawn" once White has played 1.e4, and
# Black's program announces the move through an alert that shows with
# "White: e4"; Black then answers by keys alone from the cursor's cell, which
# the reader reads as selected, and White's alert says "Black: e5". The
# script follows each program's diagnostic log and waits on its lines (and
# on what the reader reads), never on fixed sleeps.
#
#   tests/e2e/screen-reader.sh [path/to/morvane]
#
# Needs Xvfb, xdotool, dbus, at-spi2-core and python3-pyatspi.
set -euo pipefail

program=$(realpath "${1:-$(dirname "$0")/../../build/test/app/morvane}")
# shellcheck source=tests/e2e/players.sh
. "$(dirname "$0")/players.sh"
reader=(/usr/bin/python3 "$top/tests/e2e/screen_reader.py")

start_display
# A session bus of our own: the programs and the reader find the
# accessibility bus through it (the bus launcher starts on their first ask).
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for "the session bus" grep -q . "$work/bus"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
# Qt speaks to the accessibility bus with no screen reader running.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_player alice 0
start_player boris 1000
port=$(free_port)
create_server alice Alica "$port"
join_server boris Boris 127.0.0.1 "$port"
wait_linked alice Alica boris Boris
start_game alice boris
white_pid_var="${white}_pid"
black_pid_var="${black}_pid"

black_win_var="${black}_win"
black_log_var="${black}_log"
white_log_var="${white}_log"
# What a screen reader speaks: the program's alert, shown with the text.
alert_says() {  # pid, text
  "${reader[@]}" alert "$1" | grep -qF -- "alert $2 (showing)"
}

play "$white" white 1 e2 e4 "$black"
wait_log "${!black_log_var}" "announce White: e4"
wait_for "Black's program to say White's move" alert_says "${!black_pid_var}" "White: e4"

# Both boards read as tables, each from its player's side.
"${reader[@]}" board "${!white_pid_var}" e4 >"$work/white-board" || fail "White's board: $(cat "$work/white-board")"
"${reader[@]}" board "${!black_pid_var}" e4 >"$work/black-board" || fail "Black's board: $(cat "$work/black-board")"
for read in "$work/white-board" "$work/black-board"; do
  grep -q "^table Chessboard 8x8 64$" "$read" || fail "not the board's table: $(cat "$read")"
  grep -q "^cell e4, white pawn$" "$read" || fail "e4 reads otherwise: $(cat "$read")"
done
grep -q "^first a8, black rook$" "$work/white-board" || fail "White's board is not seen from White's side"
grep -q "^first h1, white rook$" "$work/black-board" || fail "Black's board is not seen from Black's side"

# Black answers by the keyboard alone, as a player who cannot see the board:
# Ctrl+B gives the board the keyboard, its cursor on e7 is the selected cell
# the reader reads, Enter picks the pawn up, two arrows up (towards rank 1
# on Black's side) and Enter put it on e5, and White's program says so.
wait_count "${!black_log_var}" "match own move" 1
xdotool windowfocus --sync "${!black_win_var}"
key ctrl+b
wait_log "${!black_log_var}" "cursor e7"
"${reader[@]}" selected "${!black_pid_var}" >"$work/black-cursor" || fail "Black's cursor: $(cat "$work/black-cursor")"
grep -q "^selected e7, black pawn$" "$work/black-cursor" || fail "the cursor's cell reads otherwise: $(cat "$work/black-cursor")"
key Return Up Up Return
wait_log "${!black_log_var}" "send game move .*e7-e5"
wait_log "${!white_log_var}" "announce Black: e5"
wait_for "White's program to say Black's move" alert_says "${!white_pid_var}" "Black: e5"

echo "screen reader: both boards read as 8x8 tables from their own sides, e4 read as a white pawn, Black said \"White: e4\", answered e5 by keys from the cursor's cell e7, White said \"Black: e5\""
