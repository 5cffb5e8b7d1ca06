#include "app/MainWindow.h"
#include "view/OpponentPanel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include "app/AccessPanel.h"
#include "app/BoardSettings.h"
#include "app/AboutDialog.h"
#include "app/Sounds.h"
#include "app/WindowLayout.h"
#include "app/WindowSides.h"
#include "app/Resources.h"
#include "core/DiagLog.h"
#include "core/FileWrite.h"
#include "core/WindowPlacement.h"
#include "net/Connection.h"
#include "play/GameSettingsDialog.h"
#include "play/JoinDialog.h"
#include "play/CreateServerDialog.h"
#include "rules/Board.h"
#include "view/Banner.h"
#include "view/BoardPaint.h"
#include "view/BoardAccessible.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/SettingsDialog.h"

TMainWindow::TMainWindow(QWidget* parent) : QWidget(parent), sides_(std::make_unique<TSides>(*this)) {
  InitResources();
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Morvane"));
  setFont(ProgramFont());

  layout_ = std::make_unique<TWindowLayout>(
      *this, TWindowLayout::THooks{[this] { return chat_ ? chat_->Shown() : 0; },
                                   [this](QRect area) {
                                     chat_->Place(area);
                                     // As designed: beside the log, 8 pixels from the right edge.
                                     trust_->Panel()->setGeometry(area.left() + area.width() - 182,
                                                                  area.top() + 10, 174, 80);
                                   },
                                   [this] {
                                     boardPanel_->Redraw();
                                     menu_->ShowPictures();
                                   }});
  boardPanel_ = std::make_unique<TBoardPanel>(*this, *sides_);
  boardPanel_->boardImage->installEventFilter(this);

  chat_ = std::make_unique<TChatPanel>(*this, *sides_);
  chat_->slid = [this] { layout_->ChatSlid(); };
  pump_ = std::make_unique<TMessagePump>(*this, *sides_, *chat_);
  sounds = std::make_unique<TSoundPlayer>();

  const auto left = Qt::AlignLeft | Qt::AlignVCenter;
  const auto centre = Qt::AlignCenter;
  scoreLabel = PlaceLabel(this, "0 : 0", 544, 27, 125, 36, centre, false, 27, true);
  ownNickLabel = PlaceLabel(this, "", 560, 16, 90, 15, left, false);
  opponentNickLabel = PlaceLabel(this, "", 568, 59, 90, 14, Qt::AlignRight | Qt::AlignVCenter, false);
  clockPanel = std::make_unique<TClockPanel>(
      this,
      TClockPanel::TLabels{PlaceLabel(this, "", 562, 83, 96, 16, centre, true),
                           PlaceLabel(this, "", 562, 99, 96, 26, centre, false, 19, true),
                           PlaceLabel(this, "", 560, 139, 98, 16, centre, true),
                           PlaceLabel(this, "", 562, 155, 96, 26, centre, false, 19, true)},
      sides_->ClockHooks());
  turnLabel = PlaceLabel(this, "Ste na ťahu", 216, 513, 98, 20, left, false, 16, true);
  trust_ = std::make_unique<TOpponentTrust>(*this, *sides_, *chat_, *opponentNickLabel);
  restore_ = std::make_unique<TLinkRestore>(*this, *sides_, *chat_, *pump_);

  colourCheckBox = Place<QCheckBox>(this, 10, 522, 149, 17);
  colourCheckBox->setText(QString::fromUtf8("Biele kamene budem mať ja"));
  // The box draws its own background, so its text reads alike on whatever
  // the board area shows beneath it.
  colourCheckBox->setAutoFillBackground(true);
  colourCheckBox->hide();
  connect(colourCheckBox, &QCheckBox::clicked, this, [this] { chat_->messageLine->setFocus(); });

  menu_ = std::make_unique<TPictureMenu>(*this, *sides_);

  diagLog = &ProgramLog();

  // The dialogs belong to this window and reach it through the interfaces of
  // its sides, never through a global.
  createServerDialog = new TCreateServerDialog(*sides_, this);
  joinDialog = new TJoinDialog(*sides_, this);
  settingsDialog = new TSettingsDialog(*sides_, this);
  aboutDialog = new TAboutDialog(this);
  gameSettingsDialog = new TGameSettingsDialog(this);
  // The connection texts and the game settings are taken when their dialog
  // closes.
  for (QDialog* dialog : std::initializer_list<QDialog*>{createServerDialog, joinDialog, gameSettingsDialog})
    connect(dialog, &QDialog::finished, this, [this] { sides_->SettingsChanged(); });
  boardPanel_->HoldBackWhileBusy(menu_->Images());
  // Keys that take the keyboard to the board (Ctrl+B) and to the message
  // line (Ctrl+L).
  connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+B")), this), &QShortcut::activated, this,
          [this] { boardPanel_->boardImage->setFocus(Qt::ShortcutFocusReason); });
  connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), this), &QShortcut::activated, this, [this] {
    if (chat_->messageLine->isEnabled()) chat_->messageLine->setFocus(Qt::ShortcutFocusReason);
  });
  ConnectClocks();
  saved_ = std::make_unique<TSavedGames>(*this, *sides_, *chat_, *menu_, *restore_, *clockPanel);
  access_ =
      std::make_unique<TAccessPanel>(*this, *sides_, *boardPanel_, *clockPanel,
                                     TAccessPanel::TLabels{scoreLabel, ownNickLabel, opponentNickLabel});
  // The board's reader follows the keyboard's cursor: its cell has the focus.
  access_->boardReader->cursor = [this] {
    return boardPanel_->View() != nullptr ? boardPanel_->View()->cursor : std::nullopt;
  };
  boardPanel_->hooks.cursorMoved = [this] { access_->boardReader->CursorMoved(); };

  // The board area: every control placed above the chat area, but for the
  // banners, which place themselves over what they cover when they show.
  layout_->TakeBoardArea([](const QWidget* child) { return qobject_cast<const TBanner*>(child) != nullptr; });

  FormCreate();
}

