// The main window's board area: mouse clicks on the board and the move list,
// the own move with its animation, sound and pause, and the busy state that
// holds back the menu, the move list panel and received messages while the
// board animates.
#include "app/BoardPanel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "app/Resources.h"
#include "core/Translation.h"
#include "rules/SquareName.h"
#include "rules/TypedMove.h"
#include "view/BoardAnimator.h"
#include "view/BoardClicks.h"
#include "view/BoardPaint.h"
#include "view/BoardView.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/PlainText.h"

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

QLabel* PlaceColouredNotice(QWidget* parent, const char* text, int x, int y, int width, int height,
                            int pixelHeight, QColor colour) {
  QLabel* label = PlaceLabel(parent, text, x, y, width, height, Qt::AlignRight | Qt::AlignVCenter, false,
                             pixelHeight, true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

TBoardPanel::TBoardPanel(QWidget& window, TBoardHost& host) : window_(window), host_(host) {
  boardImage = Place<TImage>(&window, 0, 0, 896, 544);
  FitCanvas(*boardImage);
  moveListImage = Place<TImage>(&window, 536, 188, 175, 343);
  moveListImage->hide();
  // The check notice: no box, so that it never sits on the player's clock.
  // It stands left of the own-move notice, where only the colour check box
  // of the time between games would be; the review notice takes the right.
  checkLabel = PlaceColouredNotice(&window, "", 10, 513, 202, 20, 16, QColor(200, 0, 0));
  // Beside the own-move notice, in the blue that marks the shown move in the
  // move list; two lines at most.
  reviewLabel = PlaceColouredNotice(&window, "Staršia pozícia: kliknutím na šachovnicu sa vrátite", 322, 506,
                                    212, 32, 11, QColor(0, 0, 255));
  reviewLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  reviewLabel->setWordWrap(true);

  QObject::connect(
      boardImage, &TImage::mouseDown, &window,
      [this](Qt::MouseButton, Qt::MouseButtons buttons, int x, int y) { BoardMouseDown(buttons, x, y); });
  QObject::connect(moveListImage, &TImage::mouseDown, &window,
                   [this](Qt::MouseButton, Qt::MouseButtons, int x, int y) { MoveListMouseDown(x, y); });
  QObject::connect(moveListImage, &TImage::mouseMove, &window, [this](int x, int y) {
    if (moveList_) moveList_->MoveListMouseMove(x, y);
  });
  QObject::connect(moveListImage, &TImage::mouseLeave, &window, [this] {
    if (moveList_) moveList_->MoveListMouseLeave();
  });
  HoldBackWhileBusy(std::span(&moveListImage, 1));

  // The board takes the keyboard by Tab or Ctrl+B; a click leaves it where
  // it is (in the message line, mostly).
  boardImage->setFocusPolicy(Qt::TabFocus);
  QObject::connect(boardImage, &TImage::keyPressed, &window, [this](QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    if (BoardKey(event->key())) event->accept();
  });
  QObject::connect(boardImage, &TImage::focusChanged, &window, [this](bool in, Qt::FocusReason reason) {
    if (!in)
      ShowCursor(false);
    else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
             reason == Qt::ShortcutFocusReason)
      ShowCursor(true);
  });
}

TBoardPanel::~TBoardPanel() = default;

TBoardView& TBoardPanel::MakeView() {
  view_ = std::make_unique<TBoardView>(boardImage, [this](std::string_view key) { return host_.Text(key); });
  view_->checkNoticeShown = [this](std::string_view text) { ShowCheckNotice(text); };
  view_->gameFacts = [this] { return host_.SettingsGame(); };
  view_->painted = [this](int32_t ply) { Painted(ply); };
  view_->LoadPieces();
  view_->AttachSurface();
  return *view_;
}

void TBoardPanel::MakeMoveList(TBoard& board) {
  board_ = &board;
  moveList_ = std::make_unique<TMoveList>(board, *view_, *moveListImage,
                                          [this](std::string_view key) { return host_.Text(key); });
  moveList_->SetCapacity(view_->display.showCaptured);
}

void TBoardPanel::Close() {
  moveList_.reset();
  board_ = nullptr;
}

void TBoardPanel::HoldBackWhileBusy(std::span<TImage* const> images) {
  auto* filter = new TBusyClickFilter(&window_, [this] { return Busy(); });
  for (TImage* image : images) image->installEventFilter(filter);
}

bool TBoardPanel::Busy() const { return view_ && view_->Busy(); }

void TBoardPanel::AnimateMove(uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow,
                              int32_t back, uint8_t castling, std::function<void()> done) {
  if (board_ == nullptr || !view_) {
    if (done) done();
    return;
  }
  WatchIdle();
  view_->AnimateMove(*board_, fromColumn, fromRow, toColumn, toRow, back, castling, std::move(done));
}

void TBoardPanel::ShowMove(TSquare from, TSquare to, uint8_t castling, std::function<void()> done) {
  auto shown = [this, done = std::move(done)] {
    if (board_ != nullptr && view_->display.moveSounds) PlayMoveSound();
    if (done) done();
  };
  if (board_ != nullptr && view_->display.animateMoves)
    AnimateMove(from.column, from.row, to.column, to.row, 0, castling, std::move(shown));
  else
    shown();
}

void TBoardPanel::Pause(int milliseconds, std::function<void()> done) {
  if (!view_) {
    if (done) done();
    return;
  }
  WatchIdle();
  view_->animator().Pause(milliseconds, std::move(done));
}

void TBoardPanel::WatchIdle() {
  view_->animator().idle = [this] {
    if (hooks.idle) hooks.idle();
  };
}

void TBoardPanel::ShowCheckNotice(std::string_view text) {
  SetPlainText(checkLabel, std::string(text));
  checkLabel->show();
  if (view_ == nullptr || view_->display.chatSounds) host_.PlaySound("snd/chat.wav");
  host_.LogEvent("notice", text);
}

void TBoardPanel::DrawMenuBackground() {
  const QImage background(ResourcePath(QStringLiteral("pozadie")));
  FitCanvas(*boardImage);
  QPainter painter(&boardImage->picture());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), boardImage->CanvasSize()), background);
  painter.end();
  boardImage->update();
  menuBackground_ = true;
}

