// Move latency of two connected main windows over loopback.
//
//   move_latency_bench
//
// For 200 moves played by clicks on the mover's board (animation off), the
// time from the mouse release to the move drawn on the opponent's board and
// entered in its move list; prints p50 and p95. The games follow one line of
// quiet moves that repeats no position, and the side to move resigns after
// it, so that no end of a game interrupts the count.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "tests/app/WindowDriver.h"
#include "view/BoardView.h"
#include "view/MoveAnimation.h"
#include "rules/Board.h"
#include "tests/app/LatencyBench.h"
#include "tests/app/WorkingFolder.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "tests/app/TestScreen.h"

namespace {

using latency_bench::ConnectDirectly;
using latency_bench::Report;
using test_wait::WaitFor;

// Fifty-one half-moves without a repeated position (and short of the
// fifty-move rule).
constexpr const char* kLine =
    "e2e4 e7e5 f1d3 d8e7 g1h3 e7c5 d3c4 c5e3 d1e2 e3f3 e2d3 f8e7 d3d5 b8c6 d5d6 c6b8 d6a3 f3e3 c4e2 b8a6 "
    "h3f4 e3f3 a3a5 e7f6 e2f1 a6b4 b1a3 f3b3 h1g1 b3d3 a1b1 b4a6 a5d5 a8b8 d5d6 d3b3 d6c6 b3e6 c6a4 e6d6 "
    "a3b5 b8a8 b5a3 a6b8 a4a6 d6d4 b1a1 d4d3 f4e2 b8c6 a3b5";
constexpr int kMoves = 200;

void ClickSquare(TWindowDriver& window, const std::string& name) {
  const int column = name[0] - 'a' + 1;
  const int row = 9 - (name[1] - '0');
  const TPoint corner = window.View().geometry.SquareCorner(column, row, window.Board().ownColour);
  const int half = window.View().geometry.squareSize / 2;
  QTest::mouseClick(window.BoardImage(), Qt::LeftButton, {}, QPoint(corner.x + half, corner.y + half));
}

bool Quiet(const TWindowDriver& w) { return !w.BoardBusy() && !w.Match().Busy(); }

}  // namespace

int main(int argc, char** argv) {
  UseTestScreen();
  QApplication app(argc, argv);

  TWorkingFolder folder;
  if (!folder.Enter({"lng", "gfx"})) return 1;
  // Every question (the resignation) is answered Yes; other boxes are closed
  // with OK at once.
  folder.HandleBoxes([](const TMessageBox& box) {
    return box.buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::Ok;
  });

  TWindowDriver a, b;
  a.show();
  b.show();
  if (!ConnectDirectly(a, b)) return 1;
  for (TWindowDriver* w : {&a, &b}) {
    w->View().display.animateMoves = false;
    w->View().display.moveSounds = false;
    w->View().display.chatSounds = false;
  }

  std::vector<std::string> line;
  std::istringstream in(kLine);
  for (std::string move; in >> move;) line.push_back(move);

  std::vector<double> ms;
  while (static_cast<int>(ms.size()) < kMoves) {
    a.GameClick();
    b.GameClick();
    if (!WaitFor(
            [&] { return a.Match().GameRunning() && b.Match().GameRunning() && Quiet(a) && Quiet(b); })) {
      std::fprintf(stderr, "no game started: %d / %d / %d %d\n", static_cast<int>(a.Match().State()),
                   static_cast<int>(b.Match().State()), Quiet(a), Quiet(b));
      return 1;
    }
    TWindowDriver& white = a.Board().ownColour == kWhite ? a : b;
    TWindowDriver& black = &white == &a ? b : a;
    for (std::size_t i = 0; i < line.size() && static_cast<int>(ms.size()) < kMoves; ++i) {
      TWindowDriver& mover = i % 2 == 0 ? white : black;
      TWindowDriver& other = i % 2 == 0 ? black : white;
      // Half-moves entered in the opponent's list.
      const auto countNow = [&] {
        const auto& texts = other.Board().moveTexts;
        return texts.size() * 2 + (texts.empty() || texts.back()[kBlack].empty() ? 0 : 1);
      };
      const std::size_t entries = countNow();
      ClickSquare(mover, line[i].substr(0, 2));
      ClickSquare(mover, line[i].substr(2, 2));
      // The release of the second click has just been handled.
      QElapsedTimer clock;
      clock.start();
      if (!WaitFor([&] { return countNow() != entries; })) {
        std::fprintf(stderr, "move %s did not arrive\n", line[i].c_str());
        return 1;
      }
      ms.push_back(clock.nsecsElapsed() / 1e6);
      // The mover's pause after its move is over before the next move.
      if (!WaitFor([&] { return Quiet(a) && Quiet(b); })) return 1;
    }
    // The side to move resigns; the next game starts afresh.
    TWindowDriver& toMove = a.Board().ownTurn ? a : b;
    toMove.GameClick();
    if (!WaitFor(
            [&] { return !a.Match().GameRunning() && !b.Match().GameRunning() && Quiet(a) && Quiet(b); }))
      return 1;
  }

  const double p95 =
      Report("move latency (mouse release -> drawn on the opponent's board, animation off)", "moves", ms);
  return p95 < 150.0 ? 0 : 2;
}
