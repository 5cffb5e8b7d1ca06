// The main window's board: clicks on the real boardImage select, reselect and
// drop pieces and make own moves, which are handed on, animated, sounded,
// paused after and entered in the move list; nothing on the board or the
// menu answers while that runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "tests/app/WindowDriver.h"
#include "app/Sounds.h"
#include "view/MoveAnimation.h"
#include "rules/Board.h"
#include "tests/WaitFor.h"
#include "tests/app/WorkingFolder.h"
#include "view/BoardAnimator.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/MoveList.h"

namespace fs = std::filesystem;

namespace {

// One own move as the ownMoveMade hook reported it. The result is kept as a plain number, which
// the tests compare with 0 for an ordinary move, 1 for castling short and 2 for castling long.
struct TOwnMove {
  TSquare from;
  TSquare to;
  uint8_t result;
};

// Colours looked for just inside a square's corner, where the board marks the selected square and
// the last move.
constexpr QRgb kSelected = qRgb(255, 240, 0);
constexpr QRgb kLastMove = qRgb(110, 175, 255);

using test_wait::WaitFor;

// The main window started in a working folder with the program's translation
// files and piece pictures, a game running with the local player to move, and
// the board's hooks recorded the way the match would see them.
class MainBoard : public ::testing::Test {
 protected:
  // The working folder, the box handler and the halt handler are in place before the window is
  // built, so a message box raised during start-up is answered at once and does not hold up the
  // test. The hooks come last, because they belong to the window.
  void SetUp() override {
    ASSERT_TRUE(folder_.Enter({"lng", "gfx"}));
    folder_.HandleBoxes([this](const TMessageBox&) {
      ++boxes;
      return TMsgResult::Ok;
    });
    folder_.ThrowOnHalt();
    window_ = std::make_unique<TWindowDriver>();
    window_->Window().show();
    form = window_.get();
    board = &form->Board();
    boardView = &form->View();
    ASSERT_NE(board, nullptr);
    form->BoardHooks().ownMoveMade = [this](TSquare from, TSquare to, TMoveResult result) {
      // The hook runs inside the click that completes the move, so a test can look at ownMoves
      // right after Click without waiting.
      ownMoves.push_back({from, to, static_cast<uint8_t>(result)});
      // As the match does: the turn ends as soon as the move is sent.
      board->ownTurn = false;
      form->TurnLabel()->setVisible(false);
    };
    // Keeps the row count at the moment the pause ends, which shows whether the move list was
    // filled before or after this hook.
    form->BoardHooks().ownMovePauseOver = [this] {
      ++pausesOver;
      rowsWhenPauseOver = form->MoveList().moveRows;
    };
    form->BoardHooks().idle = [this] { ++idle; };
    // No match runs here: the board's own conditions alone decide.
    form->BoardHooks().canMoveNow = nullptr;
    // The game runs when the test says so, not by the match.
    boardView->gameFacts = [this] { return TGameFacts{running, false}; };
  }

  // The window goes first: it writes its settings as it closes and must still find the working
  // folder in place.
  void TearDown() override {
    window_.reset();
    folder_.Leave();
  }

  // Puts every condition for a click in place: a running game, the own turn and a visible turn
  // notice. The turn is given to black as well, so a test can click black pieces without a white
  // move first. A test that needs a condition broken changes it after this call.
  void StartGame(uint8_t ownColour) {
    board->ownColour = ownColour;
    running = true;
    form->MoveList().OnGameStart();
    board->NewGame();
    board->ownTurn = true;
    form->TurnLabel()->setVisible(true);
  }

  // The middle of a board square on boardImage.
  QPoint Centre(int column, int row) const {
    // The corner depends on ownColour, because the board is turned for black. Callers therefore
    // pass board squares, never screen positions, and ask after StartGame has set the colour.
    const TPoint corner = boardView->geometry.SquareCorner(column, row, board->ownColour);
    return {corner.x + boardView->geometry.squareSize / 2, corner.y + boardView->geometry.squareSize / 2};
  }
  QRgb CornerPixel(int column, int row) const {
    const TPoint corner = boardView->geometry.SquareCorner(column, row, board->ownColour);
    // One pixel in from the corner lies on the square's marking. The alpha byte is forced to full
    // because qRgb constants carry it, and the comparison would fail without it.
    return form->BoardImage()->picture().pixel(corner.x + 1, corner.y + 1) | 0xFF000000u;
  }

  void Click(int column, int row, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(form->BoardImage(), button, {}, Centre(column, row));
  }
  void ClickAt(QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(form->BoardImage(), button, {}, point);
  }
  bool WaitUntilIdle() {
    return WaitFor([this] { return !form->BoardBusy(); });
  }

