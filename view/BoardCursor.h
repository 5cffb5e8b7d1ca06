// The keyboard's cursor on the board, as the player sees the board: drawn
// from the own side, so that for Black "up" on the screen is towards rank 1
// and "left" towards the h-file. The arrow keys step it (it stops at the
// edge), Enter or Space picks up the own piece under it or drops the picked
// piece on it, Escape puts the picked piece back. A drop names the two
// squares of an own move for the window to try, as a click on the target
// would; whether the move is legal, and whether it is the player's turn, is
// the board's and the window's to decide. Plain C++: the window maps its keys
// to TCursorKey and draws the cursor and the pick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rules/Board.h"

// The four arrows come first, in this order: the cursor's table of steps
// follows it.
enum class TCursorKey : uint8_t {
  Up,
  Down,
  Left,
  Right,
  Pick,    // Enter or Space
  Cancel,  // Escape
};

enum class TCursorAction : uint8_t {
  Ignored,        // nothing changed: an arrow at the edge, Escape with nothing picked
  Moved,          // the cursor stepped to the next square
  Picked,         // the own piece under the cursor is picked up (in place of one picked before)
  Unpicked,       // the picked piece is put back: Escape, or Enter on its own square
  NothingToPick,  // Enter on an empty square or an opponent's piece with nothing picked
  Dropped,        // Enter with a piece picked: from and to are the own move to try
};

struct TCursorStep {
  TCursorAction action = TCursorAction::Ignored;
  TSquare from;  // a drop's squares
  TSquare to;
};

class TBoardCursor {
 public:
  // A cursor for the player of `ownColour` on its start square, with nothing
  // picked: the e-file on the player's second rank (e2 for White, e7 for
  // Black), in front of the own king, where most games begin.
  explicit TBoardCursor(uint8_t ownColour = kWhite) { Reset(ownColour); }
  // The same for a new game, whichever colour the player has now.
  void Reset(uint8_t ownColour);

  // One key press, against the live position of `board` (read for a pick
  // only). A drop also puts the picked piece down: the cursor stays on the
  // target with nothing picked, whatever the window's move then gives.
  TCursorStep Press(TCursorKey key, const TBoard& board);

  TSquare Square() const { return square_; }
  // The square of the picked piece; none while nothing is picked.
  std::optional<TSquare> Picked() const { return picked_; }

 private:
  // The step on the board of one step on the screen: for Black both axes
  // run the other way.
  int Step(int screenStep) const { return ownColour_ == kWhite ? screenStep : -screenStep; }

  uint8_t ownColour_ = kWhite;
  TSquare square_;
  std::optional<TSquare> picked_;
};

// What a screen reader says of a square ("e4, white pawn", "e5, empty"), in
// parts for the window to word in the player's language: the square's name
// and what stands on it. A square off the board reads as no name.
struct TSquareReading {
  std::string name;
  TSquareContent content;
};
TSquareReading ReadSquare(const TBoard& board, TSquare square);
