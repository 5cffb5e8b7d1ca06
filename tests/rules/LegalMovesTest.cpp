// Legal moves of the local player in the positions where chess is easiest to
// get wrong: pins, checks, castling and en passant. Every case is also held
// against the brute-force reference for the whole move list.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/rules/Fixture.h"
#include "tests/rules/Reference.h"

namespace {

using fixture::LegalMoves;

// Cuts a list of moves at white space. An empty text gives an empty set, so a case with an empty
// include or exclude leaves the verdict to the reference.
std::set<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> out;
  for (std::string word; in >> word;) out.insert(word);
  return out;
}

// Writes the local player's castling state as letters for the reference: 0 is both sides, 1 the
// king's side only, 2 the queen's side only, 3 none. State 1 gives "K" for White and "k" for
// Black. The opponent's rights are left out, since they do not change which moves the local player
// has.
std::string CastlingLetters(uint8_t ownColour, uint8_t state) {
  std::string out;
  const bool white = ownColour == kWhite;
  if (state == 0 || state == 1) out += white ? "K" : "k";
  if (state == 0 || state == 2) out += white ? "Q" : "q";
  return out.empty() ? "-" : out;
}

// One position with the moves to look for. The castling field uses the numbering of
// CastlingLetters. The two lists name just the moves the case is about, not the full set.
struct Case {
  const char* name;
  const char* placement;  // FEN placement, rank 8 first
  uint8_t own;
  uint8_t castling;
  const char* opponentMove;  // played first with ApplyOpponentMove, "" for none
  const char* include;       // moves that must be offered
  const char* exclude;       // moves that must not be offered
};

