/*
 * Turns the board object and the window's labels into names, descriptions and spoken lines for a
 * screen reader. Each text is built afresh from the current board and label contents when it is
 * needed, and speech goes through Say, which logs it too. The opponent's move is the one event put
 * together over several calls: OpponentMoveComing(true) clears the notes, MovesChanged and
 * GameEnded fill them in, and OpponentMoveComing(false) speaks move, check or ending as one line.
 */
#include "app/AccessPanel.h"

#include <utility>

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

#include "app/BoardPanel.h"
#include "app/ClockPanel.h"
#include "app/WindowServices.h"
#include "core/Translation.h"
#include "rules/Board.h"
#include "view/Announcement.h"
#include "view/BoardAccessible.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace {

// What each kind of piece counts in the material: pawn, knight, bishop,
// rook, queen; the king counts nothing.
constexpr int kMaterial[6] = {1, 3, 3, 5, 9, 0};

}  // namespace

// The reader's text callback captures the parameter `services`, not the member: boardReader is
// declared before services_ and so is initialised first.
TAccessPanel::TAccessPanel(QWidget& window, TWindowServices& services, TBoardPanel& boardPanel,
                           const TClockPanel& clocks, TLabels labels)
    : boardReader(new TBoardAccessible(*boardPanel.boardImage,
                                       [&services](std::string_view key) { return services.Text(key); })),
      announcement(new TAnnouncement(&window)),
      services_(services),
      boardPanel_(boardPanel),
      clocks_(clocks),
      labels_(labels) {
  boardReader->board = [this] { return board_; };
  // Squares are placed by the player's own colour, so the rectangles follow the way the board is
  // turned. Until both view and board exist the rectangle is empty.
  boardReader->squareRect = [this](TSquare square) {
    const TBoardView* view = boardPanel_.View();
    if (view == nullptr || board_ == nullptr) return QRect();
    const TPoint corner = view->geometry.SquareCorner(square.column, square.row, board_->ownColour);
    return QRect(corner.x, corner.y, view->geometry.squareSize, view->geometry.squareSize);
  };
  const struct {
    const char* keys;
    void (TAccessPanel::*say)();
  } shortcuts[] = {
      {"Ctrl+Shift+M", &TAccessPanel::SayLastMove},
      {"Ctrl+Shift+C", &TAccessPanel::SayClocks},
      {"Ctrl+Shift+A", &TAccessPanel::SayMaterial},
  };
  // The method pointer is copied into each lambda because the table is local to the constructor.
  // The lambdas also hold `this`, so the panel must exist whenever a key can fire.
  for (const auto& shortcut : shortcuts) {
    auto* key = new QShortcut(QKeySequence(QString::fromLatin1(shortcut.keys)), &window);
    QObject::connect(key, &QShortcut::activated, &window, [this, say = shortcut.say] { (this->*say)(); });
  }
}

TAccessPanel::~TAccessPanel() = default;

// The board is only borrowed. The refresh at once replaces the old board's moves in the
// description; null gives the "no moves" text.
void TAccessPanel::SetBoard(const TBoard* board) {
  board_ = board;
  MovesChanged();
}

void TAccessPanel::ApplyTexts() {
  labels_.score->setAccessibleDescription(FromUtf8(Text("FACCESS_SCORE")));
  labels_.ownNick->setAccessibleDescription(FromUtf8(Text("FACCESS_YOU")));
  labels_.opponentNick->setAccessibleDescription(FromUtf8(Text("FMAIN_OPPONENT_TITLE")));
  clocks_.labels.own->setAccessibleDescription(FromUtf8(Text("FACCESS_YOUR_TIME")));
  clocks_.labels.opponent->setAccessibleDescription(FromUtf8(Text("FACCESS_OPPONENT_TIME")));
  boardPanel_.moveListImage->setAccessibleName(FromUtf8(Text("FACCESS_MOVE_LIST")));
  MovesChanged();
}

void TAccessPanel::Say(std::string_view text) {
  if (text.empty()) return;
  services_.LogEvent("announce", text);
  announcement->Say(FromUtf8(text));
}

