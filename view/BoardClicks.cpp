#include "view/BoardClicks.h"

bool BoardTakesClick(const TBoard& board, bool turnNoticeShown, int32_t x, int32_t y) {
  return !board.reviewing && turnNoticeShown && board.GameRunning() && board.ownTurn && board.IsOnBoard(x, y);
}

TBoardClick ClickBoard(TBoard& board, bool left, bool right, bool turnNoticeShown, int32_t x, int32_t y) {
  TBoardClick click;
  if (!left && !right) return click;
  if (!BoardTakesClick(board, turnNoticeShown, x, y)) return click;
  if (!left) {
    board.ClearSelection();
    board.DrawBoard();
    click.kind = TClickKind::Selection;
    return click;
  }

  const uint8_t column = board.ColumnAt(x);
  const uint8_t row = board.RowAt(y);
  if (board.selectedSquare != 0 && board.IsMoveTarget(column, row)) {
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
    board.DrawBoard();
    click.kind = TClickKind::Selection;
    return click;
  }

  if (column == board.SelectedColumn() && row == board.SelectedRow())
    board.ClearSelection();
  else
    board.SelectSquare(column, row);
  board.DrawBoard();
  click.kind = TClickKind::Selection;
  return click;
}

uint8_t CastlingCode(TMoveResult result) {
  return result == TMoveResult::CastleShort || result == TMoveResult::CastleLong
             ? static_cast<uint8_t>(result)
             : 0;
}
