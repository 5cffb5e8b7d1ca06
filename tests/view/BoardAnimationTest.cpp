// The move animation: the steps and frames of the designed examples, worked
// out without a window, and the animation running frame by frame from the
// event loop on the board image, with the pause that may follow it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "view/MoveAnimation.h"
#include "tests/WaitFor.h"
#include "tests/view/ViewTestSupport.h"
#include "view/BoardAnimator.h"

namespace {

using test_wait::WaitFor;

TPictureSizes TestSizes() {
  TPictureSizes sizes{};
  for (auto& kind : sizes)
    for (auto& size : kind) size = {kPictureWidth, kPictureHeight};
  return sizes;
}

// The top-left point of a test picture centred in a square.
TPoint PicturePoint(const TBoard& board, int column, int row) {
  const TPoint corner = TBoardGeometry{}.SquareCorner(column, row, board.ownColour);
  return {corner.x + (50 - kPictureWidth) / 2, corner.y + (50 - kPictureHeight) / 2};
}

// A game in progress from the starting position, the local player to move
// (the view, where there is one, is told that it runs).
void StartGame(TBoard& board, uint8_t ownColour) {
  board.ownColour = ownColour;
  board.NewGame();
  board.ownTurn = true;
}

// A history of one position holding just the given pieces, for moves that
// have not been applied yet (back = 0).
void SetUpSingle(TBoard& board, uint8_t ownColour, std::vector<std::pair<TSquare, TPiece>> pieces) {
  board.ownColour = ownColour;
  TPosition position{};
  for (const auto& [square, piece] : pieces) position[square.column - 1][square.row - 1] = piece;
  board.squares = position;
  board.StartHistory();
}

// An own move made the way a click makes it: select, then MakeOwnMove.
void OwnMove(TBoard& board, uint8_t fc, uint8_t fr, uint8_t tc, uint8_t tr) {
  board.SelectSquare(fc, fr);
  ASSERT_TRUE(board.IsMoveTarget(tc, tr));
  ASSERT_NE(board.MakeOwnMove(tc, tr), TMoveResult::Refused);
}

// Takes the pieces off the given columns of the local player's back rank, so
// that the king may castle, and rebuilds the legal moves.
void ClearBackRank(TBoard& board, std::initializer_list<int> columns) {
  const int rank = board.ownColour == kWhite ? 8 : 1;
  for (const int column : columns) board.At(column, rank).reset();
  board.Evaluate();
}

}  // namespace

// ---- Steps and frames ----

TEST(AnimationSteps, FourPixelsAlongTheLineRoundedHalfToEven) {
  struct Case {
    int32_t delta;
    double distance;
    int32_t step;
  };
  const double knight = std::sqrt(50.0 * 50 + 100.0 * 100);  // 111.8
  const double diagonal = std::sqrt(2.0) * 350;
  for (const Case& c : {Case{50, knight, 2}, Case{-100, knight, 4}, Case{350, diagonal, 3}, Case{350, 350, 4},
                        Case{0, 350, 0}, Case{5, 8, 2} /* 2.5 */, Case{7, 8, 4} /* 3.5 */,
                        Case{3, 8, 2} /* 1.5 */, Case{0, 0, 0}}) {
    EXPECT_EQ(AnimationStep(c.delta, c.distance), c.step) << c.delta << " over " << c.distance;
  }
}

