// How a game ends, seen by the program that receives the deciding move.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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
    TBoard board;
    EXPECT_EQ(fixture::Place(board, c.placement, c.own), c.outcome) << c.name;
  }
}

TEST(Evaluate, ReportsOnlyACheckThatIsNoMate) {
  struct {
    const char* placement;
    int checks;
  } const cases[] = {
      {"6k1/8/8/8/8/8/5PP1/4r1K1", 1},  // check with an escape
      {"6k1/8/8/8/8/8/5PPP/4r1K1", 0},  // checkmate
      {"6k1/8/8/8/8/8/5PPP/6K1", 0},    // no check
  };
  for (const auto& c : cases) {
    fixture::CountingWatcher watcher;
    TBoard board(&watcher);
    fixture::Place(board, c.placement, kWhite);
    EXPECT_EQ(watcher.checks, c.checks) << c.placement;
  }
}

TEST(Evaluate, BoardWithoutWatcherStillRules) {
  TBoard board;
  EXPECT_EQ(fixture::Place(board, "6k1/8/8/8/8/8/5PP1/4r1K1", kWhite), TOutcome::GoesOn);
  EXPECT_TRUE(board.InCheck());
}

// Knights out and back: the starting position comes round again every four
// half-moves.
const char* const kShuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};

TEST(Repetition, ThirdOccurrenceOnAnOpponentsMoveEndsTheGame) {
  TBoard board;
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

// Repetition as both programs of a game count it: each half-move is made on
// the mover's board and received on the other, and a move passed on time
// ("--") is recorded on both boards as the game flow records it. A position
// repeats when its pieces, the side to move, the castling rights and the open
// en-passant capture all do.
struct RepetitionCase {
  const char* name;
  const char* placement;  // White to move; nullptr for the starting position
  const char* moves;
  int threefoldAt;  // the half-move whose receiver finds the repetition; 0 for none
};

const RepetitionCase kRepetitions[] = {
    // After 1.d4 the pieces stand still, but each pass hands the move over:
    // Black to move after 1.d4 comes a third time only at the fifth half-move.
    {"passes after a move", nullptr, "d2d4 -- -- -- --", 5},
    {"passes from the start", nullptr, "-- -- -- --", 4},
    {"knights out and back", nullptr, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", 8},
    // The rook's triangle loses a tempo: the start comes back with Black to
    // move, which the start itself, White to move, does not count for. The
    // occurrences need not follow each other.
    {"the other side to move", "4k2n/8/8/8/8/8/8/R6K",
     "a1a3 h8g6 a3a2 g6h8 a2a1 e8d8 a1b1 d8e8 b1a1 e8d8 a1b1 d8e8 b1a1", 13},
    {"castling rights given up", nullptr,
     "g1f3 g8f6 h1g1 h8g8 g1h1 g8h8 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", 14},
    {"an open en-passant capture", nullptr,
     "e2e4 a7a6 e4e5 d7d5 b1c3 b8c6 c3b1 c6b8 g1f3 g8h6 f3g1 h6g8 b1c3 b8c6 c3b1 c6b8", 16},
    {"an en-passant capture not taken at once is gone", nullptr, "e2e4 a7a6 e4e5 d7d5 -- -- -- -- -- --", 9},
    {"a two-row advance with no pawn beside it opens nothing", nullptr,
     "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", 10},
    {"a pinned pawn opens nothing", "1n6/8/8/8/R3p2k/8/3P4/1N4K1",
     "d2d4 b8c6 b1c3 c6b8 c3b1 b8c6 b1c3 c6b8 c3b1", 9},
};

TEST(Repetition, BothBoardsFindTheThirdOccurrenceOfTheSamePosition) {
  for (const RepetitionCase& c : kRepetitions) {
    SCOPED_TRACE(c.name);
    fixture::TwoBoards boards;
    if (c.placement != nullptr) {
      fixture::Place(boards.white, c.placement, kWhite);
      fixture::Place(boards.black, c.placement, kBlack);
    }
    std::istringstream moves(c.moves);
    std::string move;
    int found = 0;
    for (int ply = 1; found == 0 && moves >> move; ++ply) {
      const bool whiteMoves = ply % 2 == 1;
      TBoard& mover = boards.Mover(whiteMoves);
      TBoard& receiver = boards.Receiver(whiteMoves);
      TOutcome outcome = TOutcome::GoesOn;
      if (move == "--") {
        // The passer tests nothing; the receiver tests the repetition and
        // then takes its turn.
        mover.RecordPosition();
        receiver.RecordPosition();
        if (receiver.IsThreefold()) {
          outcome = TOutcome::Threefold;
        } else {
          receiver.ClearMoveSets();
          outcome = receiver.Evaluate();
        }
      } else {
        ASSERT_EQ(fixture::Own(mover, move), TMoveResult::Normal) << move << " at " << ply;
        outcome = fixture::Opponent(receiver, move);
      }
      ASSERT_TRUE(fixture::HistoryHolds(receiver)) << ply;
      EXPECT_EQ(boards.white.History().Plies(), boards.black.History().Plies()) << ply;
      EXPECT_TRUE(boards.white.History().Positions() == boards.black.History().Positions()) << ply;
      if (outcome == TOutcome::Threefold)
        found = ply;
      else
        ASSERT_EQ(outcome, TOutcome::GoesOn) << ply;
    }
    EXPECT_EQ(found, c.threefoldAt);
  }
}

// The history through its own operations: recording, and replacing the last
// entry (as a replay that corrects the position it has just made). Replacing
// must leave the history as if the new position had been recorded instead,
// so that a later equal position is counted with it rather than stored again.
// Each record hands the move to the other side (White starts); a replacement
// keeps the side to move of the entry it replaces.
TEST(Repetition, ReplacingTheLastEntryKeepsOneEntryPerPosition) {
  // Positions by letter: a lone white king on a1, b1, c1 ... .
  auto position = [](char letter) {
    TPosition p{};
    p[letter - 'a'][7] = TPiece{kKing, kWhite};
    return p;
  };
  struct Case {
    const char* name;
    const char* steps;  // "a" start at a; "+b" record b; "=b" replace the pieces of the last by b
    std::vector<int32_t> plies;
    std::vector<int32_t> counts;
    bool threefold;
  };
  const Case cases[] = {
      {"replace by an earlier position, then record it", "a +b +c =a +b +a", {0, 1, 0, 1, 0}, {3, 2}, true},
      {"replace by a new position, then record it", "a +b =c +d +c", {0, 1, 2, 1}, {1, 2, 1}, false},
      {"replace a repeated position", "a +b +a =c +b +c", {0, 1, 2, 1, 2}, {1, 2, 2}, false},
      {"replace the start", "a =b +c +b", {0, 1, 0}, {2, 1}, false},
      {"replace twice", "a +b +c =d =a", {0, 1, 0}, {2, 1}, false},
      {"replace by the same position", "a +b =b +c +b", {0, 1, 2, 1}, {1, 2, 1}, false},
      {"an earlier position, the other side to move", "a +b =a +b", {0, 1, 2}, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    TBoard board;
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
  TBoard white;
  TBoard black;
  fixture::Place(white, "4k3/1P6/8/8/8/8/8/7K", kWhite);
  fixture::Place(black, "4k3/1P6/8/8/8/8/8/7K", kBlack);
  white.promotionPiece = kQueen;
  black.opponentPromotionPiece = kKnight;
  ASSERT_EQ(fixture::Own(white, "b7b8"), TMoveResult::Normal);
  white.At(2, 1) = TPiece{kKnight, kWhite};
  white.ReplaceLastPosition();
  ASSERT_EQ(fixture::Opponent(black, "b7b8"), TOutcome::GoesOn);
  ASSERT_TRUE(white.squares == black.squares);

  const char* const walk[] = {"e8f7", "h1g1", "f7e8", "g1h1", "e8f7", "h1g1", "f7e8", "g1h1"};
  TOutcome last = TOutcome::GoesOn;
  for (int i = 0; i < 8; ++i) {
    const bool blackMoves = i % 2 == 0;
    TBoard& mover = blackMoves ? black : white;
    TBoard& receiver = blackMoves ? white : black;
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
  TBoard board;
  fixture::Place(board, "4k3/8/8/8/8/8/8/1NB1K3", kWhite);
  board.At(2, 8) = TPiece{kBishop, kWhite};
  board.At(3, 8) = TPiece{kKnight, kWhite};
  board.RecordPosition();
  EXPECT_EQ(fixture::Counts(board), (std::vector<int32_t>{1, 1}));
  board.At(2, 8) = TPiece{kKnight, kWhite};
  board.At(3, 8) = TPiece{kBishop, kWhite};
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
    TBoard board;
    fixture::Place(board, "k6r/1p6/8/8/8/8/8/K6R", kWhite);
    board.halfmoveClock = c.clockBefore;
    EXPECT_EQ(fixture::Opponent(board, c.move), c.outcome) << c.move << " at " << int(c.clockBefore);
    EXPECT_EQ(board.halfmoveClock, c.clockAfter);
  }
}

TEST(FiftyMoves, TheMoverDoesNotTestItsOwnFiftiethHalfMove) {
  TBoard board;
  fixture::Place(board, "k6r/8/8/8/8/8/8/K6R", kWhite);
  board.halfmoveClock = 49;
  EXPECT_EQ(fixture::Own(board, "h1g1"), TMoveResult::Normal);
  EXPECT_EQ(board.halfmoveClock, 50);
}

TEST(FiftyMoves, TakesPrecedenceOverRepetition) {
  TBoard board;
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
  TBoard board;
  fixture::Place(board, "8/8/8/8/8/8/3k4/K1R5", kWhite);
  EXPECT_EQ(fixture::Opponent(board, "d2c1"), TOutcome::BareKings);
  EXPECT_EQ(board.capturedValue[kWhite], 5);
}

}  // namespace
