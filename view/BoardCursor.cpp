#include "view/BoardCursor.h"

#include "rules/SquareName.h"

namespace {

// The (column, row) step of each arrow on White's screen: up is a lower row,
// left a lower column. In the order of TArrow.
constexpr int kArrowSteps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

}  // namespace

void TBoardCursor::Reset(uint8_t ownColour) {
  ownColour_ = ownColour == kWhite ? kWhite : kBlack;
  // Row 7 is rank 2 and row 2 rank 7.
  square_ = TSquare{5, static_cast<uint8_t>(ownColour_ == kWhite ? 7 : 2)};
}

bool TBoardCursor::Step(TArrow arrow) {
  // For Black both axes run the other way.
  const int sign = ownColour_ == kWhite ? 1 : -1;
  const int* step = kArrowSteps[static_cast<int>(arrow)];
  const int column = square_.column + sign * step[0];
  const int row = square_.row + sign * step[1];
  if (column < 1 || column > 8 || row < 1 || row > 8) return false;
  square_ = TSquare{static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
  return true;
}

TSquareReading ReadSquare(const TBoard& board, TSquare square) {
  if (square.column < 1 || square.column > 8 || square.row < 1 || square.row > 8) return {};
  return TSquareReading{SquareName(square), board.At(square.column, square.row)};
}