TEST(AnimationFrames, DesignedExamples) {
  struct Case {
    const char* name;
    uint8_t ownColour;
    TSquare from, to;
    TPiece piece;
    int32_t stepX, stepY;
    std::size_t frames;
  };
  const TPiece knight{kKnight, kWhite};
  const TPiece bishop{kBishop, kBlack};
  const TPiece rook{kRook, kWhite};
  for (const Case& c : {
           Case{"knight one column and two rows", kWhite, {7, 8}, {6, 6}, knight, 2, 4, 26},
           Case{"knight, board turned", kBlack, {7, 8}, {6, 6}, knight, 2, 4, 26},
           Case{"long diagonal a1-h8", kWhite, {1, 8}, {8, 1}, bishop, 3, 3, 117},
           Case{"long diagonal h1-a8, board turned", kBlack, {8, 8}, {1, 1}, bishop, 3, 3, 117},
           Case{"horizontal a1-h1", kWhite, {1, 8}, {8, 8}, rook, 4, 0, 88},
           Case{"vertical a1-a8", kBlack, {1, 8}, {1, 1}, rook, 0, 4, 88},
       }) {
    SCOPED_TRACE(c.name);
    TBoard board;
    SetUpSingle(board, c.ownColour, {{c.from, c.piece}});
    const std::optional<TAnimation> animation =
        PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, board, c.from.column, c.from.row, c.to.column,
                      c.to.row, 0, 0, TestSizes());
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->sourcePly, 0);
    EXPECT_FALSE(animation->rook);
    EXPECT_EQ(animation->piece.piece, c.piece);
    EXPECT_EQ(animation->piece.start, PicturePoint(board, c.from.column, c.from.row));
    EXPECT_EQ(animation->piece.target, PicturePoint(board, c.to.column, c.to.row));
    EXPECT_EQ(animation->piece.stepX, c.stepX);
    EXPECT_EQ(animation->piece.stepY, c.stepY);

    const std::vector<TFrame> frames = AnimationFrames(*animation);
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(frames.front().piece, animation->piece.start);
    EXPECT_EQ(frames.back().piece, animation->piece.target);
    // Every frame but the last moves by whole steps towards the target.
    for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
      EXPECT_EQ(std::abs(frames[i].piece.x - frames[i - 1].piece.x), c.stepX) << i;
      EXPECT_EQ(std::abs(frames[i].piece.y - frames[i - 1].piece.y), c.stepY) << i;
    }
  }
}

TEST(AnimationFrames, OwnMoveStartsFromThePositionBeforeIt) {
  TBoard board;
  StartGame(board, kWhite);
  OwnMove(board, 7, 8, 6, 6);  // Nf3
  const auto animation =
      PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, board, 7, 8, 6, 6, 1, 0, TestSizes());
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->sourcePly, 0);
  EXPECT_EQ(animation->piece.piece, (TPiece{kKnight, kWhite}));
  // g1 is dark: it is filled with the dark colour under the frames.
  ASSERT_EQ(animation->plainSquares.size(), 1u);
  EXPECT_EQ(animation->plainSquares[0].corner, TBoardGeometry{}.SquareCorner(7, 8, board.ownColour));
  EXPECT_EQ(animation->plainSquares[0].colour, TDisplaySettings{}.color1);
  const std::vector<TFrame> frames = AnimationFrames(*animation);
  EXPECT_EQ(frames.size(), 26u);
  // The last loop frame lies one step short on both axes.
  EXPECT_EQ(frames[24].piece.x - frames[25].piece.x, 2);
  EXPECT_EQ(frames[24].piece.y - frames[25].piece.y, 4);
}

TEST(AnimationFrames, CastlingMovesTheRookAlongTheBackRank) {
  struct Case {
    const char* name;
    uint8_t ownColour;
    bool own;  // the local player castles (applied, back 1) or the opponent (not yet applied, back 0)
    uint8_t castling;
    TSquare kingFrom, kingTo, rookFrom, rookTo;
    std::size_t frames;
  };
  for (const Case& c : {
           Case{"white short, own", kWhite, true, 1, {5, 8}, {7, 8}, {8, 8}, {6, 8}, 26},
           Case{"white long, own", kWhite, true, 2, {5, 8}, {3, 8}, {1, 8}, {4, 8}, 38},
           Case{"black short, own, board turned", kBlack, true, 1, {5, 1}, {7, 1}, {8, 1}, {6, 1}, 26},
           Case{"black short, received", kWhite, false, 1, {5, 1}, {7, 1}, {8, 1}, {6, 1}, 26},
           Case{"white long, received, board turned", kBlack, false, 2, {5, 8}, {3, 8}, {1, 8}, {4, 8}, 38},
       }) {
    SCOPED_TRACE(c.name);
    TBoard board;
    StartGame(board, c.ownColour);
    int32_t back = 0;
    if (c.own) {
      ClearBackRank(board, {2, 3, 4, 6, 7});
      OwnMove(board, c.kingFrom.column, c.kingFrom.row, c.kingTo.column, c.kingTo.row);
      // The match ends the local turn as soon as the move is sent, before
      // the animation starts: the castling side must not follow the turn.
      board.ownTurn = false;
      back = 1;
    } else {
      board.ownTurn = false;
    }
    const auto animation =
        PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, board, c.kingFrom.column, c.kingFrom.row,
                      c.kingTo.column, c.kingTo.row, back, c.castling, TestSizes());
    ASSERT_TRUE(animation);
    ASSERT_TRUE(animation->rook);
    EXPECT_EQ(animation->piece.piece.kind, kKing);
    EXPECT_EQ(animation->rook->piece.kind, kRook);
    EXPECT_EQ(animation->rook->piece.colour, animation->piece.piece.colour);
    EXPECT_EQ(animation->rook->start, PicturePoint(board, c.rookFrom.column, c.rookFrom.row));
    EXPECT_EQ(animation->rook->target, PicturePoint(board, c.rookTo.column, c.rookTo.row));
    EXPECT_EQ(animation->rook->stepX, 4);
    EXPECT_EQ(animation->rook->stepY, 0);
    ASSERT_EQ(animation->plainSquares.size(), 2u);
    EXPECT_EQ(animation->plainSquares[1].corner,
              TBoardGeometry{}.SquareCorner(c.rookFrom.column, c.rookFrom.row, board.ownColour));

    const std::vector<TFrame> frames = AnimationFrames(*animation);
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(frames.front().rook, animation->rook->start);
    EXPECT_EQ(frames.back().rook, animation->rook->target);
    EXPECT_EQ(frames.back().piece, animation->piece.target);
    // Both travel together; the king, two squares away, arrives after 25
    // steps and stays while the rook of a long castling goes on.
    EXPECT_EQ(frames[25].piece, animation->piece.target);
    EXPECT_EQ(std::abs(frames[1].rook.x - frames[0].rook.x), 4);
    EXPECT_EQ(std::abs(frames[1].piece.x - frames[0].piece.x), 4);
  }
}

