// TWindowDriver: a main window as the window tests play it. The window keeps
// its widgets, its parts and its state to itself; the driver, which it names
// as a friend, is the one place that knows where they are. Tests click what a
// player clicks (the menu's pictures, the board's squares, the dialogs'
// buttons), read what a player reads (labels, the chat, the move list) and
// look at the state a player cannot see (the board object, the match, the
// connection) only through it.
//
// The driver owns its window: a test makes a driver where it would make a
// window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include "app/AboutDialog.h"
#include "app/AccessPanel.h"
#include "app/BoardPanel.h"
#include "app/ChatPanel.h"
#include "app/ClockPanel.h"
#include "app/LinkRestore.h"
#include "app/MainWindow.h"
#include "app/MessagePump.h"
#include "app/OpponentTrust.h"
#include "app/PictureMenu.h"
#include "app/SavedGames.h"
#include "app/Sounds.h"
#include "app/WindowSides.h"
#include "play/CreateServerDialog.h"
#include "play/GameSettingsDialog.h"
#include "play/JoinDialog.h"
#include "view/BoardView.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/SettingsDialog.h"

class TWindowDriver {
 public:
  TWindowDriver() : window_(std::make_unique<TMainWindow>()) {}

  // The window as a widget: shown, sized, grabbed, closed as any widget.
  TMainWindow& Window() const { return *window_; }

  // ---- Set-up of a test's window ----
  // The name of the window's lines in the diagnostic log, and the log.
  const std::string& LogName() const { return window_->logName; }
  void SetLogName(std::string name) const { window_->logName = std::move(name); }
  void SetDiagLog(TDiagLog* log) const { window_->diagLog = log; }
  // Whether the window's connections offer and accept the secured link.
  void OfferSecureLink(bool offer) const { window_->offerSecureLink = offer; }
  // Replaces the automatic colour draw.
  void SetDrawWhite(std::function<bool()> draw) const { window_->drawWhite = std::move(draw); }
  // The connection texts and switches remembered between runs.
  TShellSettings& Settings() const { return window_->settings; }
  const std::string& Language() const { return window_->language; }
  bool& FallbackFlag() const { return window_->fallbackFlag; }
  TSoundPlayer& Sounds() const { return *window_->sounds; }

  // ---- The window's parts ----
  TPictureMenu& Menu() const { return *window_->menu_; }
  TChatPanel& Chat() const { return *window_->chat_; }
  TSavedGames& Saved() const { return *window_->saved_; }
  TLinkRestore& Restore() const { return *window_->restore_; }
  TOpponentTrust& Trust() const { return *window_->trust_; }
  TMessagePump& Pump() const { return *window_->pump_; }
  TClockPanel& Clocks() const { return *window_->clockPanel; }
  TAccessPanel& Access() const { return *window_->access_; }

  // ---- What the player sees ----
  TImage* BoardImage() const { return window_->boardPanel_->boardImage; }
  TImage* MoveListImage() const { return window_->boardPanel_->moveListImage; }
  QLabel* ScoreLabel() const { return window_->scoreLabel; }
  QLabel* OwnNickLabel() const { return window_->ownNickLabel; }
  QLabel* OpponentNickLabel() const { return window_->opponentNickLabel; }
  QLabel* TurnLabel() const { return window_->turnLabel; }
  QLabel* CheckLabel() const { return window_->boardPanel_->checkLabel; }
  QLabel* ReviewLabel() const { return window_->boardPanel_->reviewLabel; }
  QCheckBox* ColourBox() const { return window_->colourCheckBox; }
  // Where an image control (the board, the move list) shows the point
  // (x, y) of its canvas: the middle of that canvas pixel at the layout's
  // scale.
  static QPoint OnImage(const TImage* image, int x, int y) {
    const double scale = image->Scale();
    return QPoint(static_cast<int>((x + 0.5) * scale), static_cast<int>((y + 0.5) * scale));
  }
  TCreateServerDialog* CreateServerDialog() const { return window_->createServerDialog; }
  TJoinDialog* JoinDialog() const { return window_->joinDialog; }
  TSettingsDialog* SettingsDialog() const { return window_->settingsDialog; }
  TAboutDialog* AboutDialog() const { return window_->aboutDialog; }
  TGameSettingsDialog* GameSettingsDialog() const { return window_->gameSettingsDialog; }
  const std::string& Text(std::string_view key) const { return window_->Text(key); }

  // ---- State behind the widgets ----
  // Start-up has made the board object (and with it the match).
  bool Started() const { return window_->board != nullptr; }
  TBoard& Board() const { return *window_->board; }
  TBoardView& View() const { return *window_->boardPanel_->View(); }
  TMoveList& MoveList() const { return *window_->boardPanel_->MoveList(); }
  TMatch& Match() const { return *window_->match; }
  std::unique_ptr<TConnection>& Connection() const { return window_->connection; }
  TSquare CursorSquare() const { return window_->boardPanel_->CursorSquare(); }
  TBoardHooks& BoardHooks() const { return window_->boardPanel_->hooks; }
  QTimer* LoadWait() const { return window_->loadWait; }
  bool BoardBusy() const { return window_->boardPanel_->Busy(); }
  bool BoxesOpen() const { return window_->pump_->BoxesOpen(); }
  bool Reconnecting() const { return window_->Reconnecting(); }
  TButtonSet GameButtonSet() const { return window_->sides_->GameButtonSet(); }

  // ---- Steps the tests take without the widget a player uses ----
  // Start-up again, and a language or translation loaded.
  void FormShow() const { window_->FormShow(); }
  bool WriteSettings() const { return window_->WriteSettings(); }
  bool LoadLanguage(const std::string& code) const { return window_->LoadLanguage(code); }
  void ApplyTranslation(std::string_view joined) const { window_->ApplyTranslation(joined); }
  // The start or game-settings picture's action, visible or not.
  void GameClick() const { window_->GameClick(); }
  void GameSettingsClick() const { window_->sides_->GameSettingsClick(); }
  // A connection handed over as a connection dialog hands it.
  void SetConnection(std::unique_ptr<TConnection> connection) const {
    window_->sides_->SetConnection(std::move(connection));
  }
  TConnection* CurrentConnection() const { return window_->sides_->CurrentConnection(); }
  void ConnectionMade(std::string_view chatKey) const { window_->sides_->ConnectionMade(chatKey); }
  void Send(const TGameMessage& message) const { window_->Send(message); }
  void OpenBox(QWidget* over, std::string_view title, std::string_view text, TMsgIcon icon,
               TMsgButtons buttons = TMsgButtons::Ok, std::function<void(TMsgResult)> answered = {}) const {
    window_->OpenBox(over, title, text, icon, buttons, std::move(answered));
  }
  void ShowMoveOnBoard(TSquare from, TSquare to, uint8_t castling, std::function<void()> done) const {
    window_->boardPanel_->ShowMove(from, to, castling, std::move(done));
  }
  void BoardPause(int milliseconds, std::function<void()> done) const {
    window_->boardPanel_->Pause(milliseconds, std::move(done));
  }

 private:
  std::unique_ptr<TMainWindow> window_;
};