// The cases with a rook on the fifth rank show why en passant needs a check test of its own: with
// the king on a5, pawns on b5 and c5 and the rook on h5, b5c6 takes both pawns off the rank and
// opens it to the king, though neither pawn alone is pinned.
const Case kCases[] = {
    {"pinned bishop keeps its diagonal and takes the pinner", "4k3/8/8/8/1b6/8/3B4/4K3", kWhite, 3, "",
     "d2c3 d2b4", "d2e3 d2c1 d2f4"},
    {"no pin with an opponent's piece between king and own piece", "4r2k/8/8/8/4R3/8/4p3/4K3", kWhite, 3, "",
     "e4a4 e4h4 e4e8 e4e2", ""},
    {"pinned rook moves along the pin only", "4r2k/8/8/8/4R3/8/8/4K3", kWhite, 3, "", "e4e8 e4e2 e4e5",
     "e4a4 e4h4"},
    {"single check by a rook: block, take or step aside", "4r2k/8/8/R7/4K3/8/8/8", kWhite, 3, "",
     "a5e5 e4d3 e4d4 e4d5 e4f3 e4f4 e4f5", "e4e3 e4e5 a5a6"},
    {"king may not step back along the checking diagonal", "7k/8/8/8/3b4/8/1K6/8", kWhite, 3, "",
     "b2b1 b2a2 b2c2 b2b3 b2a3 b2c1", "b2a1 b2c3"},
    {"double check leaves only king moves", "4r2k/8/8/8/8/3n4/8/Q3K3", kWhite, 3, "", "e1d1 e1d2 e1f1",
     "a1e5 a1a8 e1f2 e1e2"},
    {"king takes the undefended checking pawn", "7k/8/8/3p4/4K3/8/8/8", kWhite, 3, "", "e4d5", ""},
    {"king may not take a defended checking pawn", "7k/8/2p5/3p4/4K3/8/8/8", kWhite, 3, "", "", "e4d5"},
    {"king may not take a defended piece", "4r2k/8/8/8/8/8/4n3/4K3", kWhite, 3, "", "e1d1", "e1e2 e1g1"},
    {"knight check: capture it or move the king", "7k/8/8/8/8/3n4/8/R3K3", kWhite, 3, "", "e1e2 e1d1",
     "a1a2"},
    {"both castlings", "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 0, "", "e1g1 e1c1", ""},
    {"no castling through an attacked square", "5rk1/8/8/8/8/8/8/R3K2R", kWhite, 0, "", "e1c1", "e1g1"},
    {"no castling onto an attacked square", "6rk/8/8/8/8/8/8/R3K2R", kWhite, 0, "", "e1c1", "e1g1"},
    {"no castling out of check", "4r2k/8/8/8/8/8/8/R3K2R", kWhite, 0, "", "", "e1g1 e1c1"},
    {"queen's side castling with the square beside the rook attacked", "1r5k/8/8/8/8/8/8/R3K2R", kWhite, 0,
     "", "e1c1 e1g1", ""},
    {"no queen's side castling across an attacked d-file", "3r3k/8/8/8/8/8/8/R3K2R", kWhite, 0, "", "e1g1",
     "e1c1"},
    {"king's side only after the queen's rook moved", "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 1, "", "e1g1",
     "e1c1"},
    {"no castling once the king moved", "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 3, "", "", "e1g1 e1c1"},
    {"no castling with a piece between", "r3k2r/8/8/8/8/8/8/RN2K1NR", kWhite, 0, "", "", "e1g1 e1c1"},
    {"black castles both ways", "r3k2r/8/8/8/8/8/8/4K3", kBlack, 0, "", "e8g8 e8c8", ""},
    {"en passant after a two-row advance", "4k3/3p4/8/4P3/8/8/8/4K3", kWhite, 3, "d7d5", "e5d6 e5e6", ""},
    {"en passant for both neighbours", "4k3/3p4/8/2P1P3/8/8/8/4K3", kWhite, 3, "d7d5", "c5d6 e5d6", ""},
    {"en passant on the a-file", "4k3/p7/8/1P6/8/8/8/4K3", kWhite, 3, "a7a5", "b5a6", ""},
    {"en passant on the h-file", "4k3/7p/8/6P1/8/8/8/4K3", kWhite, 3, "h7h5", "g5h6", ""},
    {"black takes en passant", "4k3/8/8/8/3p4/8/4P3/4K3", kBlack, 3, "e2e4", "d4e3", ""},
    {"black takes en passant on the a-file", "4k3/8/8/8/1p6/8/P7/4K3", kBlack, 3, "a2a4", "b4a3", ""},
    {"no en passant after a one-row advance", "4k3/8/3p4/4P3/8/8/8/4K3", kWhite, 3, "d6d5", "e5e6", "e5d6"},
    {"en passant takes the pawn that gave check", "7k/3p4/8/4P3/4K3/8/8/8", kWhite, 3, "d7d5", "e5d6 e4d5",
     "e5e6"},
    {"en passant that uncovers the king along the rank", "7k/2p5/8/KP5r/8/8/8/8", kWhite, 3, "c7c5", "b5b6",
     "b5c6"},
    {"en passant that uncovers the king from the other side", "7k/1p6/8/K1P4r/8/8/8/8", kWhite, 3, "b7b5", "",
     "c5b6"},
    {"en passant by a pawn pinned on a diagonal", "7k/3p2b1/8/4P3/8/2K5/8/8", kWhite, 3, "d7d5", "", "e5d6"},
    {"en passant along the pinning diagonal", "7K/8/8/2k5/3p4/8/4P3/6B1", kBlack, 3, "e2e4", "d4e3", "d4d3"},
    {"black en passant blocked by a rank pin", "8/8/8/8/k2p3R/8/4P3/7K", kBlack, 3, "e2e4", "", "d4e3"},
};

class Legality : public ::testing::TestWithParam<Case> {};

// Compares the board's offer twice: with the listed moves, which gives a message naming the move,
// and with the whole list of the reference, which finds what the lists do not mention. The
// reference is built from the board after the opponent's move, not from the text of the case.
TEST_P(Legality, OfferExactlyTheMovesOfChess) {
  const Case& c = GetParam();
  TBoard board;
  fixture::Place(board, c.placement, c.own, c.castling);
  int enPassantFile = 0;
  if (*c.opponentMove) {
    // A refused move has to stop the case, as the comparisons below are meant for the position
    // after it.
    ASSERT_NE(fixture::Opponent(board, c.opponentMove), kMoveRefused);
    const TSquare from = fixture::Sq(std::string(c.opponentMove).substr(0, 2));
    const TSquare to = fixture::Sq(std::string(c.opponentMove).substr(2, 2));
    const TSquareContent& moved = board.At(to.column, to.row);
    // The piece is looked up on its arrival square, as the move has been played. d7d5 goes from
    // row 2 to row 4 and gives file 4; d6d5 leaves 0, for none. Whether a pawn can really take is
    // left to the reference.
    if (moved && moved->kind == kPawn && (from.row - to.row == 2 || to.row - from.row == 2))
      enPassantFile = to.column;
  }
  const std::set<std::string> offered = LegalMoves(board);
  for (const std::string& m : Split(c.include)) EXPECT_TRUE(offered.count(m)) << m << " missing";
  for (const std::string& m : Split(c.exclude)) EXPECT_FALSE(offered.count(m)) << m << " offered";

  // The castling state is read from the board rather than from the case, so a right lost through
  // the opponent's move is lost for the reference too.
  const reference::Game ref(fixture::Placement(board), c.own == kWhite,
                            CastlingLetters(c.own, board.castlingState), enPassantFile);
  std::set<std::string> chess;
  for (const auto& m : ref.LegalMoves()) chess.insert(m.Name());
  EXPECT_EQ(offered, chess);
}

INSTANTIATE_TEST_SUITE_P(Positions, Legality, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // A test name may hold only letters, digits and underscores: "en
                           // passant on the a-file" becomes en_passant_on_the_a_file. Two case
                           // names that differ only in other characters would clash.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Rows 6 and 5 are ranks 3 and 4, each square there reached by the pawn of its column. The knights
// on 58 (b1) and 63 (g1) add a3, c3, f3 and h3, which makes 16 + 4 moves. The sets of the other
// squares must be empty, so a move of Black in them would fail the test.
TEST(StartingPosition, WhiteHasItsTwentyMovesInTheMoveSets) {
  TBoard board;
  board.ownColour = kWhite;
  board.NewGame();
  for (uint8_t c = 1; c <= 8; ++c)
    for (uint8_t r = 1; r <= 8; ++r) {
      TSquareSet expected = 0;
      if (r == 6 || r == 5) expected |= SquareBit(6 * 8 + c);  // the pawn on (c, 7)
      if (r == 6 && (c == 1 || c == 3)) expected |= SquareBit(7 * 8 + 2);
      if (r == 6 && (c == 6 || c == 8)) expected |= SquareBit(7 * 8 + 7);
      EXPECT_EQ(board.MoveSet(c, r), expected) << int(c) << "," << int(r);
    }
}

// White moves first, yet Black's board already offers Black's own twenty moves after NewGame.
TEST(StartingPosition, BlackSeesItsOwnMovesAfterNewGame) {
  TBoard board;
  board.ownColour = kBlack;
  board.NewGame();
  EXPECT_EQ(LegalMoves(board).size(), 20u);
  EXPECT_TRUE(LegalMoves(board).count("g8f6"));
  EXPECT_TRUE(LegalMoves(board).count("e7e5"));
}

// White leaves e5d6 unused and moves the king. Black's h7h6 is a one-row advance and opens nothing
// new, so a capture still on offer could only be left over from d7d5.
TEST(EnPassant, TheChanceEndsWithTheOpponentsNextMove) {
  TBoard board;
  fixture::Place(board, "4k3/3p3p/8/4P3/8/8/8/4K3", kWhite);
  ASSERT_EQ(fixture::Opponent(board, "d7d5"), TOutcome::GoesOn);
  EXPECT_TRUE(LegalMoves(board).count("e5d6"));
  ASSERT_EQ(fixture::Own(board, "e1e2"), TMoveResult::Normal);
  ASSERT_EQ(fixture::Opponent(board, "h7h6"), TOutcome::GoesOn);
  EXPECT_FALSE(LegalMoves(board).count("e5d6"));
  EXPECT_EQ(board.enPassantSquare, 0);
}

// The pawn lands on the empty h6 while the one it takes stands on h5, so the placement shows
// whether the right square was emptied. Captures are counted under the colour of the piece lost,
// here Black.
TEST(EnPassant, OwnCaptureRemovesThePawnBesideAndReturnsThree) {
  TBoard board;
  fixture::Place(board, "4k3/6pp/8/6P1/8/8/8/4K3", kWhite);
  ASSERT_EQ(fixture::Opponent(board, "h7h5"), TOutcome::GoesOn);
  EXPECT_EQ(fixture::Own(board, "g5h6"), TMoveResult::EnPassant);
  EXPECT_EQ(fixture::Placement(board), "4k3/6p1/7P/8/8/8/8/4K3");
  EXPECT_EQ(board.capturedCount[kPawn][kBlack], 1);
  EXPECT_EQ(board.capturedValue[kBlack], 1);
  EXPECT_EQ(board.halfmoveClock, 0);
}

// The local pawn has to make its two-row advance through Own first, as that is what opens d4e3.
// The loss is counted under White although Black's pawn arrives on e3, not on e4.
TEST(EnPassant, OpponentsCaptureRemovesTheLocalPawn) {
  TBoard board;
  fixture::Place(board, "4k3/8/8/8/3p4/8/4P3/4K3", kWhite);
  ASSERT_EQ(fixture::Own(board, "e2e4"), TMoveResult::Normal);
  EXPECT_EQ(fixture::Opponent(board, "d4e3"), TOutcome::GoesOn);
  EXPECT_EQ(fixture::Placement(board), "4k3/8/8/8/8/4p3/8/4K3");
  EXPECT_EQ(board.capturedCount[kPawn][kWhite], 1);
  EXPECT_EQ(board.capturedValue[kWhite], 1);
}

// The piece is chosen before the move, since moving and promoting happen in the one call to Own.
TEST(Promotion, LocalPawnBecomesThePromotionPiece) {
  for (const uint8_t piece : {kKnight, kBishop, kRook, kQueen}) {
    TBoard board;
    fixture::Place(board, "7k/4P3/8/8/8/8/8/K7", kWhite);
    board.promotionPiece = piece;
    EXPECT_EQ(fixture::Own(board, "e7e8"), TMoveResult::Normal);
    ASSERT_TRUE(board.At(5, 1).has_value());
    EXPECT_EQ(*board.At(5, 1), (TPiece{piece, kWhite}));
  }
}

// The announced piece is set before the move is applied. The outcome is tested only for not being
// a refusal, because the piece on e1, (5, 8), is the point here.
TEST(Promotion, OpponentsPawnBecomesTheAnnouncedPiece) {
  struct {
    uint8_t announced;
    int32_t kind;
  } const cases[] = {{kKnight, kKnight},
                     {kBishop, kBishop},
                     {kRook, kRook},
                     {kQueen, kQueen},
                     // anything that is no promotion piece makes a queen
                     {0, kQueen},
                     {kKing, kQueen},
                     {200, kQueen}};
  for (const auto& c : cases) {
    TBoard board;
    fixture::Place(board, "7K/8/8/8/8/8/4p3/k7", kWhite);
    board.opponentPromotionPiece = c.announced;
    EXPECT_NE(fixture::Opponent(board, "e2e1"), kMoveRefused);
    ASSERT_TRUE(board.At(5, 8).has_value());
    EXPECT_EQ(*board.At(5, 8), (TPiece{c.kind, kBlack})) << int(c.announced);
  }
}

// Black's last rank is row 8, the opposite end from White's, so the new rook is looked for on (5,
// 8).
TEST(Promotion, BlackLocalPawnPromotesOnRankOne) {
  TBoard board;
  fixture::Place(board, "k7/8/8/8/8/8/4p3/7K", kBlack);
  board.promotionPiece = kRook;
  EXPECT_EQ(fixture::Own(board, "e2e1"), TMoveResult::Normal);
  EXPECT_EQ(*board.At(5, 8), (TPiece{kRook, kBlack}));
}

// Each case starts with both rights and ends with an opponent's move, after which the local
// player's moves are worked out anew for the last check. Taking the rook on h1 leaves state 2, the
// queen's side only. A rook that returns to its corner does not bring the right back: h1h2 and
// h2h1 still end in 2.
TEST(CastlingRights, FollowRookAndKingMovesAndCapturesInTheCorner) {
  struct Step {
    bool own;
    const char* move;
  };
  struct {
    const char* name;
    const char* placement;
    std::vector<Step> steps;
    uint8_t state;
  } const cases[] = {
      {"rook taken in its corner", "r3k3/8/8/8/8/8/6b1/R3K2R", {{false, "g2h1"}}, 2},
      {"queen's rook taken in its corner", "4k3/8/8/8/8/8/1b6/R3K2R", {{false, "b2a1"}}, 1},
      {"queen's rook moved", "4k2r/8/8/8/8/8/8/R3K2R", {{true, "a1b1"}, {false, "h8h7"}}, 1},
      {"king's rook moved and back",
       "4k2r/8/8/8/8/8/8/R3K2R",
       {{true, "h1h2"}, {false, "h8h7"}, {true, "h2h1"}, {false, "h7h8"}},
       2},
      {"both rooks moved",
       "4k2r/8/8/8/8/8/8/R3K2R",
       {{true, "h1h2"}, {false, "h8h7"}, {true, "a1a2"}, {false, "h7h8"}},
       3},
      {"king moved", "4k2r/8/8/8/8/8/8/R3K2R", {{true, "e1f1"}, {false, "h8h7"}}, 3},
      {"own castling", "4k2r/8/8/8/8/8/8/R3K2R", {{true, "e1c1"}, {false, "h8h7"}}, 3},
  };
  for (const auto& c : cases) {
    TBoard board;
    fixture::Place(board, c.placement, kWhite, 0);
    for (const Step& step : c.steps) {
      if (step.own)
        ASSERT_NE(fixture::Own(board, step.move), kMoveRefused) << c.name << " " << step.move;
      else
        ASSERT_NE(fixture::Opponent(board, step.move), kMoveRefused) << c.name << " " << step.move;
    }
    EXPECT_EQ(board.castlingState, c.state) << c.name;
    const std::set<std::string> offered = LegalMoves(board);
    // The right alone decides here: in the cases that end in state 1, the squares f1 and g1 are
    // empty and not attacked.
    EXPECT_EQ(offered.count("e1g1") == 1, board.At(5, 8) && (c.state == 0 || c.state == 1)) << c.name;
  }
}

TEST(Castling, OwnCastlingMovesKingAndRookAndReturnsItsSide) {
  TBoard board;
  fixture::Place(board, "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 0);
  EXPECT_EQ(fixture::Own(board, "e1g1"), TMoveResult::CastleShort);
  EXPECT_EQ(fixture::Placement(board), "r3k2r/8/8/8/8/8/8/R4RK1");
  // Castling is recorded as the king's step alone, e1 to g1.
  EXPECT_EQ(board.moves.back(), (TMove{{5, 8}, {7, 8}}));
  // The first castling changed both pieces and rights, so the position is set up again for the
  // other side.
  fixture::Place(board, "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 0);
  EXPECT_EQ(fixture::Own(board, "e1c1"), TMoveResult::CastleLong);
  EXPECT_EQ(fixture::Placement(board), "r3k2r/8/8/8/8/8/8/2KR3R");
}

// Castle takes false for the opponent and true for the local player. The opponent's castling
// leaves castlingState at 0, as that field holds the local player's rights, and it counts on the
// clock, being neither a capture nor a pawn move. The local player's own castling then uses up
// both rights and gives 3.
TEST(Castling, OpponentsCastlingFromTheMessage) {
  TBoard board;
  fixture::Place(board, "r3k2r/8/8/8/8/8/8/R3K2R", kWhite, 0);
  EXPECT_EQ(board.Castle(false, TMoveResult::CastleLong), TOutcome::GoesOn);
  EXPECT_EQ(fixture::Placement(board), "2kr3r/8/8/8/8/8/8/R3K2R");
  EXPECT_EQ(board.moves.back(), (TMove{{5, 1}, {3, 1}}));
  EXPECT_EQ(board.castlingState, 0);
  EXPECT_EQ(board.halfmoveClock, 1);
  EXPECT_TRUE(LegalMoves(board).count("e1g1"));
  EXPECT_EQ(board.Castle(true, TMoveResult::CastleShort), TOutcome::GoesOn);
  EXPECT_EQ(fixture::Placement(board), "2kr3r/8/8/8/8/8/8/R4RK1");
  EXPECT_EQ(board.castlingState, 3);
}

}  // namespace