TEST(AnimationFrames, NothingToAnimateWithoutThePositionOrThePiece) {
  TBoard board;
  StartGame(board, kWhite);
  EXPECT_FALSE(PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, board, 5, 7, 5, 5, 1, 0, TestSizes()))
      << "no position before the first";
  EXPECT_FALSE(PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, board, 5, 7, 5, 5, -1, 0, TestSizes()))
      << "beyond the history";
  EXPECT_FALSE(PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, board, 5, 5, 5, 4, 0, 0, TestSizes()))
      << "empty from square";
  EXPECT_FALSE(PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, board, 0, 7, 5, 5, 0, 0, TestSizes()))
      << "off the board";
  TBoard empty;
  EXPECT_FALSE(PlanAnimation(TBoardGeometry{}, TDisplaySettings{}, empty, 5, 7, 5, 5, 0, 0, TestSizes()))
      << "no game set up";
}

// ---- On the board image, from the event loop ----

class BoardAnimation : public ::testing::Test {
 protected:
  BoardAnimation() { fixture.game.running = true; }
  TBoardFixture fixture;
  TBoard& board = *fixture.board;

  QRgb Body(int kind, int colour) const { return PieceBody(kind, colour) | 0xFF000000u; }
  // A pixel inside the body of a picture whose top-left point is `at`.
  QRgb BodyPixel(TPoint at) const {
    return fixture.Pixel(at.x + kPictureWidth / 2, at.y + kPictureHeight / 2);
  }
};

