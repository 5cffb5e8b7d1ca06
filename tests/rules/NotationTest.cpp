// The texts of the local player's moves, and the two move lists.
#include <gtest/gtest.h>

#include "rules/SquareName.h"
#include "tests/rules/Fixture.h"

namespace {

// One row: a position, an optional opponent move, then the own move and the two texts it must
// produce. `own` is the side that makes `move`. `promotion` matters only when a pawn reaches its
// last row, where 4 is written Q, 3 R and 1 N; the other rows just carry 4.
struct Case {
  const char* name;
  const char* placement;
  uint8_t own;
  uint8_t castling;
  const char* opponentMove;  // played first, "" for none
  const char* move;
  uint8_t promotion;
  const char* text;
  const char* longText;
};

// The added letter or digit depends on which like pieces could also make the move. With rooks on
// a5 and a1 the file cannot tell them apart, so the text is "R1a3". The knight on e2 is pinned by
// the rook on e7 and cannot go to c3, so "Nc3" needs no letter. Every row that castles passes 0
// for `castling`.
const Case kCases[] = {
    {"pawn advance", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", kWhite, 0, "", "e2e4", 4, "e4", "e2-e4"},
    {"knight", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", kWhite, 0, "", "g1f3", 4, "Nf3", "Ng1-f3"},
    {"black pawn", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", kBlack, 0, "", "e7e5", 4, "e5", "e7-e5"},
    {"pawn capture", "4k3/8/8/3p4/4P3/8/8/4K3", kWhite, 3, "", "e4d5", 4, "exd5", "e4xd5"},
    {"piece capture", "4k3/8/8/3p4/8/8/8/3QK3", kWhite, 3, "", "d1d5", 4, "Qxd5", "Qd1xd5"},
    {"rooks on one rank", "4k3/8/8/8/8/8/4K3/R6R", kWhite, 3, "", "a1d1", 4, "Rad1", "Ra1-d1"},
    {"rooks on one file", "4k3/8/8/R7/8/8/8/R3K3", kWhite, 3, "", "a1a3", 4, "R1a3", "Ra1-a3"},
    {"three queens: the last in file order decides", "6k1/8/8/Q7/8/8/8/Q3Q2K", kWhite, 3, "", "a1c3", 4,
     "Qac3", "Qa1-c3"},
    {"knights, one pinned, need no letter", "4k3/4r3/8/8/8/8/4N3/1N2K3", kWhite, 3, "", "b1c3", 4, "Nc3",
     "Nb1-c3"},
    {"en passant", "4k3/3p4/8/4P3/8/8/8/4K3", kWhite, 3, "d7d5", "e5d6", 4, "exd6", "e5xd6"},
    {"promotion", "8/4P3/8/8/8/8/k7/4K3", kWhite, 3, "", "e7e8", 4, "e8=Q", "e7-e8=Q"},
    {"promotion to a knight", "8/4P3/8/8/8/8/k7/4K3", kWhite, 3, "", "e7e8", 1, "e8=N", "e7-e8=N"},
    {"promotion capturing with check", "3r3k/4P3/8/8/8/8/8/4K3", kWhite, 3, "", "e7d8", 4, "exd8=Q+",
     "e7xd8=Q+"},
    {"black promotion", "4k3/8/8/8/8/8/3p4/K7", kBlack, 3, "", "d2d1", 3, "d1=R+", "d2-d1=R+"},
    {"castling king's side", "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 0, "", "e1g1", 4, "O-O", "O-O"},
    {"castling queen's side", "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 0, "", "e1c1", 4, "O-O-O", "O-O-O"},
    {"castling with check", "5k2/8/8/8/8/8/8/4K2R", kWhite, 0, "", "e1g1", 4, "O-O+", "O-O+"},
    {"black castling", "r3k2r/8/8/8/8/8/8/4K3", kBlack, 0, "", "e8c8", 4, "O-O-O", "O-O-O"},
    {"check", "8/8/8/7k/8/8/8/3QK3", kWhite, 3, "", "d1f3", 4, "Qf3+", "Qd1-f3+"},
    {"discovered check", "7k/8/8/8/8/2N5/1B6/4K3", kWhite, 3, "", "c3e4", 4, "Ne4+", "Nc3-e4+"},
    {"check by a pinned piece still counts", "4r1k1/8/8/8/8/8/4R3/4K3", kWhite, 3, "", "e2e8", 4, "Rxe8+",
     "Re2xe8+"},
};

class Notation : public ::testing::TestWithParam<Case> {};

TEST_P(Notation, WritesBothTextsIntoTheLastRow) {
  const Case& c = GetParam();
  TBoard board;
  fixture::Place(board, c.placement, c.own, c.castling);
  if (*c.opponentMove) {
    // A refused set-up move ends the case here, since the texts would otherwise be compared for
    // another position.
    ASSERT_NE(fixture::Opponent(board, c.opponentMove), kMoveRefused);
  }
  // Emptying both lists makes the tested move their first entry, so it must land in row 0 whatever
  // the set-up left behind.
  board.moveTexts.clear();
  board.longMoveTexts.clear();
  // This must be set before the move, because the piece letter in the text depends on it.
  board.promotionPiece = c.promotion;
  ASSERT_NE(fixture::Own(board, c.move), kMoveRefused);
  ASSERT_EQ(board.LastMoveRow(), 0);
  EXPECT_EQ(board.MoveText(0, c.own, true), c.text);
  EXPECT_EQ(board.MoveText(0, c.own, false), c.longText);
  // The other colour's cell of the same row must stay empty, as only one half-move has been
  // entered. `1 - c.own` relies on the two colours being 0 and 1.
  EXPECT_EQ(board.MoveText(0, 1 - c.own, true), "");
  // The last texts are the bare move, without the check mark.
  std::string bare = c.text;
  // back() needs a non-empty string, which every row supplies. "exd8=Q+" becomes "exd8=Q", while
  // "e8=Q" stays as it is.
  if (bare.back() == '+') bare.pop_back();
  EXPECT_EQ(board.lastMoveText, bare);
}

INSTANTIATE_TEST_SUITE_P(Moves, Notation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "castling king's side" becomes "castling_king_s_side". Names must
                           // also be unique: two rows that differ only in punctuation would
                           // collide.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Plays one full move on two boards, one for each player, passing White's texts across as a
// received message would.
TEST(MoveLists, WhiteOpensARowAndBlackCompletesIt) {
  TBoard white;
  white.ownColour = kWhite;
  white.NewGame();
  TBoard black;
  black.ownColour = kBlack;
  black.NewGame();
  EXPECT_EQ(white.LastMoveRow(), -1);
  EXPECT_EQ(white.MoveText(0, kWhite, true), "");

  fixture::Own(white, "e2e4");
  // Black's board gets the texts before the move is played, White's board below gets them after
  // it; the lists must come out the same in either order.
  black.EnterOpponentText(white.MoveText(0, kWhite, true), true);
  black.EnterOpponentText(white.MoveText(0, kWhite, false), false);
  fixture::Opponent(black, "e2e4");
  fixture::Opponent(white, "e7e5");
  white.EnterOpponentText("e5", true);
  white.EnterOpponentText("e7-e5", false);
  // Black's text stands first in a row although White moves first.
  const std::vector<TMoveRow> expected = {{"e5", "e4"}};
  EXPECT_EQ(white.moveTexts, expected);
  EXPECT_EQ(white.longMoveTexts, (std::vector<TMoveRow>{{"e7-e5", "e2-e4"}}));
  EXPECT_EQ(black.moveTexts, (std::vector<TMoveRow>{{"", "e4"}}));
  fixture::Own(black, "e7e5");
  EXPECT_EQ(black.moveTexts, expected);
  EXPECT_EQ(black.LastMoveRow(), 0);
  // Rows and half-moves count differently: one complete row, number 0, holds two plies.
  EXPECT_EQ(black.LastPly(), 2);
  EXPECT_EQ(black.MoveText(1, kWhite, true), "");
  EXPECT_EQ(black.MoveText(-1, kWhite, true), "");
}

// The rows build up as White "Qh5", Black "-", White "Qxf7+", Black "1-0". Results go into both
// lists with the same text, unlike moves, which have a short and a long form.
TEST(MoveLists, ResultsPassedMovesAndTheMateMark) {
  TBoard board;
  board.ownColour = kBlack;
  board.EnterOpponentText("Qh5", true);
  board.EnterOpponentText("Qd1-h5", false);
  board.EnterResult("-", true);       // the local player (Black) passed on time
  board.EnterResult("Qxf7+", false);  // entered as the opponent's
  // The mark replaces the check sign, turning "Qxf7+" into "Qxf7#" in both lists. It comes before
  // "1-0" is entered, while White's cell is the latest one.
  board.ReplaceLastChar('#', kWhite);
  board.EnterResult("1-0", true);
  EXPECT_EQ(board.moveTexts, (std::vector<TMoveRow>{{"-", "Qh5"}, {"1-0", "Qxf7#"}}));
  EXPECT_EQ(board.longMoveTexts, (std::vector<TMoveRow>{{"-", "Qd1-h5"}, {"1-0", "Qxf7#"}}));
  board.ReplaceLastChar('#', 7);  // no such colour: nothing happens
  EXPECT_EQ(board.MoveText(1, kWhite, true), "Qxf7#");
}

TEST(MoveLists, EntriesBeforeAnyRowDoNotFail) {
  TBoard board;
  board.ownColour = kWhite;
  // With no row to change, this must leave the list empty; otherwise the next comparison would
  // find more than one row.
  board.ReplaceLastChar('#', kWhite);
  board.EnterOpponentText("e5", true);  // Black's entry with no row yet makes one
  EXPECT_EQ(board.moveTexts, (std::vector<TMoveRow>{{"e5", ""}}));
  // The short text was entered alone, so the long list gets no row; the lists grow separately, and
  // reading the absent row gives an empty text.
  EXPECT_EQ(board.longMoveTexts.size(), 0u);
  EXPECT_EQ(board.MoveText(0, kWhite, false), "");
}

// Names and board coordinates both ways: row 1 is rank 8.
TEST(SquareNames, NameAndCoordinatesBothWays) {
  struct Case {
    const char* name;
    TSquare square;
  };
  // Rows count downwards, so e4 is column 5, row 9 - 4 = 5. The corners a1 {1, 8} and h8 {8, 1}
  // would expose swapped coordinates, which e4 and d5 cannot.
  for (const Case& c : {Case{"a8", {1, 1}}, Case{"h8", {8, 1}}, Case{"a1", {1, 8}}, Case{"h1", {8, 8}},
                        Case{"e4", {5, 5}}, Case{"d5", {4, 4}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SquareName(c.square), c.name);
    EXPECT_EQ(SquareNamed(c.name[0], c.name[1]), c.square);
  }
  // The characters just outside each range ('`' and 'i', '0' and '9'), an upper-case file, a digit
  // as file and a letter as rank must all give no square.
  for (const char* name : {"i1", "`1", "a0", "a9", "A1", "11", "aa"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SquareNamed(name[0], name[1]), std::nullopt);
  }
}

}  // namespace