void TBoardPanel::Redraw() {
  if (Busy()) return;
  if (menuBackground_)
    DrawMenuBackground();
  else if (board_ != nullptr && paintedPly_)
    view_->PaintBoard(*board_, *paintedPly_);
  if (moveList_ && !moveListImage->isHidden()) moveList_->DrawMoveList(0, 0);
}

void TBoardPanel::ReturnToCurrentPosition() {
  if (board_ == nullptr) return;
  // The live board while the game runs; the final position after it.
  view_->DrawPly(*board_, board_->LastPly());
  host_.MoveListChanged(false);
  reviewLabel->hide();
}

void TBoardPanel::Painted(int32_t ply) {
  menuBackground_ = false;
  paintedPly_ = ply;
  // Whatever paints the current position (a move arriving, a new game, the
  // end of a game) ends the review.
  if (board_ != nullptr && (ply < 0 || ply >= board_->LastPly())) reviewLabel->hide();
}

void TBoardPanel::PlayMoveSound() { host_.PlaySound("snd/move.wav"); }

void TBoardPanel::MoveListMouseDown(int x, int y) {
  if (!moveList_ || board_ == nullptr) return;
  moveList_->MoveListMouseDown(x, y);
  // An earlier half-move than the last one is on the board now, or still.
  if (view_->reviewing && moveList_->ViewedPly() < board_->LastPly()) reviewLabel->show();
}

void TBoardPanel::BoardMouseDown(Qt::MouseButtons buttons, int x, int y) {
  Press([&] {
    return ClickBoard(*view_, *board_, (buttons & Qt::LeftButton) != 0, (buttons & Qt::RightButton) != 0,
                      host_.OwnMoveShown(), x, y);
  });
}

void TBoardPanel::Press(const std::function<TBoardClick()>& press) {
  // Nothing on the board answers while a move is animated or paused after.
  // Nor while a lost link is being restored: the game waits.
  if (board_ == nullptr || !view_ || Busy() || host_.Reconnecting()) return;
  // A click on an earlier position brings the current one back; the next
  // click plays on it.
  if (!reviewLabel->isHidden()) {
    ReturnToCurrentPosition();
    return;
  }
  if (hooks.canMoveNow && !hooks.canMoveNow()) return;
  const TBoardClick click = press();
  if (click.kind == TClickKind::Move) PlayOwnMove(click);
}

