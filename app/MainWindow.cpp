#include "app/MainWindow.h"
#include "app/MainResume.h"
#include "view/Banner.h"
#include "view/OpponentPanel.h"

#include <chrono>
#include <cstdlib>
#include <initializer_list>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>

#include "app/BoardSettings.h"
#include "app/AboutDialog.h"
#include "app/Sounds.h"
#include "app/Resources.h"
#include "core/FileWrite.h"
#include "net/Connection.h"
#include "play/GameSettingsDialog.h"
#include "play/JoinDialog.h"
#include "play/CreateServerDialog.h"
#include "rules/Board.h"
#include "view/BoardPaint.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/SettingsDialog.h"

namespace {

constexpr std::array<std::string_view, kButtonSetCount> kButtonSetNames{
    "vytvorit_server", "pripojit_sa", "nastavenia_partie", "nastavenia", "o_hre",
    "odpojit_sa",      "koniec",      "spustit_hru",       "zrusit_hru", "vzdat_sa",
    "ponuknut_remizu", "ulozit_tahy", "nacitat_hru",       "ulozit_hru"};

// The menu: each image with its picture set, its top edge, whether it shows
// at start and what a click on it does. menuGame's set follows the game
// state. Every image shows its second picture while the pointer is over it.
struct TMenuEntry {
  TImage* TMainWindow::*image;
  TButtonSet set;
  int top;
  bool visible;
  void (TMainWindow::*action)();
};

constexpr std::array<TMenuEntry, 12> kMenu{{
    {&TMainWindow::menuCreateServer, TButtonSet::CreateServer, 16, true, &TMainWindow::CreateServerClick},
    {&TMainWindow::menuGame, TButtonSet::StartGame, 16, false, &TMainWindow::GameClick},
    {&TMainWindow::menuJoin, TButtonSet::Join, 72, true, &TMainWindow::JoinClick},
    {&TMainWindow::menuGameSettings, TButtonSet::GameSettings, 72, false, &TMainWindow::GameSettingsClick},
    {&TMainWindow::menuDraw, TButtonSet::OfferDraw, 72, false, &TMainWindow::DrawClick},
    {&TMainWindow::menuExport, TButtonSet::ExportMoves, 128, false, &TMainWindow::ExportClick},
    {&TMainWindow::menuSettings, TButtonSet::Settings, 194, true, &TMainWindow::SettingsClick},
    {&TMainWindow::menuAbout, TButtonSet::About, 250, true, &TMainWindow::AboutClick},
    {&TMainWindow::menuLoad, TButtonSet::LoadGame, 317, false, &TMainWindow::LoadClick},
    {&TMainWindow::menuSave, TButtonSet::SaveGame, 373, false, &TMainWindow::SaveClick},
    {&TMainWindow::menuDisconnect, TButtonSet::Disconnect, 429, false, &TMainWindow::DisconnectClick},
    {&TMainWindow::menuQuit, TButtonSet::Quit, 485, true, &TMainWindow::QuitClick},
}};
constexpr int kMenuLeft = 720;

// A double click on a picture button counts as one click: the second press
// of the pair and the release after it are taken away. Otherwise a double
// click on Start game would start and withdraw the request at once, and one
// on Offer draw would send two offers.
class TSingleClickFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonDblClick:
        doubleClicked_ = watched;
        return true;
      case QEvent::MouseButtonRelease:
        if (watched == doubleClicked_) {
          doubleClicked_ = nullptr;
          return true;
        }
        break;
      case QEvent::MouseButtonPress:
        doubleClicked_ = nullptr;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QObject* doubleClicked_ = nullptr;
};

QLabel* PlaceFormLabel(QWidget* parent, const char* text, int x, int y, int width, int height,
                       Qt::Alignment alignment, bool visible, int pixelHeight = 11, bool bold = false) {
  QLabel* label = PlaceLabel(parent, text, x, y, width, height, alignment);
  if (bold || pixelHeight != 11) label->setFont(ProgramFont(pixelHeight, bold));
  label->setVisible(visible);
  return label;
}

}  // namespace

QString ButtonResourceName(std::string_view language, TButtonSet set) {
  return QString::fromUtf8(std::string(language) + "_tlacitko_" +
                           std::string(kButtonSetNames[static_cast<int>(set)]));
}

