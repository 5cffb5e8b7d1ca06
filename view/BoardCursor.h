// The keyboard's cursor on the board, as the player sees the board: drawn
// from the own side, so that for Black "up" on the screen is towards rank 1
// and "left" towards the h-file. The arrow keys step it; it stops at the
// edge. What Enter, Space and Escape do on its square is what a click does
// there (the board's selection is the one pick there is, whichever way it
// was made). Plain C++: the window maps its keys and draws the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rules/Board.h"

// In this order: the cursor's table of steps follows it.
enum class TArrow : uint8_t { Up, Down, Left, Right };

class TBoardCursor {
 public:
  // A cursor for the player of `ownColour` on its start square: the e-file
  // on the player's second rank (e2 for White, e7 for Black), in front of
  // the own king, where most games begin.
  explicit TBoardCursor(uint8_t ownColour = kWhite) { Reset(ownColour); }
  // The same for a new game, whichever colour the player has now.
  void Reset(uint8_t ownColour);
  uint8_t OwnColour() const { return ownColour_; }

  // One arrow key; false when the cursor stands at that edge already.
  bool Step(TArrow arrow);
  TSquare Square() const { return square_; }

 private:
  uint8_t ownColour_ = kWhite;
  TSquare square_;
};

// What a screen reader says of a square ("e4, white pawn", "e5, empty"), in
// parts for the window to word in the player's language: the square's name
// and what stands on it. A square off the board reads as no name.
struct TSquareReading {
  std::string name;
  TSquareContent content;
};
TSquareReading ReadSquare(const TBoard& board, TSquare square);