TEST_F(BoardAnimation, RunsFrameByFrameWhileTheEventLoopGoesOn) {
  StartGame(board, kWhite);
  OwnMove(board, 7, 8, 6, 6);  // Nf3
  bool done = false;
  int otherEvents = 0;
  std::set<int> seen;  // where the moving knight's body begins while the event loop runs
  QTimer other;
  other.setInterval(1);
  QObject::connect(&other, &QTimer::timeout, [&] {
    ++otherEvents;
    // Right of b1's knight: only the moving one shows there.
    for (int y = 300; y <= 460; y += 2)
      for (int x = 300; x <= 420; ++x)
        if (fixture.Pixel(x, y) == Body(kKnight, kWhite)) {
          seen.insert(x);
          return;
        }
  });
  other.start();

  fixture.view.AnimateMove(board, 7, 8, 6, 6, 1, 0, [&] { done = true; });
  EXPECT_TRUE(fixture.view.Busy());
  EXPECT_FALSE(done);
  EXPECT_TRUE(fixture.view.reviewing) << "the position before the move is a past one";
  EXPECT_EQ(fixture.view.animator().FramesDrawn(), 1) << "the first frame shows at once";
  // The first frame: the knight on g1, the square under it plain dark.
  EXPECT_EQ(BodyPixel(PicturePoint(board, 7, 8)), Body(kKnight, kWhite));
  EXPECT_EQ(fixture.SquarePixel(7, 8, 2, 2), Rgb(fixture.view.display.color1));

  ASSERT_TRUE(WaitFor([&] { return done; }));
  other.stop();
  EXPECT_FALSE(fixture.view.Busy());
  EXPECT_EQ(fixture.view.animator().FramesDrawn(), 26);
  EXPECT_GT(otherEvents, 3) << "other events are handled between the frames";
  EXPECT_GT(seen.size(), 3u);
  // The final frame: the knight exactly on f3, g1 still empty, nothing reset.
  EXPECT_EQ(BodyPixel(PicturePoint(board, 6, 6)), Body(kKnight, kWhite));
  EXPECT_EQ(fixture.Pixel(PicturePoint(board, 6, 6).x - 1, PicturePoint(board, 6, 6).y + 20),
            Rgb(fixture.view.display.color2));
  EXPECT_EQ(fixture.SquarePixel(7, 8, 25, 25), Rgb(fixture.view.display.color1));
  EXPECT_TRUE(fixture.view.reviewing) << "the caller redraws the board";
  fixture.view.DrawBoard(board);
  EXPECT_FALSE(fixture.view.reviewing);
}

TEST_F(BoardAnimation, CastlingShowsTheRookOnItsWay) {
  StartGame(board, kWhite);
  ClearBackRank(board, {6, 7});
  OwnMove(board, 5, 8, 7, 8);
  bool done = false;
  bool rookHalfway = false;
  fixture.view.AnimateMove(board, 5, 8, 7, 8, 1, 1, [&] { done = true; });
  // The rook and the king meet half way, the rook passes over g1 to f1.
  QTimer probe;
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const int frame = fixture.view.animator().FramesDrawn();
    if (frame > 3 && frame < 20 && fixture.SquarePixel(8, 8, 2, 25) != Body(kRook, kWhite) &&
        fixture.SquarePixel(7, 8, 2, 25) == Body(kRook, kWhite))
      rookHalfway = true;
  });
  probe.start();
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_TRUE(rookHalfway);
  EXPECT_EQ(BodyPixel(PicturePoint(board, 7, 8)), Body(kKing, kWhite));
  EXPECT_EQ(BodyPixel(PicturePoint(board, 6, 8)), Body(kRook, kWhite));
  EXPECT_EQ(fixture.SquarePixel(8, 8, 25, 25), Rgb(fixture.view.display.color2)) << "h1 plain light";
  EXPECT_EQ(fixture.SquarePixel(5, 8, 25, 25), Rgb(fixture.view.display.color1)) << "e1 plain dark";
}

TEST_F(BoardAnimation, PauseChainsAndTheAnimatorStaysBusyUntilTheEnd) {
  StartGame(board, kWhite);
  OwnMove(board, 5, 7, 5, 5);
  std::vector<std::string> events;
  int idle = 0;
  fixture.view.animator().idle = [&] { ++idle; };
  TBoardAnimator& animator = fixture.view.animator();
  fixture.view.AnimateMove(board, 5, 7, 5, 5, 1, 0, [&] {
    events.push_back("animated");
    EXPECT_FALSE(idle);
    animator.Pause(200, [&] { events.push_back("paused"); });
    EXPECT_TRUE(animator.Busy());
  });
  // Asked while busy: runs afterwards.
  animator.Pause(1, [&] { events.push_back("queued"); });
  bool busyThroughout = true;
  ASSERT_TRUE(WaitFor([&] {
    if (events.size() < 3 && !animator.Busy()) busyThroughout = false;
    return events.size() == 3;
  }));
  EXPECT_TRUE(busyThroughout);
  EXPECT_EQ(events, (std::vector<std::string>{"animated", "paused", "queued"}));
  EXPECT_FALSE(animator.Busy());
  EXPECT_EQ(idle, 1);
}

TEST_F(BoardAnimation, NothingToAnimateFinishesAtOnce) {
  StartGame(board, kWhite);
  bool done = false;
  fixture.view.AnimateMove(board, 5, 5, 5, 4, 0, 0, [&] { done = true; });  // empty square
  EXPECT_TRUE(done);
  EXPECT_FALSE(fixture.view.Busy());
}
