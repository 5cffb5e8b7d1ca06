/*
 * Converts between image pixels and board squares, mirroring both axes when the player is not
 * White.
 */
#include "view/BoardGeometry.h"

#include "rules/Board.h"

uint8_t TBoardGeometry::ColumnAt(int32_t x, uint8_t ownColour) const {
  // With left 20 and squareSize 50, x = 170 gives u = 2: column 3 for White, 6 for Black.
  const int32_t u = (x - left - 45) / squareSize;
  return static_cast<uint8_t>(ownColour == kWhite ? u + 1 : 8 - u);
}

uint8_t TBoardGeometry::RowAt(int32_t y, uint8_t ownColour) const {
  const int32_t v = (y - top - 45) / squareSize;
  return static_cast<uint8_t>(ownColour == kWhite ? v + 1 : 8 - v);
}

bool TBoardGeometry::IsOnBoard(int32_t x, int32_t y) const {
  const int32_t side = 8 * squareSize;
  // Both bounds are exclusive: with left 20, x = 65 is outside and 66 inside.
  return left + 45 < x && x < left + 45 + side && top + 45 < y && y < top + 45 + side;
}

TPoint TBoardGeometry::SquareCorner(int column, int row, uint8_t ownColour) const {
  const bool whiteBelow = ownColour == kWhite;
  const int u = whiteBelow ? column - 1 : 8 - column;
  const int v = whiteBelow ? row - 1 : 8 - row;
  return {left + 45 + u * squareSize, top + 45 + v * squareSize};
}
