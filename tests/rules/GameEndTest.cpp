// How a game ends, seen by the program that receives the deciding move.
#include <gtest/gtest.h>

#include "tests/rules/Fixture.h"

namespace {

struct Outcome {
  const char* name;
  const char* placement;
  uint8_t own;
  TOutcome outcome;
};

const Outcome kOutcomes[] = {
    {"back-rank mate", "6k1/8/8/8/8/8/5PPP/4r1K1", kWhite, TOutcome::Checkmate},
    {"check with an escape goes on", "6k1/8/8/8/8/8/5PP1/4r1K1", kWhite, TOutcome::GoesOn},
    {"only capture of the checker is by a pinned knight", "k6r/8/8/8/8/8/6PN/5r1K", kWhite,
     TOutcome::Checkmate},
    {"lone king without a move", "7k/8/8/8/8/1q6/8/K7", kWhite, TOutcome::Stalemate},
    {"stalemate with a blocked pawn left", "7k/8/8/8/8/7p/5q1P/7K", kWhite, TOutcome::Stalemate},
    {"black lone king stalemated", "k7/P7/1K6/8/8/8/8/3B4", kBlack, TOutcome::Stalemate},
    {"black stalemated with a blocked pawn", "k7/P6p/1K5P/8/8/8/8/3B4", kBlack, TOutcome::Stalemate},
    {"bare kings", "7k/8/8/8/8/8/8/K7", kWhite, TOutcome::BareKings},
    {"king and bishop against king plays on", "7k/8/8/8/8/8/8/KB6", kWhite, TOutcome::GoesOn},
    {"king and knight against king plays on", "7k/8/8/8/8/8/8/Kn6", kWhite, TOutcome::GoesOn},
    {"blocked pawns but a free king plays on", "7k/8/8/8/8/7p/7P/6K1", kWhite, TOutcome::GoesOn},
    {"black checkmated", "R5k1/5ppp/8/8/8/8/8/6K1", kBlack, TOutcome::Checkmate},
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
    if (c.shown) EXPECT_EQ(host.shown[0], "Check!");
  }
}

TEST(Evaluate, BoardWithoutHostShowsNothingAndStillRules) {
  TSachovnica board;
  EXPECT_EQ(fixture::Place(board, "6k1/8/8/8/8/8/5PP1/4r1K1", kWhite), TOutcome::GoesOn);
  EXPECT_TRUE(board.InCheck());
}

// Knights out and back: the starting position comes round again every four
// half-moves.
const char* const kShuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};

