// A square in board coordinates: column 1..8 is file a..h, row 1..8 with row 1
// rank 8 and row 8 rank 1. The two programs of a game name the same absolute
// squares, whichever side each shows at the bottom.
#pragma once

#include <cstdint>

struct TSquare {
  uint8_t column = 0;
  uint8_t row = 0;
  friend bool operator==(const TSquare&, const TSquare&) = default;
};
