// What arrives from the network, or a caller's mistake, can neither crash the
// board nor damage the game: such moves are refused and change nothing.
#include <gtest/gtest.h>

#include <random>

#include "tests/rules/Fixture.h"

namespace {

// Everything a refused move must leave as it was.
struct Snapshot {
  // Copies the state, so later changes to the board show against it. lastMoveText is not among the
  // members, which is why the test of own moves checks it separately.
  explicit Snapshot(const TBoard& b)
      : squares(b.squares),
        history(b.History().Plies()),
        counts(fixture::Counts(b)),
        moves(b.moves),
        texts(b.moveTexts),
        captured(b.capturedCount),
        value(b.capturedValue),
        clock(b.halfmoveClock),
        castling(b.castlingState),
        enPassant(b.enPassantSquare),
        moveSets(b.moveSets) {}
  // A new member joins this comparison by itself, but it must also be added to the constructor's
  // list to hold anything of the board.
  bool operator==(const Snapshot&) const = default;
  TPosition squares;
  std::vector<int32_t> history, counts;
  std::vector<TMove> moves;
  std::vector<TMoveRow> texts;
  std::array<std::array<uint8_t, 2>, 6> captured;
  std::array<uint8_t, 2> value;
  uint8_t clock, castling, enPassant;
  TBoardTable<TSquareSet> moveSets;
};

// Rows count from the top: the black queen on d7 is column 4, row 2. Black's king and rooks stand
// at home with nothing between them, so in the castling cases only the side number is wrong.
constexpr const char* kPosition = "r3k2r/pppq1ppp/8/3pP3/8/8/PPP2PPP/R3K2R";

TEST(Refused, OpponentMovesThatAreNoMoveOfTheOpponent) {
  struct {
    const char* name;
    uint8_t fc, fr, tc, tr;
  } const cases[] = {
      {"column 0", 0, 2, 1, 3},
      {"row 9", 1, 9, 1, 3},
      {"target column 9", 1, 2, 9, 3},
      {"target row 0", 1, 2, 1, 0},
      {"empty square", 4, 5, 4, 6},
      {"own piece", 5, 7, 5, 6},
      {"same square", 1, 2, 1, 2},
      {"takes its own piece", 4, 2, 1, 1},
      {"takes a king", 4, 2, 5, 8},  // queen d7 to e1
      {"pawn steps aside with nothing to take", 1, 2, 2, 3},
  };
  for (const auto& c : cases) {
    TBoard board;
    fixture::Place(board, kPosition, kWhite, 0);
    const Snapshot before(board);
    EXPECT_EQ(board.ApplyOpponentMove(c.fc, c.fr, c.tc, c.tr), kMoveRefused) << c.name;
    EXPECT_TRUE(Snapshot(board) == before) << c.name;
  }
}

// Side 1 is the short castling, 2 the long one. Place gets 0 as castling state, which leaves the
// castlings open, so the refusal has to come from the side or the pieces. The knight on b8 blocks
// the long castling although the king never crosses that square.
TEST(Refused, CastlingThatCannotBePlayed) {
  struct {
    const char* name;
    const char* placement;
    bool own;
    uint8_t side;
  } const cases[] = {
      {"side 0", kPosition, false, 0},
      {"side 3", kPosition, false, 3},
      {"no king on its square", "r4k1r/8/8/8/8/8/8/R3K2R", false, 1},
      {"no rook in the corner", "r3k3/8/8/8/8/8/8/R3K2R", false, 1},
      {"an opponent's rook in the own corner", "r3k2r/8/8/8/8/8/8/R3K2r", true, 1},
      {"a piece between", "rn2k2r/8/8/8/8/8/8/R3K2R", false, 2},
      {"own king missing", "r3k2r/8/8/8/8/8/8/R2K3R", true, 2},
  };
  for (const auto& c : cases) {
    TBoard board;
    fixture::Place(board, c.placement, kWhite, 0);
    const Snapshot before(board);
    EXPECT_EQ(board.Castle(c.own, c.side), kMoveRefused) << c.name;
    EXPECT_TRUE(Snapshot(board) == before) << c.name;
  }
}

TEST(Refused, OwnMovesOutsideTheMoveSets) {
  struct {
    const char* name;
    // (row - 1) * 8 + column, with 0 for no selection: e2 is column 5, row 7, so 6 * 8 + 5 = 53,
    // and d7 is 8 + 4 = 12.
    uint8_t selected;
    uint8_t tc, tr;
  } const cases[] = {
      {"nothing selected", 0, 5, 6},
      {"not a legal target", 53, 5, 3},  // e2 to e6
      {"an opponent's piece selected", 12, 4, 5},
      {"target off the board", 53, 5, 0},
      {"selection off the board", 200, 5, 6},
  };
  for (const auto& c : cases) {
    TBoard board;
    fixture::Place(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", kWhite, 0);
    // Written directly instead of through SelectSquare, so that values such as 200 reach
    // MakeOwnMove.
    board.selectedSquare = c.selected;
    const Snapshot before(board);
    EXPECT_EQ(board.MakeOwnMove(c.tc, c.tr), kMoveRefused) << c.name;
    EXPECT_TRUE(Snapshot(board) == before) << c.name;
    EXPECT_TRUE(board.lastMoveText.empty()) << c.name;
  }
}

TEST(Counters, StopAtTheirTopInsteadOfWrapping) {
  TBoard board;
  fixture::Place(board, "4k3/8/8/3q4/8/8/8/3QK3", kWhite);
  board.capturedCount[kQueen][kWhite] = 255;
  // The lost queen would carry the sum past 255, the top of a uint8_t; a wrapped sum would come
  // out small.
  board.capturedValue[kWhite] = 250;
  board.halfmoveClock = 255;
  fixture::Opponent(board, "d5d1");
  EXPECT_EQ(board.capturedCount[kQueen][kWhite], 255);
  EXPECT_EQ(board.capturedValue[kWhite], 255);
  EXPECT_EQ(board.halfmoveClock, 0);
  // The capture has just set the clock to 0, so it is raised again. The quiet queen move must then
  // leave it at 255, not wrap it to 0.
  board.halfmoveClock = 255;
  fixture::Opponent(board, "d1d2");
  EXPECT_EQ(board.halfmoveClock, 255);
}

TEST(Hostile, RandomMessagesNeverBreakTheBoard) {
  // A peer sending anything at all: squares 0..9, castlings of every side,
  // any promotion piece. The board must stay a valid board throughout.
  std::mt19937 random(7);
  // 0 and 9 lie one step outside the board on either side.
  std::uniform_int_distribution<int> coordinate(0, 9);
  for (int game = 0; game < 40; ++game) {
    TBoard board;
    board.ownColour = static_cast<uint8_t>(game % 2);
    board.NewGame();
    for (int i = 0; i < 400; ++i) {
      // Any byte from 0 to 255, so most values name no piece at all.
      board.opponentPromotionPiece = static_cast<uint8_t>(random());
      const int kind = static_cast<int>(random() % 8);
      if (kind == 0) {
        board.Castle(random() % 2 == 0, static_cast<uint8_t>(random() % 4));
      } else if (kind == 1) {
        // An own move from whatever is offered, as a click would make it.
        const std::set<std::string> legal = fixture::LegalMoves(board);
        // Without a legal move nothing is played, and the messages go on against the same board.
        if (!legal.empty()) {
          auto it = legal.begin();
          std::advance(it, static_cast<long>(random() % legal.size()));
          fixture::Own(board, *it);
        }
      } else {
        board.ApplyOpponentMove(
            static_cast<uint8_t>(coordinate(random)), static_cast<uint8_t>(coordinate(random)),
            static_cast<uint8_t>(coordinate(random)), static_cast<uint8_t>(coordinate(random)));
      }
      for (const auto& column : board.squares)
        for (const TSquareContent& p : column)
          if (p) {
            // A promotion byte taken over unchecked would show here as a kind outside pawn to
            // king.
            ASSERT_GE(p->kind, kPawn);
            ASSERT_LE(p->kind, kKing);
            ASSERT_LE(p->colour, kWhite);
          }
      ASSERT_TRUE(fixture::HistoryHolds(board));
    }
  }
}

}  // namespace
