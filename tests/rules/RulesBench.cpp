// One half-move as each program makes it: the receiver applies the opponent's
// move (ApplyOpponentMove with its evaluation, or Castle), the mover makes its
// own (MakeOwnMove with its texts). Played over openings and middlegames of
// real games, two boards playing them against each other.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "rules/Board.h"

namespace {

// Moves as from and to squares ("e2e4"); castling is the king's move.
const char* const kGames[] = {
    // Paris 1858, the opera game.
    "e2e4 e7e5 g1f3 d7d6 d2d4 c8g4 d4e5 g4f3 d1f3 d6e5 f1c4 g8f6 f3b3 d8e7 b1c3 c7c6 c1g5 b7b5 c3b5 c6b5 "
    "c4b5 b8d7 e1c1 a8d8 d1d7 d8d7 h1d1 e7e6 b5d7 f6d7 b3b8 d7b8 d1d8",
    // Queen's Gambit Declined, orthodox defence.
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 a1c1 c7c6 f1d3 d5c4 d3c4 f6d5 g5e7 d8e7 "
    "e1g1 d5c3 c1c3 e6e5 d1c2 e5e4 f3d2",
    // Sicilian Najdorf, English attack.
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6 f2f3 f8e7 d1d2 e8g8 e1c1 b8d7 "
    "g2g4 b7b5 g4g5 b5b4 c3e2 f6e8 f3f4 a6a5 f4f5 e6b3 a2b3",
    // French advance with an en-passant capture.
    "e2e4 d7d5 e4e5 f7f5 e5f6 g8f6 d2d4 e7e6 g1f3 f8d6 f1d3 e8g8 e1g1 c7c5 d4c5 d6c5 c1g5 b8c6 b1c3 h7h6",
};

struct HalfMove {
  uint8_t fc, fr, tc, tr;
};

std::vector<std::vector<HalfMove>> Games() {
  std::vector<std::vector<HalfMove>> out;
  for (const char* text : kGames) {
    std::istringstream in(text);
    std::vector<HalfMove> game;
    for (std::string m; in >> m;)
      game.push_back({static_cast<uint8_t>(m[0] - 'a' + 1), static_cast<uint8_t>('9' - m[1]),
                      static_cast<uint8_t>(m[2] - 'a' + 1), static_cast<uint8_t>('9' - m[3])});
    out.push_back(game);
  }
  return out;
}

// Plays every game between two boards; `measureReceiver` times the
// receiving board's half-move, otherwise the mover's.
void PlayGames(benchmark::State& state, bool measureReceiver) {
  const auto games = Games();
  TBoard white;
  TBoard black;
  white.ownColour = kWhite;
  black.ownColour = kBlack;
  size_t game = 0;
  size_t ply = games[0].size();
  int64_t halfMoves = 0;
  for (auto _ : state) {
    if (ply == games[game].size()) {
      game = (game + 1) % games.size();
      ply = 0;
      white.NewGame();
      black.NewGame();
    }
    const HalfMove m = games[game][ply];
    TBoard& mover = ply % 2 == 0 ? white : black;
    TBoard& receiver = ply % 2 == 0 ? black : white;
    ++ply;

    mover.SelectSquare(m.fc, m.fr);
    auto start = std::chrono::steady_clock::now();
    const TMoveResult result = mover.MakeOwnMove(m.tc, m.tr);
    auto end = std::chrono::steady_clock::now();
    if (result == kMoveRefused) {
      state.SkipWithError("a move of the benchmark games was refused");
      break;
    }
    mover.ClearSelection();
    const std::chrono::duration<double> own = end - start;

    start = std::chrono::steady_clock::now();
    const TOutcome outcome = result == TMoveResult::CastleShort || result == TMoveResult::CastleLong
                                 ? receiver.Castle(false, result)
                                 : receiver.ApplyOpponentMove(m.fc, m.fr, m.tc, m.tr);
    end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(outcome);
    const std::chrono::duration<double> received = end - start;
    receiver.EnterOpponentText(mover.MoveText(mover.LastMoveRow(), mover.ownColour, true), true);
    receiver.EnterOpponentText(mover.MoveText(mover.LastMoveRow(), mover.ownColour, false), false);

    state.SetIterationTime(measureReceiver ? received.count() : own.count());
    ++halfMoves;
  }
  state.SetItemsProcessed(halfMoves);
}

void BM_ApplyOpponentMove(benchmark::State& state) { PlayGames(state, true); }
void BM_MakeOwnMove(benchmark::State& state) { PlayGames(state, false); }

BENCHMARK(BM_ApplyOpponentMove)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeOwnMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
