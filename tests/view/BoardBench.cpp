// How long a full redraw of the board image and one frame of the move
// animation take: the animation is paced by its pauses only while drawing
// stays well below them.
// Run with QT_QPA_PLATFORM=offscreen (set by default when not given).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "tests/view/ViewTestSupport.h"
#include "view/BoardAnimator.h"
#include "view/MoveList.h"

namespace {

// The starting position in the middle of a game: a selected knight with its
// moves, a threatened piece, a last move and captured pieces on both sides.
void SetUpBusyBoard(TBoard& board) {
  const int back[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
  for (int column = 1; column <= 8; ++column) {
    Put(board, column, 1, back[column - 1], kBlack);
    Put(board, column, 2, kPawn, kBlack);
    Put(board, column, 7, kPawn, kWhite);
    Put(board, column, 8, back[column - 1], kWhite);
  }
  board.ownColour = kWhite;
  board.StartHistory();
  board.selectedSquare = Square(7, 8);
  board.MoveSet(6, 6) = SquareBit(Square(7, 8));
  board.MoveSet(8, 6) = SquareBit(Square(7, 8));
  board.AttackSet(5, 7) = SquareBit(Square(2, 4));
  board.moves = {TMove{{5, 7}, {5, 5}}, TMove{{2, 1}, {3, 3}}};
  board.capturedCount[kPawn][kWhite] = 3;
  board.capturedCount[kKnight][kBlack] = 1;
  board.capturedValue[kWhite] = 3;
  board.capturedValue[kBlack] = 3;
}

void BM_DrawBoard(benchmark::State& state) {
  TBoardFixture fixture;
  fixture.game.running = true;  // a game in progress
  SetUpBusyBoard(*fixture.board);
  fixture.board->ownColour = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    fixture.view.DrawBoard(*fixture.board);
    benchmark::DoNotOptimize(fixture.image.picture().constBits());
  }
}
BENCHMARK(BM_DrawBoard)->Arg(kWhite)->Arg(kBlack)->Unit(benchmark::kMicrosecond);

void BM_DrawMoveList(benchmark::State& state) {
  TBoardFixture fixture;
  TImage panel;
  TMoveList list(*fixture.board, fixture.view, panel, TestText);
  list.SetCapacity(false);
  for (int n = 1; n <= 20; ++n) fixture.board->moveTexts.push_back({"Nxe5+", "exd8=Q+"});
  fixture.board->StartHistory();
  for (int ply = 1; ply <= 40; ++ply) fixture.board->RecordPosition();
  list.AfterReplay(40);
  for (auto _ : state) {
    list.DrawMoveList(1, 15);
    benchmark::DoNotOptimize(panel.picture().constBits());
  }
}
BENCHMARK(BM_DrawMoveList)->Unit(benchmark::kMicrosecond);

// One frame of the move animation: the copy of the board image, then the
// moving piece (and a castling's rook) over it. The frames are 5 ms apart, so
// a frame must stay well below a millisecond for the designed speed.
void BM_AnimationFrame(benchmark::State& state) {
  TBoardFixture fixture;
  fixture.game.running = true;  // a game in progress
  SetUpBusyBoard(*fixture.board);
  fixture.view.DrawBoard(*fixture.board);
  const QImage background = fixture.image.picture().copy();
  const bool castling = state.range(0) != 0;
  const QImage& king = fixture.view.Picture(kKing, kWhite);
  const QImage& rook = fixture.view.Picture(kRook, kWhite);
  TFrame frame{{210, 412}, {360, 412}};
  for (auto _ : state) {
    DrawAnimationFrame(fixture.image.picture(), background, frame, king, castling ? &rook : nullptr);
    frame.piece.x = frame.piece.x == 210 ? 214 : 210;
    frame.rook.x = frame.rook.x == 360 ? 356 : 360;
    benchmark::DoNotOptimize(fixture.image.picture().constBits());
  }
}
BENCHMARK(BM_AnimationFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