TMainWindow::~TMainWindow() { FormDestroy(); }

// ---- Start-up and exit ----

void TMainWindow::FormCreate() {
  // Only the board area and the menu show; the chat area stays out of view
  // until a connection opens it.
  setMinimumSize(layout_->MinimumSize());
  resize(kWidth, kClosedHeight);
  layout_->LayOut();
  std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void TMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // On another screen the board area is drawn for its pixel ratio.
  if (windowHandle() != nullptr)
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { layout_->LayOut(); });
  FormShow();
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout_->Moved();
  layout_->LayOut();
}

void TMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  layout_->Moved();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The board area covers the window, so its first paint is the window's.
  if (watched == boardPanel_->boardImage && event->type() == QEvent::Paint && !painted_ && shown_) {
    painted_ = true;
    boardPanel_->boardImage->removeEventFilter(this);
    // Let the painted picture reach the screen first.
    QTimer::singleShot(0, this, [this] { emit firstPainted(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TMainWindow::FormShow() {
  if (!ReadSettings()) return;
  trust_->Identity();
  trust_->ShowState();
  boardPanel_->MakeMoveList(*board);
  boardPanel_->DrawMenuBackground();
}

bool TMainWindow::ReadSettings() {
  const std::optional<std::string> joined = ReadJoinedFile(kSettingsFileName);
  if (joined) ReadShellSettings(*joined, settings);
  settings.ice.turnPassword = writtenTurnPassword_ = ReadTurnPassword(kTurnPasswordFileName);
  layout_->PlaceOnScreen(settings);
  // The language comes before the board: the board's picture checks report
  // in translated texts.
  fallbackFlag = false;
  const bool loaded = LoadLanguage(joined ? settings.language : std::string("en"));
  startupFlag = false;
  if (!loaded) return false;  // no translation at all: the window is closing

  board = new TBoard(&boardPanel_->MakeView());
  access_->SetBoard(board);
  CreateMatch();
  match->SetClocks(clockPanel.get());
  if (joined && !joined->empty()) {
    TBoardSettings boardSettings = BoardSettingsOf(*board, boardPanel_->View()->display, match->NextTerms());
    ReadBoardSettings(*joined, boardSettings);
    ApplyBoardSettings(boardSettings, *board, boardPanel_->View()->display, match->NextTerms());
  }
  // Nothing is written at start: the first change writes the file.
  settings.language = language;
  writtenSettings_ = FormatSettings(
      settings, BoardSettingsOf(*board, boardPanel_->View()->display, match->NextTerms()), layout_->Place());
  return true;
}

bool TMainWindow::WriteSettings() {
  settings.language = language;
  const std::string text = FormatSettings(
      settings, BoardSettingsOf(*board, boardPanel_->View()->display, match->NextTerms()), layout_->Place());
  if (!WriteFileAtomically(kSettingsFileName, text, false)) return false;
  writtenSettings_ = text;
  return true;
}

void TMainWindow::TSides::SettingsChanged() {
  // Not before start-up has read the file, nor after it was cut short.
  if (window_.board == nullptr || !window_.boardPanel_->View()->ready || window_.writtenSettings_.empty())
    return;
  window_.settings.language = window_.language;
  if (window_.settings.ice.turnPassword != window_.writtenTurnPassword_ &&
      WriteTurnPassword(kTurnPasswordFileName, window_.settings.ice.turnPassword))
    window_.writtenTurnPassword_ = window_.settings.ice.turnPassword;
  if (FormatSettings(
          window_.settings,
          BoardSettingsOf(*window_.board, window_.boardPanel_->View()->display, window_.match->NextTerms()),
          window_.layout_->Place()) == window_.writtenSettings_)
    return;
  // A file that cannot be written now is tried again at the next change
  // and when the program closes.
  window_.WriteSettings();
}

void TMainWindow::FormDestroy() {
  pump_->Timer()->stop();
  chat_->StopTimers();
  clockPanel->timer->stop();
  if (board != nullptr && boardPanel_->View()->ready) {
    // A settings file that cannot be written must not keep the program from
    // ending; the settings of this run are lost then.
    WriteSettings();
  }
  // A standing connection is closed the way the user closes it, so the peer
  // is told.
  pump_->StopWatching();
  if (connection) connection->Disconnect();
  menu_->ClearPictures();
  boardPanel_->Close();
  match.reset();
  access_->SetBoard(nullptr);
  delete board;
  board = nullptr;
}

// ---- Menu ----

TButtonSet TMainWindow::TSides::GameButtonSet() const {
  if (window_.board == nullptr || !window_.match) return TButtonSet::StartGame;
  switch (window_.match->State()) {
    case TMatchState::Waiting:
      return TButtonSet::CancelGame;
    case TMatchState::Running:
      return TButtonSet::Resign;
    default:
      return TButtonSet::StartGame;
  }
}

void TMainWindow::TSides::CreateServerClick() {
  if (!window_.menu_->createServer->isHidden()) window_.OpenDialog(window_.createServerDialog);
}

void TMainWindow::TSides::JoinClick() {
  if (!window_.menu_->join->isHidden()) window_.OpenDialog(window_.joinDialog);
}

void TMainWindow::TSides::SettingsClick() {
  if (!window_.menu_->settings->isHidden()) window_.OpenDialog(window_.settingsDialog);
}

void TMainWindow::TSides::AboutClick() {
  if (!window_.menu_->about->isHidden()) window_.OpenDialog(window_.aboutDialog);
}

void TMainWindow::TSides::QuitClick() {
  if (!window_.menu_->quit->isHidden()) window_.close();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (leaving_ || !match || match->State() != TMatchState::Running) {
    QWidget::closeEvent(event);
    return;
  }
  // A running game: asked first, and kept in a file as the other side keeps it.
  event->ignore();
  ConfirmLeavingGame([this] {
    saved_->SaveInterruptedGame();
    leaving_ = true;
    close();
  });
}

// ---- Who the opponent is ----

std::string TMainWindow::TSides::ConnectorsDropped(const std::vector<std::string>& lines) {
  return window_.trust_->ConnectorsDropped(lines);
}

void TMainWindow::TSides::RefuseLink() { window_.Disconnect(); }

QRect TMainWindow::TSides::WarningArea() const { return QRect(0, 8, window_.menu_->createServer->x(), 150); }

// ---- Saved games ----

void TMainWindow::TSides::FileFolderChosen(const std::string& folder) {
  window_.settings.fileFolder = folder;
  SettingsChanged();
}

QRect TMainWindow::TSides::BoardArea() const {
  return QRect(0, 0, window_.menu_->createServer->x(), window_.boardPanel_->boardImage->height());
}
