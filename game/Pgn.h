// The PGN export of a game's moves.
//
// Eight tag pairs (Event, Site, Date, Round, White, Black, Result,
// TimeControl), an empty line and the move text, with CR LF line breaks. The
// moves are written in standard algebraic notation, worked out from the
// positions of a replay of the long move list, whatever notation the window
// shows: a reader gets the disambiguation it expects (file, else rank, else
// both) and "+" and "#" where they belong. A move passed on a time-out is the
// null move "--" with a comment, after which Black's next move is numbered
// again ("1. -- {move passed on time} 1... f6"). The move text ends in the result token ("*"
// while the game runs or when it stopped without a result).
#pragma once

#include "rules/Board.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TPgnGame {
  std::string date;         // "yyyy.mm.dd"; "????.??.??" when empty
  int32_t round = 0;        // games started on this connection
  std::string white;        // the nick of the player with white
  std::string black;        // the nick of the player with black
  std::string timeControl;  // "-", "1/" and seconds per move, or total seconds
  bool running = false;     // the game is still being played
  // The entries of the long move list in order, White's first: moves,
  // castlings, "-" for passes, and after the last move the result entry
  // ("1-0", "0-1", "1/2-1/2") of a finished game.
  std::vector<std::string> longMoves;
};

struct TPgnExport {
  bool ok = false;
  std::string text;         // the file content when ok
  int32_t badHalfMove = 0;  // when not ok: the entry (from 1) that does not replay
};

// The game on `board` (the current one, or the last one after it ended): its
// long move list and the nicks by the local player's colour; `running` says
// whether it still runs (the match knows).
TPgnGame PgnGameOf(const TBoard& board, std::string_view ownNick, std::string_view opponentNick,
                   std::string_view date, int32_t round, std::string_view timeControl, bool running);

// The PGN text of a game. Fails when an entry of the move list is not a
// half-move that replays legally from the previous position.
TPgnExport WritePgn(const TPgnGame& game);

// A tag value as PGN writes it between its quotes: '\' and '"' escaped with
// '\', line breaks and other control characters as spaces.
std::string PgnTagValue(std::string_view value);