  // These three point into the window that window_ owns, so they are valid from the end of SetUp
  // until TearDown resets it.
  TWindowDriver* form = nullptr;
  bool running = false;
  TBoard* board = nullptr;
  TBoardView* boardView = nullptr;
  std::vector<TOwnMove> ownMoves;
  int pausesOver = 0;
  // Starts at -1 so that a hook that never ran cannot be taken for an empty move list, which gives
  // 0.
  int rowsWhenPauseOver = -1;
  // How often the move sound was asked for.
  int MoveSounds() const {
    // Counts requests by file name, so the tests need no audible output. The list grows until a
    // test clears it.
    return static_cast<int>(
        std::count(form->Sounds().requested.begin(), form->Sounds().requested.end(), "snd/move.wav"));
  }
  int idle = 0;
  int boxes = 0;

 private:
  TWorkingFolder folder_;
  std::unique_ptr<TWindowDriver> window_;
};

// The board's number for a square, 1 to 64, which leaves 0 free for "nothing selected". Rows count
// from black's back rank, so e2 is column 5, row 7 and gives (7 - 1) * 8 + 5 = 53.
uint8_t Square(int column, int row) { return static_cast<uint8_t>((row - 1) * 8 + column); }

}  // namespace

TEST_F(MainBoard, ClicksSelectReselectAndDropFromEitherSide) {
  for (const uint8_t colour : {kWhite, kBlack}) {
    SCOPED_TRACE(colour == kWhite ? "white below" : "black below");
    StartGame(colour);
    // Rows belong to the board and not to the screen: white's back rank is row 8 even when black
    // is below. Only the click position is turned.
    const int back = colour == kWhite ? 8 : 1;  // own back rank
    const int pawns = colour == kWhite ? 7 : 2;
    const int theirPawns = colour == kWhite ? 2 : 7;
    struct Step {
      const char* what;
      Qt::MouseButton button;
      int column, row;
      uint8_t selected;
    };
    // The steps form one chain: each starts from the selection the step before it left. Moving or
    // removing one changes what the next one tests, as with "own knight again", which gives the
    // following step something to drop.
    const Step steps[] = {
        {"own pawn selects", Qt::LeftButton, 5, pawns, Square(5, pawns)},
        {"the same square again drops it", Qt::LeftButton, 5, pawns, 0},
        {"own knight selects", Qt::LeftButton, 7, back, Square(7, back)},
        {"another own piece takes the selection", Qt::LeftButton, 2, back, Square(2, back)},
        {"an empty square it cannot reach drops it", Qt::LeftButton, 5, 4, 0},
        {"own knight again", Qt::LeftButton, 7, back, Square(7, back)},
        {"an opponent piece it cannot take drops it", Qt::LeftButton, 5, theirPawns, 0},
        {"an opponent piece with nothing selected", Qt::LeftButton, 4, theirPawns, 0},
        {"own pawn again", Qt::LeftButton, 4, pawns, Square(4, pawns)},
        {"a right click anywhere on the board drops it", Qt::RightButton, 1, 1, 0},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      Click(step.column, step.row, step.button);
      EXPECT_EQ(board->selectedSquare, step.selected);
      if (step.selected != 0) {
        EXPECT_EQ(CornerPixel(step.column, step.row), kSelected) << "the board is redrawn with the selection";
      } else {
        EXPECT_NE(CornerPixel(step.column, step.row), kSelected);
      }
    }
    EXPECT_TRUE(ownMoves.empty());
  }
}

