// Mouse clicks on the board: which click selects, deselects or moves. A
// changed selection is redrawn through the view; the window turns a move into
// its animation, sounds and the move's way through the match.
#pragma once

#include <cstdint>

#include "rules/Board.h"

class TBoardView;

enum class TClickKind {
  Ignored,    // nothing changed
  Selection,  // the selection changed (or was confirmed) and the board was redrawn
  Move,       // an own move was applied to the board; nothing else has been done yet
};

struct TBoardClick {
  TClickKind kind = TClickKind::Ignored;
  TSquare from;  // a move's squares
  TSquare to;
  TMoveResult result = TMoveResult::Normal;  // MakeOwnMove's result for a move
};

// The conditions under which the board takes a click or a key at all: no past
// position on the view, the turn notice shown, a game running and the local
// player's move. A click must also hit the squares.
bool BoardTakesPress(const TBoardView& view, const TBoard& board, bool turnNoticeShown);

// A mouse press at pixel (x, y) of the board image. `left` and `right` are the
// buttons held down. A left click on a square the selected piece may move to
// applies the move with MakeOwnMove; any other accepted left click selects the
// own piece on the square, drops the selection when the square is the selected
// one or holds no own piece, and redraws. A right click (without the left
// button) drops the selection and redraws.
TBoardClick ClickBoard(TBoardView& view, TBoard& board, bool left, bool right, bool turnNoticeShown,
                       int32_t x, int32_t y);

// The same press on a square (column and row as the board counts them), as
// the keyboard gives it: Enter or Space is a left click on the cursor's
// square, Escape a right click.
TBoardClick ClickSquare(TBoardView& view, TBoard& board, bool left, bool right, bool turnNoticeShown,
                        TSquare square);

// The castling code AnimateMove takes for a move result: 1 short, 2 long,
// 0 for every other move.
uint8_t CastlingCode(TMoveResult result);
