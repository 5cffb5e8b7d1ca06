// How fast a game goes on again after its link was lost: two main windows
// over loopback, the joiner's path through a relay that the program takes
// down and brings back, as a network that goes away and returns.
//
//   resume_bench [runs]                            (default 20, at most 38)
//
// A timed game runs with a few moves on the board. Each run the relay cuts
// both connections and refuses new ones until both windows are restoring
// the link; then it listens again on the same port. The time measured is
// from the relay's accept of the joiner's redial (the redialing client's
// successful connect; the redial interval before it is not counted) to the
// game going on on both boards; prints p50, p95 and the largest. A move is
// played after every run, so that each resume has new history to agree on.
// Exits 2 when the median is 1 s or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "tests/app/WindowDriver.h"
#include "net/Connection.h"
#include "view/BoardView.h"
#include "view/MoveAnimation.h"
#include "rules/Board.h"
#include "tests/Relay.h"
#include "tests/TestPorts.h"
#include "tests/app/LatencyBench.h"
#include "tests/app/WorkingFolder.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "tests/app/TestScreen.h"

namespace {

using latency_bench::Percentile;
using latency_bench::Report;
using test_wait::WaitFor;
using Clock = std::chrono::steady_clock;

// Knights out and back: quiet moves, enough for the runs, repeating no
// position before the threefold rule could end the game (each cycle of four
// moves by a side differs by the pawn moved before it).
const std::vector<std::string> kMoves = {
    "e2e4", "e7e5", "g1f3", "b8c6", "f3g1", "c6b8", "d2d3", "d7d6", "g1f3", "b8c6", "f3g1",
    "c6b8", "c2c3", "c7c6", "g1f3", "b8a6", "f3g1", "a6b8", "b2b3", "b7b6", "g1f3", "b8d7",
    "f3g1", "d7b8", "a2a3", "a7a6", "g1f3", "g8f6", "f3g1", "f6g8", "h2h3", "h7h6", "g1f3",
    "g8f6", "f3g1", "f6g8", "g2g3", "g7g6", "g1f3", "g8f6", "f3g1", "f6g8"};

void ClickSquare(TWindowDriver& window, const std::string& square) {
  const TPoint corner = window.View().geometry.SquareCorner(square[0] - 'a' + 1, 9 - (square[1] - '0'),
                                                            window.Board().ownColour);
  const int half = window.View().geometry.squareSize / 2;
  QTest::mouseClick(window.BoardImage(), Qt::LeftButton, {}, QPoint(corner.x + half, corner.y + half));
}

bool Quiet(const TWindowDriver& w) { return !w.BoardBusy() && !w.Match().Busy(); }
bool Playing(const TWindowDriver& w) { return w.Match().GameRunning() && !w.Reconnecting(); }

}  // namespace

int main(int argc, char** argv) {
  UseTestScreen();
  // The line of moves holds enough for this many runs.
  const int runs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 38) : 20;
  QApplication app(argc, argv);

  TWorkingFolder folder;
  if (!folder.Enter({"lng", "gfx"})) return 1;
  folder.HandleBoxes([](const TMessageBox&) { return TMsgResult::Ok; });

  TWindowDriver a, b;
  a.show();
  b.show();
  for (TWindowDriver* w : {&a, &b}) {
    w->View().display.animateMoves = false;
    w->View().display.moveSounds = false;
    w->View().display.chatSounds = false;
  }

  // The server listens; the client joins through the relay, on a port of
  // the relay's that stays the same when it comes back.
  std::uint16_t port = 0;
  std::unique_ptr<TConnection> listening = test_ports::ListeningServer("Alica", port, "0.0.0.0");
  relay::TRelay path(port, relay::TRelay::PassThrough);
  if (!listening || !path.Start(test_ports::FreePort())) return 1;
  a.SetConnection(std::move(listening));
  b.SetConnection(
      std::make_unique<TConnection>(false, "Klient", "Boris", std::to_string(path.Port()), "127.0.0.1"));
  if (!WaitFor([&] { return b.Connection()->connected.load(); })) return 1;
  b.ConnectionMade("FJOIN_CHAT_CONNECTION_OK");
  if (!WaitFor([&] { return a.Connection()->connected.load(); })) return 1;
  a.ConnectionMade("FCREATE_CHAT_CONNECTION_OK");
  if (!WaitFor([&] { return a.Restore().ResumeCapable() && b.Restore().ResumeCapable(); })) {
    std::fprintf(stderr, "the two windows do not resume games on this link\n");
    return 1;
  }

  // Ten minutes each for the whole game.
  a.Match().NextTerms().timeMode = 2;
  a.Match().NextTerms().limitSeconds = 10 * 60;
  a.GameClick();
  b.GameClick();
  if (!WaitFor([&] { return Playing(a) && Playing(b) && Quiet(a) && Quiet(b); })) return 1;
  TWindowDriver& white = a.Board().ownColour == kWhite ? a : b;
  TWindowDriver& black = &white == &a ? b : a;
  std::size_t played = 0;
  const auto playMove = [&] {
    TWindowDriver& mover = played % 2 == 0 ? white : black;
    TWindowDriver& other = played % 2 == 0 ? black : white;
    const std::string& move = kMoves[played++ % kMoves.size()];
    ClickSquare(mover, move.substr(0, 2));
    ClickSquare(mover, move.substr(2, 2));
    return WaitFor([&] { return other.Board().ownTurn && Quiet(a) && Quiet(b); });
  };
  for (int i = 0; i < 4; ++i)
    if (!playMove()) return 1;

  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    path.Cut();
    path.Down(true);
    if (!WaitFor([&] { return a.Reconnecting() && b.Reconnecting(); })) {
      std::fprintf(stderr, "run %d: the loss was not seen on both sides\n", run);
      return 1;
    }
    if (!path.Down(false)) return 1;
    // Each side's moment of going on, seen from the event loop.
    Clock::time_point on[2];
    if (!WaitFor(
            [&] {
              for (TWindowDriver* w : {&a, &b})
                if (on[w == &b] == Clock::time_point{} && Playing(*w)) on[w == &b] = Clock::now();
              return on[0] != Clock::time_point{} && on[1] != Clock::time_point{};
            },
            std::chrono::seconds(30))) {
      std::fprintf(stderr, "run %d: the game did not go on (%d %d)\n", run, Playing(a), Playing(b));
      return 1;
    }
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::max(on[0], on[1]) - path.LastAccepted()).count());
    if (!WaitFor([&] { return Quiet(a) && Quiet(b); }) || !playMove()) {
      std::fprintf(stderr, "run %d: no move after the resume\n", run);
      return 1;
    }
  }

  Report("resume (the redialing joiner's connect -> the game going on on both boards)", "runs", ms);
  std::sort(ms.begin(), ms.end());
  return Percentile(ms, 0.5) < 1000.0 ? 0 : 2;
}
