// The FEN piece placement of a board object's position (rank 8 first, upper
// case White), for tests of the rules and of the games played with them.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include "rules/Board.h"

namespace fixture {

// Piece kinds in the board object's order, as FEN letters of Black.
inline constexpr std::string_view kPieceLetters = "pnbrqk";

inline std::string Placement(const TBoard& board) {
  std::string out;
  for (int r = 1; r <= 8; ++r) {
    int gap = 0;
    for (int c = 1; c <= 8; ++c) {
      const TSquareContent& p = board.At(c, r);
      if (!p) {
        ++gap;
        continue;
      }
      if (gap) out += static_cast<char>('0' + gap);
      gap = 0;
      const char letter = kPieceLetters.at(static_cast<std::size_t>(p->kind));
      out += p->colour == kWhite ? static_cast<char>(std::toupper(letter)) : letter;
    }
    if (gap) out += static_cast<char>('0' + gap);
    if (r < 8) out += '/';
  }
  return out;
}

}  // namespace fixture
