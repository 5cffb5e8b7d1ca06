#include "view/BoardCursor.h"

#include "rules/SquareName.h"

namespace {

// The (column, row) step of each arrow on White's screen: up is a lower row,
// left a lower column. In the order of TCursorKey.
constexpr int kArrowSteps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

}  // namespace

void TBoardCursor::Reset(uint8_t ownColour) {
  ownColour_ = ownColour == kWhite ? kWhite : kBlack;
  // Row 7 is rank 2 and row 2 rank 7.
  square_ = TSquare{5, static_cast<uint8_t>(ownColour_ == kWhite ? 7 : 2)};
  picked_.reset();
}

TCursorStep TBoardCursor::Press(TCursorKey key, const TBoard& board) {
  TCursorStep step;
  if (key == TCursorKey::Cancel) {
    if (picked_) {
      picked_.reset();
      step.action = TCursorAction::Unpicked;
    }
    return step;
  }
  if (key == TCursorKey::Pick) {
    const TSquareContent& piece = board.At(square_.column, square_.row);
    if (picked_ && *picked_ == square_) {
      picked_.reset();
      step.action = TCursorAction::Unpicked;
    } else if (piece && piece->colour == ownColour_) {
      // Another own piece is picked instead, as a click on it selects it.
      picked_ = square_;
      step.action = TCursorAction::Picked;
    } else if (picked_) {
      step = TCursorStep{TCursorAction::Dropped, *picked_, square_};
      picked_.reset();
    } else {
      step.action = TCursorAction::NothingToPick;
    }
    return step;
  }
  const int* arrow = kArrowSteps[static_cast<int>(key)];
  const int column = square_.column + Step(arrow[0]);
  const int row = square_.row + Step(arrow[1]);
  if (column < 1 || column > 8 || row < 1 || row > 8) return step;
  square_ = TSquare{static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
  step.action = TCursorAction::Moved;
  return step;
}

TSquareReading ReadSquare(const TBoard& board, TSquare square) {
  if (square.column < 1 || square.column > 8 || square.row < 1 || square.row > 8) return {};
  return TSquareReading{SquareName(square), board.At(square.column, square.row)};
}
