/*
 * Turns a press on the board into a selection change or an own move. A pixel press is first mapped
 * to a square and then takes the same path as a keyboard press. The selection is kept in the board
 * between calls, so a move needs two presses: one selects the piece, a later one hits one of its
 * targets.
 */
#include "view/BoardClicks.h"

#include "view/BoardView.h"

bool BoardTakesPress(const TBoardView& view, const TBoard& board, bool turnNoticeShown) {
  return !view.reviewing && turnNoticeShown && view.GameFacts().running && board.ownTurn;
}

TBoardClick ClickBoard(TBoardView& view, TBoard& board, bool left, bool right, bool turnNoticeShown,
                       int32_t x, int32_t y) {
  // Tested before the conversion, because pixels outside the squares can give columns or rows
  // outside 1..8.
  if (!view.geometry.IsOnBoard(x, y)) return {};
  const TSquare square{view.geometry.ColumnAt(x, board.ownColour), view.geometry.RowAt(y, board.ownColour)};
  return ClickSquare(view, board, left, right, turnNoticeShown, square);
}

TBoardClick ClickSquare(TBoardView& view, TBoard& board, bool left, bool right, bool turnNoticeShown,
                        TSquare square) {
  TBoardClick click;
  if (!left && !right) return click;
  if (square.column < 1 || square.column > 8 || square.row < 1 || square.row > 8) return click;
  if (!BoardTakesPress(view, board, turnNoticeShown)) return click;
  if (!left) {
    board.ClearSelection();
    view.DrawBoard(board);
    click.kind = TClickKind::Selection;
    return click;
  }

  const uint8_t column = square.column;
  const uint8_t row = square.row;
  if (board.selectedSquare != 0 && board.IsMoveTarget(column, row)) {
    // Read before the move is made: afterwards the selection need not name the origin any more.
    const TSquare from{board.SelectedColumn(), board.SelectedRow()};
    const TMoveResult result = board.MakeOwnMove(column, row);
    if (result != TMoveResult::Refused) {
      click.kind = TClickKind::Move;
      click.from = from;
      click.to = {column, row};
      click.result = result;
      return click;
    }
    // The board refused a move its own move sets offered: the position is
    // unchanged, so the click only drops the selection.
    board.ClearSelection();
    view.DrawBoard(board);
    click.kind = TClickKind::Selection;
    return click;
  }

  if (column == board.SelectedColumn() && row == board.SelectedRow())
    board.ClearSelection();
  else
    board.SelectSquare(column, row);
  view.DrawBoard(board);
  click.kind = TClickKind::Selection;
  return click;
}

uint8_t CastlingCode(TMoveResult result) {
  // The cast relies on CastleShort having the value 1 and CastleLong the value 2.
  return result == TMoveResult::CastleShort || result == TMoveResult::CastleLong
             ? static_cast<uint8_t>(result)
             : 0;
}
