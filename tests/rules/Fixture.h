// Helpers that set up a board object from a compact position text and read
// its legal moves back as names like "e2e4".
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "rules/Board.h"
#include "tests/rules/Placement.h"
#include "tests/rules/Printers.h"

namespace fixture {

// (column, row) of a square name such as "e4".
TSquare Sq(std::string_view name);

// The name of a square number 1..64.
std::string SquareName(uint8_t n);

// Places the pieces of a FEN placement (rank 8 first, upper case White) on an
// emptied board with a fresh history, as if the opponent had just moved:
// threats computed, then the local player's position evaluated. Returns the
// outcome of that evaluation.
TOutcome Place(TBoard& board, std::string_view placement, uint8_t ownColour, uint8_t castlingState = 3);

// Every (from, to) of the move sets, "e2e4" style; the en-passant mark (the
// opponent's pawn) is not a move and is left out.
std::set<std::string> LegalMoves(const TBoard& board);

// The same moves as codes from * 64 + to (square numbers), in ascending order.
std::vector<int> MoveCodes(const TBoard& board);

// Selects the piece on the first square of "e2e4" and moves it with
// MakeOwnMove; returns what MakeOwnMove returns.
TMoveResult Own(TBoard& board, std::string_view move);

// ApplyOpponentMove of "e7e5".
TOutcome Opponent(TBoard& board, std::string_view move);

// The occurrence count of each stored position of the board's history.
std::vector<int32_t> Counts(const TBoard& board);

// Whether the board's history keeps its invariant: every ply names a stored
// position, each stored position is named by a ply and counted once per ply
// that names it, carries the key of its pieces and state, differs from every
// other one, and is stored in the order of first occurrence.
::testing::AssertionResult HistoryHolds(const TBoard& board);

// The two boards of one game as the two connected programs hold them, White's
// and Black's, both at the start of a game.
struct TwoBoards {
  TwoBoards();
  // The board of the side to move, and the other one that receives the move.
  TBoard& Mover(bool whiteMoves) { return whiteMoves ? white : black; }
  TBoard& Receiver(bool whiteMoves) { return whiteMoves ? black : white; }

  TBoard white;
  TBoard black;
};

// A watcher that counts the checks the board reports.
class CountingWatcher : public TCheckWatcher {
 public:
  void Checked() override { ++checks; }
  int checks = 0;
};

}  // namespace fixture
