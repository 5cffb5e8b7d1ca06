# shellcheck shell=bash disable=SC2034,SC2154
# What the end-to-end scripts share: a virtual X display, real program
# instances each in a working folder of its own, driven with xdotool as
# people drive them, and waits on the lines each program writes to its
# diagnostic log (MORVANE_LOG), never fixed sleeps. Sourced by a script that
# has set `program` (the program to run); it sets `top`, `work` and `pids`
# and cleans up on exit.
#
# E2E_TIMEOUT is how long one wait may last (seconds, 20 unless set); with
# E2E_SHOTS=<folder> shot() saves a picture of the screen there; with
# E2E_LOGS=<folder> the players' logs are kept there at the end.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
timeout_s=${E2E_TIMEOUT:-20}
work=$(mktemp -d)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${E2E_LOGS:-}" ]; then
    mkdir -p "$E2E_LOGS"
    for log in "$work"/*/morvane.log; do [ -f "$log" ] && cp "$log" "$E2E_LOGS/$(basename "$(dirname "$log")").log"; done
  fi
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

# Waits until `file` has a line matching `pattern` (grep -E), for up to
# `seconds` (the usual time unless given).
wait_log() {
  local file=$1 pattern=$2 end=$((SECONDS + ${3:-$timeout_s}))
  until grep -qE -- "$pattern" "$file" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "no line /$pattern/ in $file"
    sleep 0.05
  done
}

# Waits until `file` has at least `count` lines matching `pattern`.
wait_count() {
  local file=$1 pattern=$2 count=$3 end=$((SECONDS + timeout_s))
  until [ "$(grep -cE -- "$pattern" "$file" 2>/dev/null)" -ge "$count" ]; do
    [ $SECONDS -lt $end ] || fail "fewer than $count lines /$pattern/ in $file"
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

# A picture of the screen, or of one window: a dialog shows black in a
# picture of the whole screen.
shot() {  # name, [window]
  [ -n "${E2E_SHOTS:-}" ] || return 0
  mkdir -p "$E2E_SHOTS"
  local what=(-root)
  [ -z "${2:-}" ] || what=(-id "$2")
  xwd "${what[@]}" -silent 2>/dev/null | /usr/bin/convert xwd:- "$E2E_SHOTS/$1.png" 2>/dev/null || true
}

# An X server on a display it chooses itself and names on a descriptor: a
# number looked for first could be taken by another server in the meantime.
start_display() {
  local chosen="$work/display"
  : >"$chosen"
  Xvfb -displayfd 3 -screen 0 2000x900x24 -nolisten tcp 3>"$chosen" >/dev/null 2>&1 &
  pids+=($!)
  wait_for "the X server's display number" grep -qE '^[0-9]+$' "$chosen"
  export DISPLAY=":$(head -n 1 "$chosen")"
  wait_for "the X server" xdotool getdisplaygeometry
  # A keyboard with the letters of Slovak texts on keys of their own: xdotool
  # then types "á" as it types "a", rather than mapping a spare key for a
  # moment, which a busy program can read after the mapping has gone back
  # (the letter is then lost).
  wait_for "the Slovak keyboard" setxkbmap sk
  unset QT_QPA_PLATFORM
}

# A port nobody listens on, below the range of ports the system hands out to
# outgoing connections (those could take it just when a server binds it).
free_port() {
  local port=$((20000 + RANDOM % 12000))
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((20000 + RANDOM % 12000)); done
  echo "$port"
}

# The visible main window whose left edge is at `x`.
main_window_at() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Morvane$'); do
    xdotool getwindowgeometry "$id" | grep -q "Position: $1,0 " && { echo "$id"; return 0; }
  done
  return 1
}

# Starts a player in a folder of its own with its window at (x, 0); further
# settings lines (key = value;) may follow. Sets <name>_pid, <name>_log,
# <name>_win and <name>_x. A player asks no router for its port unless a line
# says `port_mapping = 1;`: the players talk over this computer's loopback,
# and only a script inside the router lab has a router of its own to ask.
start_player() {
  local name=$1 x=$2 dir="$work/$1" line
  shift 2
  mkdir -p "$dir"
  cp -r "$top/lng" "$top/gfx" "$top/snd" "$dir/"
  # No window manager places the windows: the settings file does.
  printf 'window_x = %s;\r\nwindow_y = 0;\r\n' "$x" >"$dir/settings.cfg"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$dir/settings.cfg"; done
  grep -q '^port_mapping' "$dir/settings.cfg" || printf 'port_mapping = 0;\r\n' >>"$dir/settings.cfg"
  (cd "$dir" && exec env MORVANE_LOG="$dir/morvane.log" "$program") &
  local pid=$!
  pids+=("$pid")
  printf -v "${name}_pid" '%s' "$pid"
  printf -v "${name}_log" '%s' "$dir/morvane.log"
  printf -v "${name}_x" '%s' "$x"
  wait_log "$dir/morvane.log" "main start ok"
  # The window is taken as it is found: a second look could miss it while
  # the system still places it, and an empty id would click on the screen.
  local id="" end=$((SECONDS + timeout_s))
  until id=$(main_window_at "$x") && [ -n "$id" ]; do
    [ $SECONDS -lt $end ] || fail "timed out waiting for the window of $name"
    sleep 0.05
  done
  printf -v "${name}_win" '%s' "$id"
}

# A script that runs `program` inside the network namespace `ns`, for
# start_player (each exec keeps the pid, so the player's pid is the
# program's own); prints its path.
program_in_netns() {  # namespace
  local wrapper="$work/morvane-$1"
  printf '#!/bin/sh\nexec ip netns exec %s "%s" "$@"\n' "$1" "$program" >"$wrapper"
  chmod +x "$wrapper"
  echo "$wrapper"
}

# Clicks at (x, y) inside a window, as a person does with the mouse.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Types into the window that has the keyboard.
type_text() { xdotool type --delay 20 -- "$1"; }
key() { xdotool key --delay 20 "$@"; }
# Keys pressed in a window once it has the keyboard (a shortcut of a
# player's main window).
key_in() { xdotool windowfocus --sync "$1" key --delay 20 "${@:2}"; }

# The X display's clipboard, which every program on the display shares, holds
# a text that begins with `prefix`.
clipboard_begins() {  # prefix
  local text
  text=$(xclip -o -selection clipboard 2>/dev/null) && [ "${text#"$1"}" != "$text" ]
}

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

# A player creates a server: the menu button, then the dialog (the nick
# edit has the focus), the port, Enter.
create_server() {  # player, nick, port
  local win_var="${1}_win" log_var="${1}_log" x_var="${1}_x" dialog
  click "${!win_var}" 802 38
  wait_for "the create dialog" window_named "${!x_var}" 'Create server'
  dialog=$(window_named "${!x_var}" 'Create server')
  click "$dialog" 100 48
  type_text "$2"
  click "$dialog" 50 94
  key ctrl+a
  type_text "$3"
  shot "create-typed-$1"
  key Return
  wait_log "${!log_var}" "attempt Server port $3"
}

# A player joins a server: nick, Tab, address, Tab, port, Enter.
join_server() {  # player, nick, address, port
  local win_var="${1}_win" x_var="${1}_x" dialog
  click "${!win_var}" 802 94
  wait_for "the join dialog" window_named "${!x_var}" 'Join game'
  dialog=$(window_named "${!x_var}" 'Join game')
  click "$dialog" 100 48
  type_text "$2"
  key Tab
  type_text "$3"
  key Tab ctrl+a
  type_text "$4"
  key Return
}

# A player opens a dialog of the main window by its shortcut and types its
# nick into the dialog's first field. Sets <name>_dialog.
open_with_nick() {  # player, shortcut, dialog's title, nick
  local win_var="${1}_win" x_var="${1}_x" dialog
  key_in "${!win_var}" "$2"
  wait_for "the dialog $3" window_named "${!x_var}" "$3"
  dialog=$(window_named "${!x_var}" "$3")
  printf -v "${1}_dialog" '%s' "$dialog"
  click "$dialog" 100 48  # the nick
  type_text "$4"
}

# The host opens Create server by its shortcut, types its nick and invites
# with a code; once the code shows it clicks Copy, and the invitation is on
# the clipboard. Sets <name>_dialog.
invite_by_code() {  # player, nick
  local log_var="${1}_log" dialog_var="${1}_dialog" dialog
  open_with_nick "$1" ctrl+n 'Create server' "$2"
  dialog=${!dialog_var}
  click "$dialog" 250 172  # Invite with a code…
  wait_log "${!log_var}" "ice code ready"
  click "$dialog" 240 298  # Copy
  wait_for "the invitation on the clipboard" clipboard_begins MRV-INV1-
  shot "invitation-$1" "$dialog"
}

# The joiner opens Join by its shortcut, types its nick, pastes the
# invitation where the address goes and joins; once its answer shows it
# clicks Copy, and the answer is on the clipboard. Sets <name>_dialog.
answer_by_code() {  # player, nick
  local log_var="${1}_log" dialog_var="${1}_dialog" dialog
  open_with_nick "$1" ctrl+j 'Join game' "$2"
  dialog=${!dialog_var}
  click "$dialog" 100 92  # the address
  key ctrl+a ctrl+v
  click "$dialog" 116 164  # Join
  code_taken "${!log_var}"
  wait_log "${!log_var}" "ice code ready"
  click "$dialog" 64 306  # Copy
  wait_for "the answer on the clipboard" clipboard_begins MRV-ANS1-
  shot "answer-$1" "$dialog"
}

# The host pastes the answer into its invitation's dialog and clicks
# Connect.
connect_by_code() {  # player
  local dialog_var="${1}_dialog" log_var="${1}_log"
  click "${!dialog_var}" 150 342  # the answer code
  key ctrl+a ctrl+v
  click "${!dialog_var}" 66 370  # Connect
  code_taken "${!log_var}"
}

# The program whose log is `log` took the code pasted into it: it did not
# refuse it.
code_taken() {  # log
  wait_log "$1" "ice code (taken|refused)"
  ! grep -qE "ice code refused" "$1" || fail "$(grep -E "ice code refused" "$1") in $1"
}

# Both players' logs show the link up and secured, with the same code, and
# each the other's nick; sets `link_code`.
wait_linked() {  # player, nick, other player, other nick
  local log_a="${1}_log" log_b="${3}_log" log code_a code_b
  for log in "${!log_a}" "${!log_b}"; do
    wait_log "$log" "state not-connected -> idle"
    # Two copies of Morvane secure their link.
    wait_log "$log" "chat .*Link code [0-9]{4} [0-9]{4} [0-9]{4} [0-9]{4}: secure, not verified yet\."
  done
  wait_log "${!log_a}" "chat .*: Your opponent is $4\."
  wait_log "${!log_b}" "chat .*: Your opponent is $2\."
  code_a=$(grep -oE 'Link code [0-9 ]{19}' "${!log_a}" | tail -1)
  code_b=$(grep -oE 'Link code [0-9 ]{19}' "${!log_b}" | tail -1)
  [ "$code_a" = "$code_b" ] || fail "link codes differ: $code_a / $code_b"
  link_code=${code_a#Link code }
}

# Both click the start button (the server first); the log tells who plays
# white: sets `white` and `black`.
start_game() {  # server player, client player
  local server_win="${1}_win" server_log="${1}_log" client_win="${2}_win" log
  click "${!server_win}" 802 38
  wait_log "${!server_log}" "match idle -> waiting"
  click "${!client_win}" 802 38
  for log in "$work/$1/morvane.log" "$work/$2/morvane.log"; do
    wait_log "$log" "match .* -> running (white|black)"
  done
  if grep -qE "match .* -> running white" "${!server_log}"; then
    white=$1 black=$2
  else
    white=$2 black=$1
  fi
}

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

# The shortest game to mate, 1.f3 e5 2.g4 Qh4#, by clicks on the boards of
# `white` and `black` (as start_game set them); each side's log shows the
# end of the game from its side.
fools_mate() {
  local white_log="${white}_log" black_log="${black}_log"
  play "$white" white 1 f2 f3 "$black"
  play "$black" black 1 e7 e5 "$white"
  play "$white" white 2 g2 g4 "$black"
  play "$black" black 2 d8 h4 "$white"
  wait_log "${!white_log}" "chat .*: Checkmate\. You have lost the game\."
  wait_log "${!black_log}" "chat .*: Checkmate! You have won the game\."
  wait_log "${!white_log}" "send game end-checkmate 0001"
  grep -q "game move .*tah1Qh4" "${!white_log}" || fail "the mating move did not reach white"
}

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

# One player disconnects with the menu's button; the other is told in a box,
# which it closes with Enter. The picture `shot_name` is of the box.
disconnect() {  # player, its nick, other player, shot_name
  local win_var="${1}_win" log_var="${1}_log" other_log="${3}_log" other_x="${3}_x" box
  click "${!win_var}" 802 451
  wait_log "${!log_var}" "state -> not-connected"
  wait_log "${!other_log}" "box Warning: Your opponent $2 has disconnected\."
  wait_for "the box" window_named "${!other_x}" '^Warning$'
  box=$(window_named "${!other_x}" '^Warning$')
  shot "$4" "$box"
  xdotool windowfocus --sync "$box" key Return
  wait_log "${!other_log}" "state -> not-connected"
}

# The players quit with the menu's last button; each program ends with 0.
quit_players() {  # players...
  local who win_var pid_var log_var
  for who in "$@"; do
    win_var="${who}_win"
    pid_var="${who}_pid"
    log_var="${who}_log"
    click "${!win_var}" 802 507
    wait_log "${!log_var}" "main exit 0"
    wait "${!pid_var}" || fail "$who ended with status $?"
  done
}

# Each move reached `player` exactly once: its log has the move's line once
# that is not its own sending of a move ("send game move").
# Fails, saying `what`, when a player's program took the interrupted-game
# save or a Cancel instead of going on with the game.
no_fallback() {  # what, players...
  local who log_var
  for who in "${@:2}"; do
    log_var="${who}_log"
    ! grep -qE "resume (fallback|cancelled)" "${!log_var}" || fail "$1: ${!log_var}"
  done
}

arrived_once() {  # player, moves (from-to)...
  local log_var="${1}_log" move count
  for move in "${@:2}"; do
    count=$(grep -E "game move .*tah0[NBRQK]?$move" "${!log_var}" | grep -vc "send game move" || true)
    [ "$count" = 1 ] || fail "$move did not reach $1 exactly once (seen $count times)"
  done
}