TEST_F(MainBoard, ClicksAreIgnoredUnlessEveryConditionHolds) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    bool offBoard;
  };
  const Case cases[] = {
      {"a past position is shown", [this] { boardView->reviewing = true; }, false},
      {"the turn notice is hidden", [this] { form->TurnLabel()->setVisible(false); }, false},
      {"no game runs", [this] { running = false; }, false},
      {"it is the opponent's move", [this] { board->ownTurn = false; }, false},
      {"the pixel is on the frame, not a square", [] {}, true},
      {"the match expects no move", [this] { form->BoardHooks().canMoveNow = [] { return false; }; }, false},
      // Last: the pause ends before the test does.
      {"the board is pausing", [this] { form->BoardPause(300, {}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // If a pause were still running from an earlier case, the clicks would be ignored for that
    // reason and the case would prove nothing.
    ASSERT_FALSE(form->BoardBusy());
    StartGame(kWhite);
    // e2 is on the board; its column's frame pixel (the edge x = 65) is not.
    const QPoint e2 = c.offBoard ? QPoint(boardView->geometry.left + 45, Centre(5, 7).y()) : Centre(5, 7);
    // Allows moves afresh in each round, since one case replaces this hook. It has to come before
    // setUp, or that case would be undone.
    form->BoardHooks().canMoveNow = [] { return true; };
    c.setUp();
    ClickAt(e2);
    EXPECT_EQ(board->selectedSquare, 0) << "left click";
    // Set directly, because a click cannot select here. It is the knight on g1, (8 - 1) * 8 + 7 =
    // 63; a right click that was answered would set it to 0, and f3, clicked below, is a square it
    // could reach.
    board->selectedSquare = Square(7, 8);
    ClickAt(e2, Qt::RightButton);
    EXPECT_EQ(board->selectedSquare, Square(7, 8)) << "right click";
    // A move to a square the selected knight may reach is ignored as well.
    ClickAt(c.offBoard ? QPoint(boardView->geometry.left + 45, Centre(6, 6).y()) : Centre(6, 6));
    EXPECT_TRUE(ownMoves.empty());
    // ownMoves only shows that the hook stayed silent; the knight still on g1 shows that the board
    // did not move it either.
    EXPECT_TRUE(board->At(7, 8).has_value());
  }
}

TEST_F(MainBoard, OwnMoveIsHandedOnAnimatedPausedAndEntered) {
  StartGame(kWhite);
  // The menu's own handler would open a modal dialog: count the clicks instead.
  QObject::disconnect(form->Menu().about, &TImage::clicked, &form->Window(), nullptr);
  int menuClicks = 0;
  QObject::connect(form->Menu().about, &TImage::clicked, [&] { ++menuClicks; });

  Click(5, 7);
  // The first click selects e2, the second names e4 and makes the move. By the time it returns the
  // board has applied the move and the hook has run, while the animation is still ahead.
  Click(5, 5);
  ASSERT_EQ(ownMoves.size(), 1u);
  EXPECT_EQ(ownMoves[0].from, (TSquare{5, 7}));
  EXPECT_EQ(ownMoves[0].to, (TSquare{5, 5}));
  EXPECT_EQ(ownMoves[0].result, 0);
  EXPECT_TRUE(board->At(5, 5).has_value()) << "the board applied the move";

  // The animation runs: the position before the move is on the screen.
  EXPECT_TRUE(form->BoardBusy());
  EXPECT_TRUE(boardView->reviewing);
  EXPECT_EQ(MoveSounds(), 0) << "the sound follows the animation";
  EXPECT_EQ(pausesOver, 0);
  QTest::mouseClick(form->Menu().about, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(menuClicks, 0) << "the menu does not answer while the board is busy";
  // Shown here so that the click has a visible target; otherwise a panel that was merely hidden
  // would pass the check.
  form->MoveListImage()->show();
  QTest::mouseClick(form->MoveListImage(), Qt::LeftButton, {}, QPoint(50, 30));
  EXPECT_TRUE(boardView->reviewing) << "nor does the move list panel";

  // The end of reviewing marks the end of the animation, not of the whole move. The board stays
  // busy through the pause, so the two stages are waited for separately.
  ASSERT_TRUE(WaitFor([this] { return !boardView->reviewing; }));
  EXPECT_TRUE(form->BoardBusy()) << "the pause after the move";
  EXPECT_EQ(MoveSounds(), 1);
  EXPECT_EQ(board->selectedSquare, 0);
  EXPECT_EQ(CornerPixel(5, 5), kLastMove) << "the live board is drawn after the animation";
  EXPECT_EQ(form->View().animator().FramesDrawn(), 26);
  EXPECT_EQ(pausesOver, 0);

  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(pausesOver, 1);
  EXPECT_EQ(rowsWhenPauseOver, 0) << "the move list follows the pause's end";
  EXPECT_EQ(form->MoveList().moveRows, 1);
  EXPECT_EQ(form->MoveList().viewedMove, 1);
  EXPECT_EQ(form->MoveList().viewedHalf, 1);
  EXPECT_EQ(idle, 1);
  QTest::mouseClick(form->Menu().about, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(menuClicks, 1);
}

TEST_F(MainBoard, AnimationAndSoundFollowTheirSwitches) {
  struct Case {
    bool animate;
    bool sound;
  };
  // Both switches on is left out, as the test of the own move above already runs that way.
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "animate " << c.animate << ", sound " << c.sound);
    // The fixture lives through all the rounds, so what the last one recorded has to be cleared
    // for the counts below to hold.
    ownMoves.clear();
    pausesOver = 0;
    form->Sounds().requested.clear();
    boardView->display.animateMoves = c.animate;
    boardView->display.moveSounds = c.sound;
    StartGame(kBlack);
    // White opens with e4; then the local player answers with black.
    ASSERT_EQ(board->ApplyOpponentMove(5, 7, 5, 5), TOutcome::GoesOn);
    Click(7, 1);  // g8
    Click(6, 3);  // f6
    ASSERT_EQ(ownMoves.size(), 1u);
    EXPECT_TRUE(form->BoardBusy());
    EXPECT_EQ(boardView->reviewing, c.animate) << "without animation the live board is drawn at once";
    // Right after the click an animated move has made no sound yet, whatever the switch says.
    // Without animation the sound is asked for at once, if it is on.
    EXPECT_EQ(MoveSounds(), c.animate ? 0 : (c.sound ? 1 : 0));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(MoveSounds(), c.sound ? 1 : 0);
    EXPECT_EQ(pausesOver, 1);
    EXPECT_EQ(form->MoveList().moveRows, 0) << "black's half-move adds no row";
    EXPECT_EQ(form->MoveList().viewedMove, 1);
    EXPECT_EQ(form->MoveList().viewedHalf, 2);
  }
}

TEST_F(MainBoard, CastlingByClicksMovesKingAndRook) {
  struct Case {
    uint8_t colour;
    int kingTo;
    uint8_t result;
    int rookFrom, rookTo;
    int frames;
  };
  // White's rook goes from column 8 to 6, two squares in 26 frames; black's goes from 1 to 4,
  // three squares in 38. The king moves two squares both times, so the rook makes the difference.
  for (const Case& c : {Case{kWhite, 7, 1, 8, 6, 26}, Case{kBlack, 3, 2, 1, 4, 38}}) {
    SCOPED_TRACE(c.result == 1 ? "white short" : "black long");
    ownMoves.clear();
    StartGame(c.colour);
    const int back = c.colour == kWhite ? 8 : 1;
    // Clears everything between the king on column 5 and both rooks. The pieces are lifted without
    // a move, so the board has to be evaluated again before the king is clicked.
    for (const int column : {2, 3, 4, 6, 7}) board->At(column, back).reset();
    board->Evaluate();
    Click(5, back);
    Click(c.kingTo, back);
    ASSERT_EQ(ownMoves.size(), 1u);
    EXPECT_EQ(ownMoves[0].result, c.result);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(form->View().animator().FramesDrawn(), c.frames) << "the rook's way sets the length";
    EXPECT_EQ(board->At(c.kingTo, back), (TSquareContent{TPiece{kKing, c.colour}}));
    EXPECT_EQ(board->At(c.rookTo, back), (TSquareContent{TPiece{kRook, c.colour}}));
    EXPECT_FALSE(board->At(c.rookFrom, back).has_value());
  }
}

TEST_F(MainBoard, OpponentMoveIsShownBeforeItIsApplied) {
  for (const bool animate : {true, false}) {
    SCOPED_TRACE(animate ? "animated" : "not animated");
    StartGame(kBlack);
    board->ownTurn = false;
    form->TurnLabel()->setVisible(false);
    boardView->display.animateMoves = animate;
    form->Sounds().requested.clear();
    bool shown = false;
    int soundsWhenShown = -1;
    // White castles short on the board turned for black: king and rook move.
    for (const int column : {6, 7}) board->At(column, 8).reset();
    // Unlike an own move, this one is not on the board yet, so the live position serves as the
    // picture before the move and reviewing stays off. Without animation the callback runs before
    // the call returns; with it, only once the animation is over.
    form->ShowMoveOnBoard({5, 8}, {7, 8}, 1, [&] {
      shown = true;
      soundsWhenShown = MoveSounds();
    });
    EXPECT_EQ(shown, !animate);
    EXPECT_EQ(form->BoardBusy(), animate);
    EXPECT_FALSE(boardView->reviewing) << "the position before the move is the live one";
    ASSERT_TRUE(WaitFor([&] { return shown; }));
    EXPECT_EQ(soundsWhenShown, 1) << "the sound comes before the move is applied";
    if (animate) {
      EXPECT_EQ(form->View().animator().FramesDrawn(), 26);
    }
    EXPECT_TRUE(board->At(5, 8).has_value()) << "the board itself is left to the caller";
    // The next round sets up a new game on the same board, so this one has to be finished first.
    ASSERT_TRUE(WaitUntilIdle());
  }
}
