// Square numbers, selection, and setting up, resetting and clearing a game.
#include <gtest/gtest.h>

#include "tests/rules/Fixture.h"

namespace {

TEST(SquareNumbers, ColumnAndRow) {
  // Squares are numbered row by row from 1, as (row - 1) * 8 + column: 36 = 4 * 8 + 4 is column 4,
  // row 5. Number 0 means no square and gives 0 for both.
  struct {
    uint8_t n, column, row;
  } const cases[] = {{0, 0, 0}, {1, 1, 1}, {8, 8, 1}, {9, 1, 2}, {57, 1, 8}, {64, 8, 8}, {36, 4, 5}};
  for (const auto& c : cases) {
    // The cast makes the message show a number, since a uint8_t would print as a character.
    EXPECT_EQ(TBoard::ColumnOf(c.n), c.column) << int(c.n);
    EXPECT_EQ(TBoard::RowOf(c.n), c.row) << int(c.n);
  }
}

TEST(Selection, OnlyOwnPiecesOnTheBoardAreSelected) {
  TBoard board;
  board.ownColour = kWhite;
  board.NewGame();
  // Local White may select the pawn on e2, 6 * 8 + 5 = 53, and the knight on b1, 7 * 8 + 2 = 58.
  // An empty square, Black's pawn on e7 and coordinates off the board all give 0.
  struct {
    uint8_t column, row, selected;
  } const cases[] = {{5, 7, 53}, {2, 8, 58}, {5, 5, 0}, {5, 2, 0},
                     {0, 7, 0},  {9, 7, 0},  {5, 0, 0}, {5, 9, 0}};
  for (const auto& c : cases) {
    // A stale selection is put in first, so that a 0 afterwards shows the call cleared it and did
    // not merely leave it alone.
    board.selectedSquare = 17;
    board.SelectSquare(c.column, c.row);
    EXPECT_EQ(board.selectedSquare, c.selected) << int(c.column) << "," << int(c.row);
  }
  board.SelectSquare(7, 8);
  EXPECT_EQ(board.SelectedColumn(), 7);
  EXPECT_EQ(board.SelectedRow(), 8);
  board.ClearSelection();
  EXPECT_EQ(board.selectedSquare, 0);
}

TEST(Construction, StartsWithoutAGame) {
  TBoard board;
  EXPECT_TRUE(board.History().Empty());
  EXPECT_EQ(board.promotionPiece, kQueen);
}

TEST(NewGame, StartsOneGameEachTime) {
  TBoard board;
  board.ownColour = kWhite;
  // These leftovers of an earlier game must all be gone after NewGame.
  board.castlingState = 3;
  board.halfmoveClock = 17;
  board.enPassantSquare = 28;
  board.NewGame();
  fixture::Own(board, "e2e4");
  board.NewGame();
  EXPECT_EQ(fixture::Placement(board), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
  // One count of 1 and the single ply 0 show that the second NewGame dropped the first game's
  // record and entered the starting position once.
  EXPECT_EQ(fixture::Counts(board), std::vector<int32_t>{1});
  EXPECT_EQ(board.History().Plies(), std::vector<int32_t>{0});
  EXPECT_TRUE(board.moves.empty());
  EXPECT_TRUE(board.moveTexts.empty());
  EXPECT_EQ(board.castlingState, 0);
  EXPECT_EQ(board.halfmoveClock, 0);
  EXPECT_EQ(board.enPassantSquare, 0);
  EXPECT_EQ(board.selectedSquare, 0);
  // Sixteen pawn moves and four knight moves.
  EXPECT_EQ(fixture::LegalMoves(board).size(), 20u);
}

TEST(ResetBoard, TakesTheFirstOwnMove) {
  TBoard board;
  board.ownColour = kWhite;
  board.ResetBoard();
  EXPECT_EQ(board.History().Plies(), std::vector<int32_t>{0});
  // A replayed game starts with White's move through MakeOwnMove.
  EXPECT_EQ(fixture::Own(board, "g1f3"), TMoveResult::Normal);
  EXPECT_EQ(board.MoveText(0, kWhite, true), "Nf3");
}

TEST(ClearPosition, KeepsTheHistoryOfAFinishedGameUnlessAskedToClearIt) {
  TBoard board;
  board.ownColour = kWhite;
  board.NewGame();
  fixture::Own(board, "e2e4");
  fixture::Opponent(board, "d7d5");
  fixture::Own(board, "e4d5");
  board.RecordPosition();
  board.CloseMoveList();
  // `auto` drops any reference, so these are copies that clearing the board cannot change.
  const auto positions = board.History().Positions();
  const auto history = board.History().Plies();
  const auto moves = board.moves;
  const auto texts = board.moveTexts;
  const auto longTexts = board.longMoveTexts;
  const auto captured = board.capturedCount;
  const auto value = board.capturedValue;
  // Selects the king on e1, so that the later check for 0 tests a real change.
  board.SelectSquare(5, 8);
  board.ClearPosition(false);
  EXPECT_EQ(fixture::Placement(board), "8/8/8/8/8/8/8/8");
  EXPECT_EQ(fixture::LegalMoves(board).size(), 0u);
  EXPECT_EQ(board.selectedSquare, 0);
  EXPECT_TRUE(board.History().Positions() == positions);
  EXPECT_EQ(board.History().Plies(), history);
  EXPECT_EQ(board.moves, moves);
  // The closed move list ends with an empty move, and that must survive too.
  EXPECT_EQ(board.moves.back(), TMove{});
  EXPECT_EQ(board.moveTexts, texts);
  EXPECT_EQ(board.longMoveTexts, longTexts);
  EXPECT_EQ(board.capturedCount, captured);
  EXPECT_EQ(board.capturedValue, value);
  // Captured value is kept under the colour of the piece taken: White took one pawn on d5, so
  // Black's entry is 1.
  EXPECT_EQ(board.capturedValue[kBlack], 1);

  board.ClearPosition(true);
  EXPECT_TRUE(board.History().Empty());
  EXPECT_TRUE(board.History().Positions().empty());
  EXPECT_TRUE(board.moves.empty());
  EXPECT_TRUE(board.moveTexts.empty());
  EXPECT_EQ(board.capturedValue[kBlack], 0);
}

// Black is local here, so the even entries of the game are the opponent's and the odd ones are its
// own; both ways of moving must fill the same history.
TEST(History, EveryHalfMoveIsRecordedAndTheDrawnPlyMatches) {
  TBoard board;
  board.ownColour = kBlack;
  board.NewGame();
  const char* const game[] = {"e2e4", "c7c5", "g1f3", "d7d6"};
  for (int i = 0; i < 4; ++i) {
    if (i % 2 == 0)
      fixture::Opponent(board, game[i]);
    else
      fixture::Own(board, game[i]);
  }
  EXPECT_EQ(board.LastPly(), 4);
  EXPECT_EQ(board.moves.size(), 4u);
  // Moves are stored from index 0, so index 1 is c7c5: column 3, from row 9 - 7 = 2 to row 9 - 5 =
  // 4.
  EXPECT_EQ(board.moves[1], (TMove{{3, 2}, {3, 4}}));
  EXPECT_TRUE(*board.History().PositionAfter(4) == board.squares);
  // A ply past the last one or below 0 gives a null pointer, so callers must test before
  // dereferencing.
  EXPECT_EQ(board.History().PositionAfter(5), nullptr);
  EXPECT_EQ(board.History().PositionAfter(-1), nullptr);
}

}  // namespace
