// How a game ends, seen by the program that receives the deciding move.
#include <gtest/gtest.h>

#include "tests/rules/Fixture.h"

namespace {

struct Outcome {
  const char* name;
  const char* placement;
  uint8_t own;
  uint8_t outcome;
};

const Outcome kOutcomes[] = {
    {"back-rank mate", "6k1/8/8/8/8/8/5PPP/4r1K1", kWhite, kOutcomeCheckmate},
    {"check with an escape goes on", "6k1/8/8/8/8/8/5PP1/4r1K1", kWhite, kOutcomeGoesOn},
    {"only capture of the checker is by a pinned knight", "k6r/8/8/8/8/8/6PN/5r1K", kWhite,
     kOutcomeCheckmate},
    {"lone king without a move", "7k/8/8/8/8/1q6/8/K7", kWhite, kOutcomeStalemate},
    {"stalemate with a blocked pawn left", "7k/8/8/8/8/7p/5q1P/7K", kWhite, kOutcomeStalemate},
    {"black lone king stalemated", "k7/P7/1K6/8/8/8/8/3B4", kBlack, kOutcomeStalemate},
    {"black stalemated with a blocked pawn", "k7/P6p/1K5P/8/8/8/8/3B4", kBlack, kOutcomeStalemate},
    {"bare kings", "7k/8/8/8/8/8/8/K7", kWhite, kOutcomeBareKings},
    {"king and bishop against king plays on", "7k/8/8/8/8/8/8/KB6", kWhite, kOutcomeGoesOn},
    {"king and knight against king plays on", "7k/8/8/8/8/8/8/Kn6", kWhite, kOutcomeGoesOn},
    {"blocked pawns but a free king plays on", "7k/8/8/8/8/7p/7P/6K1", kWhite, kOutcomeGoesOn},
    {"black checkmated", "R5k1/5ppp/8/8/8/8/8/6K1", kBlack, kOutcomeCheckmate},
};

TEST(Evaluate, ClassifiesThePosition) {
  for (const Outcome& c : kOutcomes) {
    TSachovnica board;
    EXPECT_EQ(fixture::Place(board, c.placement, c.own), c.outcome) << c.name;
  }
}

TEST(Evaluate, ShowsTheCheckNoticeOnlyForACheckThatIsNoMate) {
  struct {
    const char* placement;
    bool checkNotice;
    const char* text;
    size_t shown;
  } const cases[] = {
      {"6k1/8/8/8/8/8/5PP1/4r1K1", true, "Check!", 1},   // check with an escape
      {"6k1/8/8/8/8/8/5PP1/4r1K1", false, "Check!", 0},  // notice switched off
      {"6k1/8/8/8/8/8/5PP1/4r1K1", true, "", 0},         // no text in this language
      {"6k1/8/8/8/8/8/5PPP/4r1K1", true, "Check!", 0},   // checkmate
      {"6k1/8/8/8/8/8/5PPP/6K1", true, "Check!", 0},     // no check
  };
  for (const auto& c : cases) {
    fixture::RecordingHost host;
    host.checkText = c.text;
    TSachovnica board(&host);
    board.checkNotice = c.checkNotice;
    fixture::Place(board, c.placement, kWhite);
    ASSERT_EQ(host.shown.size(), c.shown) << c.placement;
    if (c.shown) {
      EXPECT_EQ(host.shown[0], "Morvane|Check!|" + std::to_string(static_cast<int>(TMsgIcon::Information)));
    }
  }
}

TEST(Evaluate, BoardWithoutHostShowsNothingAndStillRules) {
  TSachovnica board;
  EXPECT_EQ(fixture::Place(board, "6k1/8/8/8/8/8/5PP1/4r1K1", kWhite), kOutcomeGoesOn);
  EXPECT_TRUE(board.InCheck());
}

// Knights out and back: the starting position comes round again every four
// half-moves.
const char* const kShuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};

TEST(Repetition, ThirdOccurrenceOnAnOpponentsMoveEndsTheGame) {
  TSachovnica board;
  board.ownColour = kWhite;
  board.NewGame();
  std::vector<uint8_t> outcomes;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; i += 2) {
      ASSERT_EQ(fixture::Own(board, kShuffle[i]), kMoveNormal);
      outcomes.push_back(fixture::Opponent(board, kShuffle[i + 1]));
    }
  }
  EXPECT_EQ(outcomes,
            (std::vector<uint8_t>{kOutcomeGoesOn, kOutcomeGoesOn, kOutcomeGoesOn, kOutcomeThreefold}));
  EXPECT_EQ(board.positionCounts[0], 3);
  EXPECT_EQ(board.positionHistory, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
  EXPECT_EQ(board.positions.size(), 4u);
}

