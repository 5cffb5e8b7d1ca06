/*
 * Turns text into board coordinates and back, plays moves given as text, and checks what a board
 * has recorded. Squares are (column, row) with row 1 for rank 8, and square numbers run along the
 * rows from a8, so e4 is column 5, row 5 and number 37. Place leaves a board with its move sets
 * filled, which LegalMoves and MoveCodes then read; Own and Opponent move on from there.
 */
#include "tests/rules/Fixture.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <stdexcept>

namespace fixture {

TSquare Sq(std::string_view name) {
  if (name.size() != 2 || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8')
    throw std::invalid_argument("bad square name");
  return TSquare{static_cast<uint8_t>(name[0] - 'a' + 1), static_cast<uint8_t>('9' - name[1])};
}

std::string SquareName(uint8_t n) {
  const uint8_t c = TBoard::ColumnOf(n);
  const uint8_t r = TBoard::RowOf(n);
  return {static_cast<char>('a' + c - 1), static_cast<char>('0' + 9 - r)};
}

TOutcome Place(TBoard& board, std::string_view placement, uint8_t ownColour, uint8_t castlingState) {
  board.ClearPosition(true);
  int row = 1;
  int column = 1;
  for (const char ch : placement) {
    if (ch == '/') {
      ++row;
      column = 1;
    } else if (std::isdigit(static_cast<unsigned char>(ch))) {
      column += ch - '0';
    } else {
      const size_t kind = kPieceLetters.find(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
      // The column is tested only when a piece arrives, because a full row rightly leaves it at 9.
      if (kind == std::string_view::npos || column > 8 || row > 8)
        throw std::invalid_argument("bad placement");
      board.At(column++, row) =
          TPiece{static_cast<int32_t>(kind), std::isupper(static_cast<unsigned char>(ch)) ? kWhite : kBlack};
    }
  }
  board.StartHistory();
  board.ownColour = ownColour;
  board.castlingState = castlingState;
  board.enPassantSquare = 0;
  board.halfmoveClock = 0;
  board.ComputeThreats();
  // Evaluate is the only call after this clearing, so the move sets read after Place are its work
  // and hold nothing from an earlier position.
  board.ClearMoveSets();
  return board.Evaluate();
}

std::set<std::string> LegalMoves(const TBoard& board) {
  std::set<std::string> out;
  for (uint8_t t = 1; t <= 64; ++t) {
    // A move set belongs to the square moved to; its bits name the squares moved from.
    const TSquareSet set = board.MoveSet(TBoard::ColumnOf(t), TBoard::RowOf(t));
    for (uint8_t s = 1; s <= 64; ++s) {
      if (!(set & SquareBit(s))) continue;
      const TSquareContent& p = board.At(TBoard::ColumnOf(s), TBoard::RowOf(s));
      if (p && p->colour == board.ownColour) out.insert(SquareName(s) + SquareName(t));
    }
  }
  return out;
}

std::vector<int> MoveCodes(const TBoard& board) {
  std::vector<int> out;
  for (int t = 1; t <= 64; ++t) {
    TSquareSet set =
        board.MoveSet(TBoard::ColumnOf(static_cast<uint8_t>(t)), TBoard::RowOf(static_cast<uint8_t>(t)));
    // Each round takes the lowest set bit and then clears it; bit 0 is square 1.
    for (; set != 0; set &= set - 1) {
      const int s = std::countr_zero(set) + 1;
      const TSquareContent& p =
          board.At(TBoard::ColumnOf(static_cast<uint8_t>(s)), TBoard::RowOf(static_cast<uint8_t>(s)));
      // e2e4 is 53 * 64 + 37 = 3429. As t runs from 1 to 64, a code is split with (code - 1) / 64
      // and (code - 1) % 64 + 1.
      if (p && p->colour == board.ownColour) out.push_back(s * 64 + t);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TMoveResult Own(TBoard& board, std::string_view move) {
  const TSquare from = Sq(move.substr(0, 2));
  const TSquare to = Sq(move.substr(2, 2));
  board.SelectSquare(from.column, from.row);
  const TMoveResult result = board.MakeOwnMove(to.column, to.row);
  // The selection is dropped whatever the result, so a refused move does not leave its piece
  // selected for the next call.
  board.ClearSelection();
  return result;
}

TOutcome Opponent(TBoard& board, std::string_view move) {
  const TSquare from = Sq(move.substr(0, 2));
  const TSquare to = Sq(move.substr(2, 2));
  return board.ApplyOpponentMove(from.column, from.row, to.column, to.row);
}

TwoBoards::TwoBoards() {
  white.ownColour = kWhite;
  black.ownColour = kBlack;
  white.NewGame();
  black.NewGame();
}

std::vector<int32_t> Counts(const TBoard& board) {
  std::vector<int32_t> out;
  for (const auto& entry : board.History().Positions()) out.push_back(entry.count);
  return out;
}

::testing::AssertionResult HistoryHolds(const TBoard& board) {
  const TPositionHistory& history = board.History();
  const auto& stored = history.Positions();
  std::vector<int32_t> named(stored.size(), 0);
  size_t firstSeen = 0;  // stored positions met so far, in ply order
  for (size_t ply = 0; ply < history.Plies().size(); ++ply) {
    const int32_t index = history.Plies()[ply];
    if (index < 0 || static_cast<size_t>(index) >= stored.size())
      return ::testing::AssertionFailure() << "ply " << ply << " names " << index;
    // firstSeen moves on only when a position is named for the first time: plies 0, 1, 0 pass,
    // while 0, 2 fail because 1 was due.
    if (named[static_cast<size_t>(index)]++ == 0 && static_cast<size_t>(index) != firstSeen++)
      return ::testing::AssertionFailure() << "position " << index << " stored out of order";
  }
  for (size_t i = 0; i < stored.size(); ++i) {
    // The test for a count below 1 finds a stored position that no ply names, where both numbers
    // could be 0 and agree.
    if (stored[i].count != named[i] || stored[i].count < 1)
      return ::testing::AssertionFailure()
             << "position " << i << " counted " << stored[i].count << ", named " << named[i] << " times";
    if (stored[i].key != TPositionHistory::Key(stored[i].position, stored[i].state))
      return ::testing::AssertionFailure() << "position " << i << " carries a stale key";
    for (size_t j = 0; j < i; ++j)
      if (stored[j].position == stored[i].position && stored[j].state == stored[i].state)
        return ::testing::AssertionFailure() << "positions " << j << " and " << i << " are the same";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace fixture