void TBoardPanel::PlayOwnMove(const TBoardClick& click) {
  // The move stands on the board: the match sends it and ends the turn now.
  if (hooks.ownMoveMade) hooks.ownMoveMade(click.from, click.to, click.result);

  const bool white = board_->ownColour == kWhite;
  const auto afterPause = [this, white] {
    if (hooks.ownMovePauseOver) hooks.ownMovePauseOver();
    if (moveList_) moveList_->AfterHalfMove(white);
  };
  const auto afterAnimation = [this, afterPause] {
    if (board_ == nullptr) return;
    if (view_->display.moveSounds) PlayMoveSound();
    board_->ClearSelection();
    view_->DrawBoard(*board_);
    Pause(kOwnMovePause, afterPause);
  };
  if (view_->display.animateMoves)
    AnimateMove(click.from.column, click.from.row, click.to.column, click.to.row, 1,
                CastlingCode(click.result), afterAnimation);
  else
    afterAnimation();
}

void TBoardPanel::ShowCursor(bool shown) {
  if (!view_ || board_ == nullptr) return;
  if (shown && cursor_.OwnColour() != board_->ownColour) cursor_.Reset(board_->ownColour);
  const std::optional<TSquare> wanted = shown ? std::optional(cursor_.Square()) : std::nullopt;
  if (view_->cursor == wanted) return;
  view_->cursor = wanted;
  Redraw();
  CursorMoved();
}

void TBoardPanel::CursorMoved() {
  if (hooks.cursorMoved) hooks.cursorMoved();
  host_.LogEvent("cursor", view_->cursor ? SquareName(*view_->cursor) : std::string("hidden"));
}

bool TBoardPanel::BoardKey(int key) {
  if (board_ == nullptr || !view_ || !host_.ConnectionStands()) return false;
  const bool wasShown = view_->cursor.has_value();
  ShowCursor(true);
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The first arrow only shows where the cursor stands.
      constexpr TArrow kArrows[] = {TArrow::Left, TArrow::Up, TArrow::Right, TArrow::Down};
      if (wasShown && cursor_.Step(kArrows[key - Qt::Key_Left])) {
        view_->cursor = cursor_.Square();
        Redraw();
        CursorMoved();
      }
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      Press([this] {
        return ClickSquare(*view_, *board_, true, false, host_.OwnMoveShown(), cursor_.Square());
      });
      return true;
    case Qt::Key_Escape:
      if (board_->selectedSquare == 0) return false;  // left to the window
      Press([this] {
        return ClickSquare(*view_, *board_, false, true, host_.OwnMoveShown(), cursor_.Square());
      });
      return true;
    default:
      return false;
  }
}

std::string TBoardPanel::PlayTypedMove(std::string_view text) {
  const auto said = [this, text](std::string_view key) { return TextWithValue(host_.Text(key), text); };
  if (board_ == nullptr || !view_ || Busy() || host_.Reconnecting()) return said("FMAIN_MOVE_NOT_NOW");
  // A typed move is made on the current position, whatever the board shows.
  if (!reviewLabel->isHidden()) ReturnToCurrentPosition();
  if ((hooks.canMoveNow && !hooks.canMoveNow()) || !BoardTakesPress(*view_, *board_, host_.OwnMoveShown()))
    return said("FMAIN_MOVE_NOT_NOW");
  const uint8_t promotionPiece = board_->promotionPiece;
  const TTypedMove typed = ReadTypedMove(*board_, text, promotionPiece);
  switch (typed.verdict) {
    case TTypedVerdict::Move:
      break;
    case TTypedVerdict::Ambiguous: {
      // "Nd2 (b1, f3)": the move as typed and the squares it could come from.
      std::string squares;
      for (const TSquare& square : typed.candidates)
        squares += (squares.empty() ? "" : ", ") + SquareName(square);
      return TextWithValue(host_.Text("FMAIN_MOVE_AMBIGUOUS"), std::string(text) + " (" + squares + ")");
    }
    case TTypedVerdict::Illegal:
      return said("FMAIN_MOVE_ILLEGAL");
    case TTypedVerdict::PromotionNotAllowed:
      return said("FMAIN_MOVE_NO_PROMOTION");
    default:
      return said("FMAIN_MOVE_UNREADABLE");
  }
  // Another promotion piece than the player's own is announced for this move
  // only: the opponent's program promotes this player's pawns by the piece
  // it was last told, and is told the player's own again after the move.
  const bool otherPiece = typed.promotion && *typed.promotion != promotionPiece;
  if (otherPiece) {
    board_->promotionPiece = static_cast<uint8_t>(*typed.promotion);
    host_.PromotionChanged(board_->promotionPiece);
  }
  Press([this, &typed] {
    board_->SelectSquare(typed.from.column, typed.from.row);
    return ClickSquare(*view_, *board_, true, false, host_.OwnMoveShown(), typed.to);
  });
  if (otherPiece) {
    board_->promotionPiece = promotionPiece;
    host_.PromotionChanged(promotionPiece);
  }
  return {};
}
