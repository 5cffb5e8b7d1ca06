#include "view/BoardClicks.h"

#include "view/BoardView.h"

bool BoardTakesClick(const TBoardView& view, const TBoard& board, bool turnNoticeShown, int32_t x,
                     int32_t y) {
  return !view.reviewing && turnNoticeShown && view.GameFacts().running && board.ownTurn &&
         view.geometry.IsOnBoard(x, y);
}

TBoardClick ClickBoard(TBoardView& view, TBoard& board, bool left, bool right, bool turnNoticeShown,
                       int32_t x, int32_t y) {
  TBoardClick click;
  if (!left && !right) return click;
  if (!BoardTakesClick(view, board, turnNoticeShown, x, y)) return click;
  if (!left) {
    board.ClearSelection();
    view.DrawBoard(board);
    click.kind = TClickKind::Selection;
    return click;
  }

  const uint8_t column = view.geometry.ColumnAt(x, board.ownColour);
  const uint8_t row = view.geometry.RowAt(y, board.ownColour);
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
  return result == TMoveResult::CastleShort || result == TMoveResult::CastleLong
             ? static_cast<uint8_t>(result)
             : 0;
}