TEST(Repetition, TheOccurrencesNeedNotFollowEachOtherNorTheSideToMove) {
  // The rook goes round a triangle while Black's knight goes out and back:
  // the start comes round with the other side to move, then once more after
  // other moves in between.
  TSachovnica board;
  fixture::Place(board, "4k2n/8/8/8/8/8/8/R6K", kWhite);
  const struct {
    bool own;
    const char* move;
  } steps[] = {{true, "a1a3"},  {false, "h8g6"}, {true, "a3a2"},  {false, "g6h8"}, {true, "a2a1"},
               {false, "e8d8"}, {true, "a1b1"},  {false, "d8e8"}, {true, "b1a1"}};
  uint8_t last = kOutcomeGoesOn;
  for (const auto& s : steps) {
    last = s.own ? fixture::Own(board, s.move) : fixture::Opponent(board, s.move);
    ASSERT_NE(last, kMoveRefused) << s.move;
  }
  EXPECT_EQ(board.positionCounts[0], 3);
  EXPECT_EQ(last, kMoveNormal);  // the mover does not test: its opponent will
  EXPECT_TRUE(board.IsThreefold());
}

TEST(Repetition, SwappedKnightAndBishopAreADifferentPosition) {
  TSachovnica board;
  fixture::Place(board, "4k3/8/8/8/8/8/8/1NB1K3", kWhite);
  board.At(2, 8) = TKamen{kBishop, kWhite};
  board.At(3, 8) = TKamen{kKnight, kWhite};
  board.RecordPosition();
  EXPECT_EQ(board.positions.size(), 2u);
  EXPECT_EQ(board.positionCounts, (std::vector<int32_t>{1, 1}));
  board.At(2, 8) = TKamen{kKnight, kWhite};
  board.At(3, 8) = TKamen{kBishop, kWhite};
  board.RecordPosition();
  EXPECT_EQ(board.positionCounts, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(board.positionHistory, (std::vector<int32_t>{0, 1, 0}));
}

TEST(FiftyMoves, FiftiethHalfMoveOnAnOpponentsMoveEndsTheGame) {
  struct {
    uint8_t clockBefore;
    const char* move;
    uint8_t outcome;
    uint8_t clockAfter;
  } const cases[] = {
      {48, "h8g8", kOutcomeGoesOn, 49},       {49, "h8g8", kOutcomeFiftyMoves, 50},
      {49, "b7b6", kOutcomeGoesOn, 0},         // a pawn move starts the count again
      {49, "h8h1", kOutcomeGoesOn, 0},         // so does a capture
      {255, "h8g8", kOutcomeFiftyMoves, 255},  // the count stops at its top
  };
  for (const auto& c : cases) {
    TSachovnica board;
    fixture::Place(board, "k6r/1p6/8/8/8/8/8/K6R", kWhite);
    board.halfmoveClock = c.clockBefore;
    EXPECT_EQ(fixture::Opponent(board, c.move), c.outcome) << c.move << " at " << int(c.clockBefore);
    EXPECT_EQ(board.halfmoveClock, c.clockAfter);
  }
}

TEST(FiftyMoves, TheMoverDoesNotTestItsOwnFiftiethHalfMove) {
  TSachovnica board;
  fixture::Place(board, "k6r/8/8/8/8/8/8/K6R", kWhite);
  board.halfmoveClock = 49;
  EXPECT_EQ(fixture::Own(board, "h1g1"), kMoveNormal);
  EXPECT_EQ(board.halfmoveClock, 50);
}

TEST(FiftyMoves, TakesPrecedenceOverRepetition) {
  TSachovnica board;
  board.ownColour = kWhite;
  board.NewGame();
  board.halfmoveClock = 42;
  uint8_t last = kOutcomeGoesOn;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 4; i += 2) {
      ASSERT_EQ(fixture::Own(board, kShuffle[i]), kMoveNormal);
      last = fixture::Opponent(board, kShuffle[i + 1]);
    }
  EXPECT_TRUE(board.IsThreefold());
  EXPECT_EQ(board.halfmoveClock, 50);
  EXPECT_EQ(last, kOutcomeFiftyMoves);
}

TEST(Outcome, OpponentsCaptureLeavingBareKingsIsADraw) {
  TSachovnica board;
  fixture::Place(board, "8/8/8/8/8/8/3k4/K1R5", kWhite);
  EXPECT_EQ(fixture::Opponent(board, "d2c1"), kOutcomeBareKings);
  EXPECT_EQ(board.capturedValue[kWhite], 5);
}

}  // namespace
