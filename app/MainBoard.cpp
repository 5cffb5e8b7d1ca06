// The main window's board: mouse clicks on boardImage, the own move with its
// animation, sound and pause, and the busy state that holds back the menu,
// the move list panel and received messages while the board animates.
#include <QEvent>
#include <QLabel>

#include "app/MainWindow.h"
#include "app/Sounds.h"
#include "rules/Board.h"
#include "view/BoardClicks.h"
#include "view/BoardAnimator.h"
#include "view/BoardView.h"
#include "view/Image.h"
#include "view/MoveList.h"

namespace {

// Swallows mouse clicks on the watched controls while the board animates or
// pauses, so that no menu command or move list click cuts into it.
class TBusyClickFilter : public QObject {
 public:
  TBusyClickFilter(QObject* parent, std::function<bool()> busy) : QObject(parent), busy_(std::move(busy)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (busy_()) return true;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> busy_;
};

}  // namespace

void TMainWindow::ConnectBoard() {
  connect(boardImage, &TImage::mouseDown, this,
          [this](Qt::MouseButton, Qt::MouseButtons buttons, int x, int y) { BoardMouseDown(buttons, x, y); });
  auto* filter = new TBusyClickFilter(this, [this] { return BoardBusy(); });
  for (TImage* image : menu_->Images()) image->installEventFilter(filter);
  moveListImage->installEventFilter(filter);
}

bool TMainWindow::BoardBusy() const { return boardView && boardView->Busy(); }

void TMainWindow::AnimateMove(uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow,
                              int32_t back, uint8_t castling, std::function<void()> done) {
  if (board == nullptr || !boardView) {
    if (done) done();
    return;
  }
  WatchBoardIdle();
  boardView->AnimateMove(*board, fromColumn, fromRow, toColumn, toRow, back, castling, std::move(done));
}

void TMainWindow::ShowMoveOnBoard(TSquare from, TSquare to, uint8_t castling, std::function<void()> done) {
  auto shown = [this, done = std::move(done)] {
    if (board != nullptr && boardView->display.moveSounds) PlayMoveSound();
    if (done) done();
  };
  if (board != nullptr && boardView->display.animateMoves)
    AnimateMove(from.column, from.row, to.column, to.row, 0, castling, std::move(shown));
  else
    shown();
}

void TMainWindow::BoardPause(int milliseconds, std::function<void()> done) {
  if (!boardView) {
    if (done) done();
    return;
  }
  WatchBoardIdle();
  boardView->animator().Pause(milliseconds, std::move(done));
}

void TMainWindow::WatchBoardIdle() {
  boardView->animator().idle = [this] {
    if (boardHooks.idle) boardHooks.idle();
  };
}

void TMainWindow::ReturnToCurrentPosition() {
  if (board == nullptr) return;
  // The live board while the game runs; the final position after it.
  boardView->DrawPly(*board, board->LastPly());
  MoveListChanged(false);
  reviewLabel->hide();
}

void TMainWindow::BoardPainted(int32_t ply) {
  // Whatever paints the current position (a move arriving, a new game, the
  // end of a game) ends the review.
  if (board != nullptr && (ply < 0 || ply >= board->LastPly())) reviewLabel->hide();
}

void TMainWindow::PlayMoveSound() {
  if (sounds) PlaySound("snd/move.wav");
}

void TMainWindow::BoardMouseDown(Qt::MouseButtons buttons, int x, int y) {
  // Nothing on the board answers while a move is animated or paused after.
  // Nor while a lost link is being restored: the game waits.
  if (board == nullptr || !boardView || BoardBusy() || Reconnecting()) return;
  // A click on an earlier position brings the current one back; the next
  // click plays on it.
  if (!reviewLabel->isHidden()) {
    ReturnToCurrentPosition();
    return;
  }
  if (boardHooks.canMoveNow && !boardHooks.canMoveNow()) return;
  const TBoardClick click = ClickBoard(*boardView, *board, (buttons & Qt::LeftButton) != 0,
                                       (buttons & Qt::RightButton) != 0, !turnLabel->isHidden(), x, y);
  if (click.kind != TClickKind::Move) return;

  // The move stands on the board: the match sends it and ends the turn now.
  if (boardHooks.ownMoveMade) boardHooks.ownMoveMade(click.from, click.to, click.result);

  const bool white = board->ownColour == kWhite;
  const auto afterPause = [this, white] {
    if (boardHooks.ownMovePauseOver) boardHooks.ownMovePauseOver();
    if (moveList) moveList->AfterHalfMove(white);
  };
  const auto afterAnimation = [this, afterPause] {
    if (board == nullptr) return;
    if (boardView->display.moveSounds) PlayMoveSound();
    board->ClearSelection();
    boardView->DrawBoard(*board);
    BoardPause(kOwnMovePause, afterPause);
  };
  if (boardView->display.animateMoves)
    AnimateMove(click.from.column, click.from.row, click.to.column, click.to.row, 1,
                CastlingCode(click.result), afterAnimation);
  else
    afterAnimation();
}