TMainWindow::TMainWindow(QWidget* parent) : QWidget(parent) {
  InitResources();
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Morvane"));
  setFont(ProgramFont());
  setFixedSize(kWidth, kDesignedHeight);
  move(kDesignedLeft, kDesignedTop);

  boardImage = Place<TImage>(this, 0, 0, 896, 544);
  FitCanvas(*boardImage);
  boardImage->installEventFilter(this);
  moveListImage = Place<TImage>(this, 536, 188, 175, 343);
  moveListImage->hide();

  chatLog = Place<TChatLog>(this, 8, 552, 700, 80);

  messageLine = Place<QTextEdit>(this, 144, 640, 744, 42);
  messageLine->setAcceptRichText(false);
  messageLine->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  messageLine->setEnabled(false);
  // The message line holds at most kMessageLength characters: a longer text
  // (typed or pasted) is cut back before anyone else sees the change.
  connect(messageLine, &QTextEdit::textChanged, this, [this] {
    const QString text = messageLine->toPlainText();
    if (text.size() <= kMessageLength) return;
    const QSignalBlocker blocker(messageLine);
    messageLine->setPlainText(text.left(kMessageLength));
    messageLine->moveCursor(QTextCursor::End);
  });

  sendButton = Place<QPushButton>(this, 8, 658, 128, 24);
  sendButton->setText(QString::fromUtf8("Odoslať"));

  const auto left = Qt::AlignLeft | Qt::AlignVCenter;
  const auto centre = Qt::AlignCenter;
  // As wide as the send button below it, for the nick in the notice.
  typingLabel = PlaceFormLabel(this, "Protihráč píše...", 8, 640, 128, 14, left, false);
  scoreLabel = PlaceFormLabel(this, "0 : 0", 544, 27, 125, 36, centre, false, 27, true);
  ownNickLabel = PlaceFormLabel(this, "", 560, 16, 90, 15, left, false);
  opponentNickLabel = PlaceFormLabel(this, "", 568, 59, 90, 14, Qt::AlignRight | Qt::AlignVCenter, false);
  ownClockNickLabel = PlaceFormLabel(this, "", 562, 83, 96, 16, centre, true);
  ownClockLabel = PlaceFormLabel(this, "", 562, 99, 96, 26, centre, false, 19, true);
  opponentClockNickLabel = PlaceFormLabel(this, "", 560, 139, 98, 16, centre, true);
  opponentClockLabel = PlaceFormLabel(this, "", 562, 155, 96, 26, centre, false, 19, true);
  turnLabel = PlaceFormLabel(this, "Ste na ťahu", 216, 513, 98, 20, left, false, 16, true);
  // The check notice: no box, so that it never sits on the player's clock.
  // It stands left of the turn notice, where only the colour check box of
  // the time between games would be; the review notice takes the right.
  checkLabel = PlaceFormLabel(this, "", 10, 513, 202, 20, Qt::AlignRight | Qt::AlignVCenter, false, 16, true);
  {
    QPalette palette = checkLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    checkLabel->setPalette(palette);
  }
  // Beside the turn notice, in the blue that marks the shown move in the
  // move list; two lines at most.
  reviewLabel = PlaceFormLabel(this, "Staršia pozícia: kliknutím na šachovnicu sa vrátite", 322, 506, 212, 32,
                               left, false, 11, true);
  reviewLabel->setWordWrap(true);
  {
    QPalette palette = reviewLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    reviewLabel->setPalette(palette);
  }
  // Beside the chat log: who the opponent is and what the link is worth.
  opponentPanel_ = Place<TOpponentPanel>(this, 714, 552, 174, 80);
  connect(opponentPanel_, &TOpponentPanel::codesMatch, this, &TMainWindow::CodesMatchClick);
  // Beside the opponent's nick, where the chat cannot reach.
  opponentMark_ = PlaceFormLabel(this, "", 661, 58, 16, 16, centre, false);
  // Over the top of the board: a link that may not be who it says.
  trustBanner_ = new TBanner(this);
  connect(trustBanner_, &TBanner::clicked, trustBanner_, &QWidget::hide);
  // Over the board while a lost link is restored.
  reconnectBanner = new TBanner(this);
  connect(reconnectBanner, &TBanner::clicked, this, &TMainWindow::CancelReconnectClick);

  colourCheckBox = Place<QCheckBox>(this, 10, 522, 149, 17);
  colourCheckBox->setText(QString::fromUtf8("Biele kamene budem mať ja"));
  // The box draws its own background, so its text reads alike on whatever
  // the board area shows beneath it.
  colourCheckBox->setAutoFillBackground(true);
  colourCheckBox->hide();

  auto* singleClicks = new TSingleClickFilter(this);
  for (const TMenuEntry& entry : kMenu) {
    TImage* image =
        Place<TImage>(this, kMenuLeft, entry.top, TPictureButton::kWidth, TPictureButton::kHeight);
    image->installEventFilter(singleClicks);
    image->setCursor(Qt::PointingHandCursor);
    image->setVisible(entry.visible);
    this->*entry.image = image;
  }

  const auto makeTimer = [this](int interval) {
    auto* timer = new QTimer(this);
    timer->setInterval(interval);
    return timer;
  };
  dispatchTimer = makeTimer(100);
  chatSlideTimer = makeTimer(30);
  clockTimer = makeTimer(1000);
  typingTimer = makeTimer(1500);

  // Menu events: one click runs the entry's action; hovering shows the lit
  // picture.
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    connect(image, &TImage::clicked, this, entry.action);
    connect(image, &TImage::mouseEnter, this, [this, image] { ShowButtonPicture(image, 2); });
    connect(image, &TImage::mouseLeave, this, [this, image] { ShowButtonPicture(image, 1); });
  }

  connect(moveListImage, &TImage::mouseDown, this,
          [this](Qt::MouseButton, Qt::MouseButtons, int x, int y) { MoveListMouseDown(x, y); });
  connect(moveListImage, &TImage::mouseMove, this, &TMainWindow::MoveListMouseMove);
  connect(moveListImage, &TImage::mouseLeave, this, &TMainWindow::MoveListMouseLeave);

  connect(chatSlideTimer, &QTimer::timeout, this, &TMainWindow::ChatSlideTick);
  ConnectChat();
  ConnectDispatcher();

  // The dialogs belong to this window and reach it through the interfaces it
  // implements, never through a global.
  createServerDialog = new TCreateServerDialog(*this, this);
  joinDialog = new TJoinDialog(*this, this);
  settingsDialog = new TSettingsDialog(*this, this);
  aboutDialog = new TAboutDialog(this);
  gameSettingsDialog = new TGameSettingsDialog(this);
  // The connection texts and the game settings are taken when their dialog
  // closes.
  for (QDialog* dialog : std::initializer_list<QDialog*>{createServerDialog, joinDialog, gameSettingsDialog})
    connect(dialog, &QDialog::finished, this, &TMainWindow::SettingsChanged);
  ConnectBoard();
  ConnectClocks();
  ConnectSaved();

  FormCreate();
}

