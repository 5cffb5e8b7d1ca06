// Where the board lies on the board image: the squares start 45 pixels right
// of and below the board's top-left corner (the coordinates go in that band)
// and are squareSize pixels wide, drawn from the local player's side.
#pragma once

#include <cstdint>

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TBoardGeometry {
  int32_t left = 20;
  int32_t top = 10;
  uint8_t squareSize = 50;

  // The board column (1..8) and row under pixel column x and pixel row y,
  // seen by the player of `ownColour`.
  uint8_t ColumnAt(int32_t x, uint8_t ownColour) const;
  uint8_t RowAt(int32_t y, uint8_t ownColour) const;
  // Whether the pixel lies inside the squares.
  bool IsOnBoard(int32_t x, int32_t y) const;
  // The top-left corner of a square on the image.
  TPoint SquareCorner(int column, int row, uint8_t ownColour) const;
};