TEST(Repetition, ThirdOccurrenceOnAnOpponentsMoveEndsTheGame) {
  TSachovnica board;
  board.ownColour = kWhite;
  board.NewGame();
  std::vector<TOutcome> outcomes;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; i += 2) {
      ASSERT_EQ(fixture::Own(board, kShuffle[i]), TMoveResult::Normal);
      outcomes.push_back(fixture::Opponent(board, kShuffle[i + 1]));
    }
  }
  EXPECT_EQ(outcomes, (std::vector<TOutcome>{TOutcome::GoesOn, TOutcome::GoesOn, TOutcome::GoesOn,
                                             TOutcome::Threefold}));
  EXPECT_EQ(fixture::Counts(board), (std::vector<int32_t>{3, 2, 2, 2}));
  EXPECT_EQ(board.History().Plies(), (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
  EXPECT_EQ(board.History().Occurrences(8), 3);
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
  TMoveResult last = TMoveResult::Normal;
  for (const auto& s : steps) {
    if (s.own) {
      last = fixture::Own(board, s.move);
      ASSERT_NE(last, kMoveRefused) << s.move;
    } else {
      ASSERT_EQ(fixture::Opponent(board, s.move), TOutcome::GoesOn) << s.move;
    }
  }
  EXPECT_EQ(board.History().Positions()[0].count, 3);
  EXPECT_EQ(last, TMoveResult::Normal);  // the mover does not test: its opponent will
  EXPECT_TRUE(board.IsThreefold());
}

// The history through its own operations: recording, and replacing the last
// entry (as a replay that corrects the position it has just made). Replacing
// must leave the history as if the new position had been recorded instead,
// so that a later equal position is counted with it rather than stored again.
TEST(Repetition, ReplacingTheLastEntryKeepsOneEntryPerPosition) {
  // Positions by letter: a lone white king on a1, b1, c1 ... .
  auto position = [](char letter) {
    TPozicia p{};
    p[letter - 'a'][7] = TKamen{kKing, kWhite};
    return p;
  };
  struct Case {
    const char* name;
    const char* steps;  // "a" start at a; "+b" record b; "=b" replace the last by b
    std::vector<int32_t> plies;
    std::vector<int32_t> counts;
    bool threefold;
  };
  const Case cases[] = {
      {"replace by an earlier position, then record it", "a +b =a +a", {0, 0, 0}, {3}, true},
      {"replace by a new position, then record it", "a +b =c +c", {0, 1, 1}, {1, 2}, false},
      {"replace a repeated position", "a +b +a =b +b", {0, 1, 1, 1}, {1, 3}, true},
      {"replace the start", "a =b +b", {0, 0}, {2}, false},
      {"replace twice", "a +b =c =a", {0, 0}, {2}, false},
      {"replace by the same position", "a +b =b +b", {0, 1, 1}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    TSachovnica board;
    for (const char* step = c.steps; *step; ++step) {
      if (*step == ' ') continue;
      if (*step == '+' || *step == '=') {
        board.squares = position(step[1]);
        if (*step == '+')
          board.RecordPosition();
        else
          board.ReplaceLastPosition();
        ++step;
      } else {
        board.squares = position(*step);
        board.StartHistory();
      }
      ASSERT_TRUE(fixture::HistoryHolds(board)) << c.name << " at " << step;
    }
    EXPECT_EQ(board.History().Plies(), c.plies) << c.name;
    EXPECT_EQ(fixture::Counts(board), c.counts) << c.name;
    EXPECT_EQ(board.IsThreefold(), c.threefold) << c.name;
    EXPECT_TRUE(*board.History().PositionAfter(board.LastPly()) == board.squares) << c.name;
  }
}

// White's replay promotes with its usual piece and then corrects the piece on
// the square, replacing the position it has just recorded; Black's board takes
// the promotion to a knight directly. The kings then walk out and back twice:
// both boards must keep the same history and see the repetition together.
TEST(Repetition, BothBoardsAgreeAfterACorrectedPosition) {
  TSachovnica white;
  TSachovnica black;
  fixture::Place(white, "4k3/1P6/8/8/8/8/8/7K", kWhite);
  fixture::Place(black, "4k3/1P6/8/8/8/8/8/7K", kBlack);
  white.promotionPiece = kQueen;
  black.opponentPromotionPiece = kKnight;
  ASSERT_EQ(fixture::Own(white, "b7b8"), TMoveResult::Normal);
  white.At(2, 1) = TKamen{kKnight, kWhite};
  white.ReplaceLastPosition();
  ASSERT_EQ(fixture::Opponent(black, "b7b8"), TOutcome::GoesOn);
  ASSERT_TRUE(white.squares == black.squares);

  const char* const walk[] = {"e8f7", "h1g1", "f7e8", "g1h1", "e8f7", "h1g1", "f7e8", "g1h1"};
  TOutcome last = TOutcome::GoesOn;
  for (int i = 0; i < 8; ++i) {
    const bool blackMoves = i % 2 == 0;
    TSachovnica& mover = blackMoves ? black : white;
    TSachovnica& receiver = blackMoves ? white : black;
    ASSERT_EQ(fixture::Own(mover, walk[i]), TMoveResult::Normal) << walk[i];
    last = fixture::Opponent(receiver, walk[i]);
    ASSERT_TRUE(fixture::HistoryHolds(white)) << walk[i];
    EXPECT_EQ(white.History().Plies(), black.History().Plies()) << walk[i];
    EXPECT_TRUE(white.History().Positions() == black.History().Positions()) << walk[i];
    EXPECT_EQ(white.IsThreefold(), black.IsThreefold()) << walk[i];
    if (i < 7) {
      EXPECT_EQ(last, TOutcome::GoesOn) << walk[i];
    }
  }
  // White's last step brings back the position after the promotion for the
  // third time (plies 1, 5 and 9): Black, who receives it, ends the game.
  EXPECT_EQ(last, TOutcome::Threefold);
  EXPECT_EQ(black.History().Occurrences(black.LastPly()), 3);
  EXPECT_EQ(black.History().Plies()[1], black.History().Plies()[9]);
}

TEST(Repetition, SwappedKnightAndBishopAreADifferentPosition) {
  TSachovnica board;
  fixture::Place(board, "4k3/8/8/8/8/8/8/1NB1K3", kWhite);
  board.At(2, 8) = TKamen{kBishop, kWhite};
  board.At(3, 8) = TKamen{kKnight, kWhite};
  board.RecordPosition();
  EXPECT_EQ(fixture::Counts(board), (std::vector<int32_t>{1, 1}));
  board.At(2, 8) = TKamen{kKnight, kWhite};
  board.At(3, 8) = TKamen{kBishop, kWhite};
  board.RecordPosition();
  EXPECT_EQ(fixture::Counts(board), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(board.History().Plies(), (std::vector<int32_t>{0, 1, 0}));
}

TEST(FiftyMoves, FiftiethHalfMoveOnAnOpponentsMoveEndsTheGame) {
  struct {
    uint8_t clockBefore;
    const char* move;
    TOutcome outcome;
    uint8_t clockAfter;
  } const cases[] = {
      {48, "h8g8", TOutcome::GoesOn, 49},       {49, "h8g8", TOutcome::FiftyMoves, 50},
      {49, "b7b6", TOutcome::GoesOn, 0},         // a pawn move starts the count again
      {49, "h8h1", TOutcome::GoesOn, 0},         // so does a capture
      {255, "h8g8", TOutcome::FiftyMoves, 255},  // the count stops at its top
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
  EXPECT_EQ(fixture::Own(board, "h1g1"), TMoveResult::Normal);
  EXPECT_EQ(board.halfmoveClock, 50);
}

TEST(FiftyMoves, TakesPrecedenceOverRepetition) {
  TSachovnica board;
  board.ownColour = kWhite;
  board.NewGame();
  board.halfmoveClock = 42;
  TOutcome last = TOutcome::GoesOn;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 4; i += 2) {
      ASSERT_EQ(fixture::Own(board, kShuffle[i]), TMoveResult::Normal);
      last = fixture::Opponent(board, kShuffle[i + 1]);
    }
  EXPECT_TRUE(board.IsThreefold());
  EXPECT_EQ(board.halfmoveClock, 50);
  EXPECT_EQ(last, TOutcome::FiftyMoves);
}

TEST(Outcome, OpponentsCaptureLeavingBareKingsIsADraw) {
  TSachovnica board;
  fixture::Place(board, "8/8/8/8/8/8/3k4/K1R5", kWhite);
  EXPECT_EQ(fixture::Opponent(board, "d2c1"), TOutcome::BareKings);
  EXPECT_EQ(board.capturedValue[kWhite], 5);
}

}  // namespace
