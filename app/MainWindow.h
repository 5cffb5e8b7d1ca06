// TMainWindow: the main window. A shell over its parts: the board area with
// the move list panel (TBoardPanel), the chat area below it (TChatPanel), the
// clocks (TClockPanel), the picture menu at the right (TPictureMenu), the
// message pump (TMessagePump), who the opponent is (TOpponentTrust),
// restoring a lost link (TLinkRestore) and saved games (TSavedGames). The
// window owns the board object, the match and the connection, shows what the
// match decides, and keeps the settings file and the language.
//
// Start-up runs when the window is first shown (FormShow): the settings are
// read, the language loaded, the board object and the match made, the board
// settings applied. The settings file is written whenever a setting changes
// and when the window is destroyed. The parts, the match and the dialogs
// reach the window through the host interfaces of its private TSides
// (WindowSides.h); its handlers are in the Main*.cpp files by subject.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>
#include <QWidget>

#include "app/WindowLayout.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "game/GameMessage.h"
#include "game/Match.h"
#include "view/Dialogs.h"

class QCheckBox;
class QDialog;
class QLabel;
class QTimer;
class TAboutDialog;
class TAccessPanel;
class TBoard;
class TBoardPanel;
class TChatPanel;
class TClockPanel;
class TConnection;
class TCreateServerDialog;
class TDiagLog;
class TGameSettingsDialog;
class TJoinDialog;
class TLinkRestore;
class TMessagePump;
class TOpponentTrust;
class TPictureMenu;
class TSavedGames;
class TSettingsDialog;
class TSoundPlayer;
enum class TButtonSet;
enum class TLinkEnd;

class TMainWindow : public QWidget {
  Q_OBJECT

  // Declared first, so that it outlives the parts and the match that hold it.
  class TSides;
  std::unique_ptr<TSides> sides_;

 public:
  // The designed window (TWindowLayout): the board area with the menu, and
  // below it the chat area once a connection opens it.
  static constexpr int kWidth = TWindowLayout::kWidth;
  static constexpr int kClosedHeight = TWindowLayout::kClosedHeight;
  static constexpr int kDesignedHeight = 692;  // chat area open

  explicit TMainWindow(QWidget* parent = nullptr);
  ~TMainWindow() override;

 signals:
  // The window has been shown and painted for the first time.
  void firstPainted();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  // A running game asks before the window closes.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window tests play the window through a driver of their own
  // (tests/app/WindowDriver.h): the one place outside it that knows its
  // widgets and state.
  friend class TWindowDriver;

  // ---- Start-up, settings file, language (MainWindow.cpp, MainLanguage.cpp) ----
  void FormCreate();
  void FormShow();
  void FormDestroy();
  // Reads "settings.cfg", loads the language and makes the board object and
  // the match. False when no translation could be found (start-up ends).
  bool ReadSettings();
  bool WriteSettings();
  // Loads the translation of `code`, following the fall-back rules on a
  // missing file; sets every caption and stored text from it.
  bool LoadLanguage(const std::string& code);
  void ApplyTranslation(std::string_view joined);
  const std::string& Text(std::string_view key) const { return texts.Get(key); }
  void LogEvent(std::string_view category, std::string_view detail = {});
  // A dialog of this window, window-modal without an event loop of its own,
  // and a box over `over`, written to the diagnostic log; received messages
  // wait while either is open. `answered` runs once the box is closed.
  void OpenDialog(QDialog* dialog);
  void OpenBox(QWidget* over, std::string_view title, std::string_view text, TMsgIcon icon,
               TMsgButtons buttons = TMsgButtons::Ok, std::function<void(TMsgResult)> answered = {});

  // ---- What the match decides (MainGame.cpp) ----
  void CreateMatch();
  void GameClick();
  void Send(const TGameMessage& message);
  void ApplyMatchView();
  void ShowState(const TMatchView& view);
  bool Reconnecting() const;

  // ---- The connection (MainConnection.cpp, MainChat.cpp) ----
  void EnterIdleState();
  void EnterNotConnectedState();
  // Asks before a running game is left by Disconnect or Quit; `leave` runs at
  // once when no game runs, or on Yes.
  void ConfirmLeavingGame(std::function<void()> leave);
  void Disconnect();
  // The game-settings dialog's host (MainClock.cpp).
  void ConnectClocks();

  // ---- State (declared before the parts, which outlive none of it) ----
  // The board object, from start-up until the window is destroyed, and the
  // match over it.
  TBoard* board = nullptr;
  std::unique_ptr<TMatch> match;
  // Made by a connection dialog; kept after a disconnect until the next one.
  std::unique_ptr<TConnection> connection;
  // Whether this window's connections offer (as client) and accept (as
  // server) the secured link; off, it speaks only the envelope.
  bool offerSecureLink = true;
  TShellSettings settings;
  // The settings file's text as last written (or as it would be written at
  // start); empty until start-up has read the settings.
  std::string writtenSettings_;
  // The TURN password as its own file keeps it.
  std::string writtenTurnPassword_;
  std::string language = "en";
  TStoredTexts texts;
  // Set while a load stands in for a missing language, and until the first
  // language load of the run has ended.
  bool fallbackFlag = false;
  bool startupFlag = true;
  TDiagLog* diagLog;
  std::string logName = "main";
  // Fires kLoadAnswerWait after the last own load, into TMatch::LoadWaitOver.
  QTimer* loadWait = nullptr;
  // The automatic colour draw; tests may replace it.
  std::function<bool()> drawWhite;
  // Set while the match takes an own move: the board updates the move list
  // itself after the pause that follows.
  bool ownMoveInFlight_ = false;
  // Game messages of a click made before the connection's key arrived.
  std::vector<TGameMessage> heldGameMessages_;
  // The match state last written to the diagnostic log, and whether the own
  // move it shows now has been.
  TMatchState loggedState_ = TMatchState::NotConnected;
  bool ownMoveLogged_ = false;
  // The draw question shown beside the game.
  QObject* question_ = nullptr;
  // Quit was confirmed: the next close goes through.
  bool leaving_ = false;

  // ---- Widgets and parts ----
  QLabel* scoreLabel;
  QLabel* ownNickLabel;
  QLabel* opponentNickLabel;
  QLabel* turnLabel;  // the own-move notice
  QCheckBox* colourCheckBox;
  TCreateServerDialog* createServerDialog;
  TJoinDialog* joinDialog;
  TSettingsDialog* settingsDialog;
  TAboutDialog* aboutDialog;
  TGameSettingsDialog* gameSettingsDialog;
  // Each declared before the parts that hold it, so that it outlives them.
  // The window's place and how its areas share it; it reaches the parts only
  // while they are there.
  std::unique_ptr<TWindowLayout> layout_;
  std::unique_ptr<TBoardPanel> boardPanel_;
  std::unique_ptr<TClockPanel> clockPanel;
  std::unique_ptr<TSoundPlayer> sounds;
  std::unique_ptr<TChatPanel> chat_;
  std::unique_ptr<TMessagePump> pump_;
  std::unique_ptr<TPictureMenu> menu_;
  std::unique_ptr<TOpponentTrust> trust_;
  std::unique_ptr<TLinkRestore> restore_;
  std::unique_ptr<TSavedGames> saved_;
  // Last: it reads the board panel, the clocks and the labels above.
  std::unique_ptr<TAccessPanel> access_;
  bool shown_ = false;
  bool painted_ = false;
};