TMainWindow::~TMainWindow() { FormDestroy(); }

std::array<TImage*, 12> TMainWindow::MenuImages() const {
  std::array<TImage*, 12> images{};
  for (std::size_t i = 0; i < kMenu.size(); ++i) images[i] = this->*kMenu[i].image;
  return images;
}

// ---- Start-up and exit ----

void TMainWindow::FormCreate() {
  // Only the board area and the menu show; the chat area stays out of view
  // until a connection opens it.
  setFixedSize(kWidth, kClosedHeight);
  std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void TMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The board area covers the window, so its first paint is the window's.
  if (watched == boardImage && event->type() == QEvent::Paint && !painted_ && shown_) {
    painted_ = true;
    boardImage->removeEventFilter(this);
    // Let the painted picture reach the screen first.
    QTimer::singleShot(0, this, [this] { emit firstPainted(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TMainWindow::FormShow() {
  if (!ReadSettings()) return;
  Identity();
  ShowTrustState();
  moveList = std::make_unique<TMoveList>(*board, *boardView, *moveListImage,
                                         [this](std::string_view key) { return Text(key); });
  moveList->SetCapacity(boardView->display.showCaptured);
  DrawMenuBackground();
}

bool TMainWindow::ReadSettings() {
  const std::optional<std::string> joined = ReadJoinedFile(kSettingsFileName);
  if (joined) {
    ReadShellSettings(*joined, settings);
    // The window still stands at its designed place; the file may move
    // either edge. (While the window is being shown its frame position is
    // not settled yet, so it is not read back here.)
    if (settings.windowX || settings.windowY)
      move(settings.windowX.value_or(kDesignedLeft), settings.windowY.value_or(kDesignedTop));
  }
  // The language comes before the board: the board's picture checks report
  // in translated texts.
  fallbackFlag = false;
  const bool loaded = LoadLanguage(joined ? settings.language : std::string("en"));
  startupFlag = false;
  if (!loaded) return false;  // no translation at all: the window is closing

  boardView = std::make_unique<TBoardView>(boardImage, [this](std::string_view key) { return Text(key); });
  boardView->checkNoticeShown = [this](std::string_view text) { ShowCheckNotice(text); };
  boardView->LoadPieces();
  boardView->AttachSurface();
  board = new TBoard(boardView.get());
  CreateMatch();
  match->SetClocks(this);
  if (joined && !joined->empty()) {
    TBoardSettings boardSettings = BoardSettingsOf(*board, boardView->display);
    ReadBoardSettings(*joined, boardSettings);
    ApplyBoardSettings(boardSettings, *board, boardView->display);
  }
  boardView->painted = [this](int32_t ply) { BoardPainted(ply); };
  // Nothing is written at start: the first change writes the file.
  settings.language = language;
  writtenSettings_ = FormatSettings(settings, BoardSettingsOf(*board, boardView->display), x(), y());
  return true;
}

bool TMainWindow::WriteSettings() {
  settings.language = language;
  const std::string text = FormatSettings(settings, BoardSettingsOf(*board, boardView->display), x(), y());
  if (!WriteFileAtomically(kSettingsFileName, text, false)) return false;
  writtenSettings_ = text;
  return true;
}

void TMainWindow::SettingsChanged() {
  // Not before start-up has read the file, nor after it was cut short.
  if (board == nullptr || !boardView->ready || writtenSettings_.empty()) return;
  settings.language = language;
  if (FormatSettings(settings, BoardSettingsOf(*board, boardView->display), x(), y()) == writtenSettings_)
    return;
  // A file that cannot be written now is tried again at the next change
  // and when the program closes.
  WriteSettings();
}

void TMainWindow::FormDestroy() {
  dispatchTimer->stop();
  chatSlideTimer->stop();
  clockTimer->stop();
  typingTimer->stop();
  if (board != nullptr && boardView->ready) {
    // A settings file that cannot be written must not keep the program from
    // ending; the settings of this run are lost then.
    WriteSettings();
  }
  // A standing connection is closed the way the user closes it, so the peer
  // is told.
  StopWatching();
  if (connection) connection->Disconnect();
  for (TPictureButton& button : buttons) button = TPictureButton();
  moveList.reset();
  match.reset();
  delete board;
  board = nullptr;
  boardView.reset();
}

// ---- Menu ----

TButtonSet TMainWindow::GameButtonSet() const {
  if (board == nullptr || !board->localStarted) return TButtonSet::StartGame;
  return board->opponentStarted ? TButtonSet::Resign : TButtonSet::CancelGame;
}

const TPictureButton& TMainWindow::ButtonOf(const TImage* image) const {
  if (image == menuGame) return buttons[static_cast<int>(GameButtonSet())];
  for (const TMenuEntry& entry : kMenu)
    if (this->*entry.image == image) return buttons[static_cast<int>(entry.set)];
  static const TPictureButton kNone;
  return kNone;
}

void TMainWindow::ShowButtonPicture(TImage* image, int index) {
  if (image->isHidden()) return;
  image->setPicture(ButtonOf(image).Picture(index));
}

void TMainWindow::LoadButtonPictures(const std::string& code) {
  for (int set = 0; set < kButtonSetCount; ++set)
    buttons[set].Load(ButtonResourceName(code, static_cast<TButtonSet>(set)));
  for (const TMenuEntry& entry : kMenu) {
    TImage* image = this->*entry.image;
    FitCanvas(*image);
    image->setPicture(ButtonOf(image).Picture(1));
  }
}

void TMainWindow::DrawMenuBackground() {
  const QImage background(ResourcePath(QStringLiteral("pozadie")));
  FitCanvas(*boardImage);
  QPainter painter(&boardImage->picture());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, boardImage->width(), boardImage->height()), background);
  painter.end();
  boardImage->update();
}

void TMainWindow::MoveListMouseDown(int x, int y) {
  if (!moveList || board == nullptr) return;
  moveList->MoveListMouseDown(x, y);
  // An earlier half-move than the last one is on the board now, or still.
  if (boardView->reviewing && moveList->ViewedPly() < board->LastPly()) reviewLabel->show();
}

void TMainWindow::MoveListMouseMove(int x, int y) {
  if (moveList) moveList->MoveListMouseMove(x, y);
}

void TMainWindow::MoveListMouseLeave() {
  if (moveList) moveList->MoveListMouseLeave();
}

void TMainWindow::CreateServerClick() {
  if (!menuCreateServer->isHidden()) OpenDialog(createServerDialog);
}

void TMainWindow::JoinClick() {
  if (!menuJoin->isHidden()) OpenDialog(joinDialog);
}

void TMainWindow::SettingsClick() {
  if (!menuSettings->isHidden()) OpenDialog(settingsDialog);
}

void TMainWindow::AboutClick() {
  if (!menuAbout->isHidden()) OpenDialog(aboutDialog);
}

void TMainWindow::QuitClick() {
  if (!menuQuit->isHidden()) close();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (leaving_ || !match || match->State() != TMatchState::Running) {
    QWidget::closeEvent(event);
    return;
  }
  // A running game: asked first, and kept in a file as the other side keeps it.
  event->ignore();
  ConfirmLeavingGame([this] {
    SaveInterruptedGame();
    leaving_ = true;
    close();
  });
}

// ---- Chat area ----

void TMainWindow::ChatSlideTick() {
  // Opens in steps of 10 from 542 to 692, shuts from 692 to 542; changing the
  // flag midway turns the slide round at the current height.
  const int h = height();
  if (chatArea && h <= kDesignedHeight - 10)
    setFixedSize(kWidth, h + 10);
  else if (!chatArea && h >= kClosedHeight + 10)
    setFixedSize(kWidth, h - 10);
  else
    chatSlideTimer->stop();
  repaint();
}