// Taking the line out leaves lastMatchLine_ empty, so a later game cannot speak it again. With no
// line stored, Say drops the empty text.
void TAccessPanel::GameEnded() {
  std::string line = std::exchange(lastMatchLine_, std::string());
  if (opponentMoveComing_)
    opponentEndLine_ = std::move(line);
  else
    Say(line);
}

void TAccessPanel::OpponentMoveComing(bool coming) {
  opponentMoveComing_ = coming;
  if (coming) {
    opponentMoveEntered_ = opponentCheck_ = false;
    opponentEndLine_.clear();
    return;
  }
  // The flag is read and reset in one step: a second call with false, or a turn that entered no
  // move, says nothing.
  if (!std::exchange(opponentMoveEntered_, false)) return;
  // Said once the whole turn is over: a mate has its "#" by then.
  std::string said = LastMoveText();
  // The ending takes the place of the check: a mating move is spoken with its end line, without
  // the check text as well.
  if (!opponentEndLine_.empty())
    said += " " + std::exchange(opponentEndLine_, std::string());
  else if (opponentCheck_)
    said += " " + Text("FCHESS_MSG_CHESS");
  Say(said);
}

void TAccessPanel::MovesChanged() {
  boardPanel_.moveListImage->setAccessibleDescription(FromUtf8(MovesText()));
  boardReader->PositionChanged();
  // The first change while the opponent's move is applied is the move
  // itself, with the position as it left it. A check is said with the move
  // that gives it, whether or not the check notice is shown.
  if (!opponentMoveComing_ || opponentMoveEntered_ || board_ == nullptr) return;
  opponentMoveEntered_ = true;
  opponentCheck_ = board_->InCheck();
}

void TAccessPanel::SayLastMove() {
  const std::string move = LastMoveText();
  Say(move.empty() ? Text("FACCESS_NO_MOVES") : move);
}

void TAccessPanel::SayClocks() {
  if (clocks_.labels.own->isHidden()) {
    Say(Text("FMAIN_TERMS_NO_LIMIT"));
    return;
  }
  std::string said = Text("FACCESS_YOUR_TIME") + ": " + clocks_.labels.own->text().toStdString();
  if (!clocks_.labels.opponent->isHidden())
    said += ", " + Text("FACCESS_OPPONENT_TIME") + ": " + clocks_.labels.opponent->text().toStdString();
  Say(said);
}

void TAccessPanel::SayMaterial() {
  // Index 1 is White and 0 is Black. A full starting side counts 8 + 6 + 6 + 10 + 9 = 39; without
  // a board both stay 0.
  int material[2] = {0, 0};
  if (board_ != nullptr)
    for (const auto& column : board_->squares)
      for (const TSquareContent& square : column)
        if (square) material[square->colour == kWhite ? 1 : 0] += kMaterial[square->kind];
  Say(TextWithValue(Text("FACCESS_MATERIAL_WHITE"), std::to_string(material[1])) + ", " +
      TextWithValue(Text("FACCESS_MATERIAL_BLACK"), std::to_string(material[0])));
}

std::string TAccessPanel::LastMoveText() const {
  if (board_ == nullptr) return {};
  // Searches backwards, Black before White in each row, since Black moves second. With rows "e4
  // e5" and "Nf3", the empty black cell is passed over and Nf3 is found.
  for (auto row = board_->moveTexts.rbegin(); row != board_->moveTexts.rend(); ++row)
    for (const uint8_t colour : {kBlack, kWhite}) {
      const std::string& move = (*row)[colour];
      if (move.empty() || IsResultText(move)) continue;
      return Text(colour == kWhite ? "FMAIN_CAP_WHITE_MOVES" : "FMAIN_CAP_BLACK_MOVES") + ": " + move;
    }
  return {};
}

// Rows are numbered from 1 by counting. Unlike LastMoveText, this keeps result texts.
std::string TAccessPanel::MovesText() const {
  if (board_ == nullptr || board_->moveTexts.empty()) return Text("FACCESS_NO_MOVES");
  std::string text;
  int number = 0;
  for (const TMoveRow& row : board_->moveTexts) {
    if (!text.empty()) text += ' ';
    text += std::to_string(++number) + ". " + row[kWhite];
    if (!row[kBlack].empty()) text += ' ' + row[kBlack];
  }
  return text;
}

std::string TAccessPanel::Text(std::string_view key) const { return services_.Text(key); }
