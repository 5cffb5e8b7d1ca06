// TMainWindow: the main window. It holds the board area (boardImage), the move list
// panel (moveListImage), the chat area below them, the labels of a match, the menu of
// picture buttons at the right, and the board object for the whole run.
//
// Start-up happens when the window is first shown (FormShow): the settings
// are read, the language is loaded, the board object is created, the board
// settings are applied, the move list panel is sized and the menu background
// is drawn. The settings are written whenever one of them changes, and when
// the window is destroyed.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QTextCursor>
#include <QWidget>

#include "app/ChatPanel.h"
#include "app/ClockPanel.h"
#include "app/LinkRestore.h"
#include "app/MainBoard.h"
#include "app/MessagePump.h"
#include "app/OpponentTrust.h"
#include "app/PictureMenu.h"
#include "app/SavedGames.h"
#include "core/KnownPlayers.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "game/GameMessage.h"
#include "game/Match.h"
#include "game/Recovery.h"
#include "game/Resume.h"
#include "game/SaveFiles.h"
#include "net/ConnectorAlarm.h"
#include "net/Identity.h"
#include "net/Connection.h"
#include "play/ConnectionHost.h"
#include "play/GameSettingsDialog.h"
#include "view/SettingsHost.h"

class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class TBoardView;
class TDiagLog;
class TCreateServerDialog;
class TJoinDialog;
class TSettingsDialog;
class TAboutDialog;
class TGameSettingsDialog;
struct TReceived;
class TSoundPlayer;
class TImage;
class TMoveList;
class TOpponentPanel;
class TConnection;
class TBoard;

class TMainWindow : public QWidget {
  Q_OBJECT

  // The window's side of its parts, its match and its dialogs: the host
  // interfaces they reach it through (WindowSides.h). Declared first, so
  // that it outlives the parts and the match that hold it.
  class TSides;
  std::unique_ptr<TSides> sides_;

 public:
  static constexpr int kWidth = 896;
  static constexpr int kDesignedHeight = 692;  // chat area open
  static constexpr int kClosedHeight = 542;    // board and menu only
  static constexpr int kDesignedLeft = 108;
  static constexpr int kDesignedTop = 139;

  explicit TMainWindow(QWidget* parent = nullptr);
  ~TMainWindow() override;

 private:
  // The window tests play the window through a driver of their own
  // (tests/app/WindowDriver.h): the one place outside the window that knows
  // its widgets and state.
  friend class TWindowDriver;

  // ---- Components ----
  TImage* boardImage;     // board area: menu background, later the board
  TImage* moveListImage;  // move list panel
  QLabel* scoreLabel;
  QLabel* ownNickLabel;
  QLabel* opponentNickLabel;
  QLabel* turnLabel;
  QLabel* checkLabel;   // the check notice, beside turnLabel while it is the own move
  QLabel* reviewLabel;  // shown while an earlier position from the move list is on the board
  QCheckBox* colourCheckBox;

  // The dialogs, owned by this window and created with it.
  TCreateServerDialog* createServerDialog;  // create a server
  TJoinDialog* joinDialog;                  // join a server
  TSettingsDialog* settingsDialog;          // settings
  TAboutDialog* aboutDialog;                // about
  TGameSettingsDialog* gameSettingsDialog;  // game settings

  // ---- State ----
  // The board object; exists from start-up until the window is destroyed.
  TBoard* board = nullptr;
  std::unique_ptr<TBoardView> boardView;
  std::unique_ptr<TMoveList> moveList;
  // The current connection: made by a connection dialog, kept after a
  // disconnect until the next one replaces it or the program ends.
  std::unique_ptr<TConnection> connection;
  // Whether the connections this window makes offer (as client) and accept
  // (as server) the secured link; off, the window speaks only the envelope,
  // as a program built without it does.
  bool offerSecureLink = true;
  // The connection texts remembered between runs, and the window position
  // the settings file asked for.
  TShellSettings settings;
  // The current language code; "en" until the settings are read.
  std::string language = "en";
  // The stored texts of the current language.
  TStoredTexts texts;
  // Fall-back flag: set while a load stands in for a missing language.
  bool fallbackFlag = false;

  // ---- Start-up and the settings file ----
  // Start-up, when the window is first shown.
  void FormShow();
  // Writes "settings.cfg" with the current settings. False when it cannot.
  bool WriteSettings();

  // ---- Languages ----
  // Loads the translation of `code`; on a missing file follows the fall-back
  // rules. True when the language was loaded.
  bool LoadLanguage(const std::string& code);
  // Sets every caption and stored text from a joined translation file.
  void ApplyTranslation(std::string_view joined);
  const std::string& Text(std::string_view key) const { return texts.Get(key); }

  // ---- Menu ----
  // The menu of picture buttons at the right.
  TPictureMenu& Menu() const { return *menu_; }
  // The buttons the game shows now.
  TButtonSet GameButtonSet() const;
  // Start, cancel or resign; does nothing while its image is hidden.
  void GameClick();
  void GameSettingsClick();

  // ---- The board (MainBoard.cpp) ----
  // Where own moves and the end of the board's animations go (the match, the dispatcher).
  TBoardHooks boardHooks;
  // A move animation or a pause of the board runs: clicks on the board and
  // the menu are ignored and received messages are to wait.
  bool BoardBusy() const;
  // Shows an opponent's move that has not been applied yet: animated when
  // animation is on, then the move sound when move sounds are on, then
  // `done` (right away from inside the call when animation is off).
  void ShowMoveOnBoard(TSquare from, TSquare to, uint8_t castling, std::function<void()> done);
  // Waits in the event loop with the board busy, then calls `done`.
  void BoardPause(int milliseconds, std::function<void()> done);

  // ---- The match (MainGame.cpp) ----
  // The game flow between the two players; created with the board and
  // destroyed before it. The window forwards its clicks and the received game
  // messages to it and shows what it decides.
  std::unique_ptr<TMatch> match;
  // Sends a game message of the match (held until the connection's key arrived).
  void Send(const TGameMessage& message);
  // Fires once, kLoadAnswerWait after the last own load, into
  // TMatch::LoadWaitOver.
  QTimer* loadWait = nullptr;
  // The automatic colour draw; tests may replace it.
  std::function<bool()> drawWhite;
  // The clocks of the running game with their labels, driven by the match.
  std::unique_ptr<TClockPanel> clockPanel;

  // ---- The parts ----
  // Restoring a lost link and resuming its game.
  TLinkRestore& Restore() const { return *restore_; }
  // A lost link is being restored: the banner shows and the board waits.
  bool Reconnecting() const { return restore_->Reconnecting(); }
  // Who the opponent is.
  TOpponentTrust& Trust() const { return *trust_; }
  // Saved games, PGN export and interrupted games.
  TSavedGames& Saved() const { return *saved_; }
  // The message pump: polls the connection and hands on what arrived; waits
  // while a box or dialog of this window is open or the board is busy.
  TMessagePump& Pump() const { return *pump_; }
  bool BoxesOpen() const { return pump_->BoxesOpen(); }
  // The chat area below the board.
  TChatPanel& Chat() const { return *chat_; }

  // ---- Connection (MainConnection.cpp) ----
  // What a connection dialog does with the connection it made.
  void SetConnection(std::unique_ptr<TConnection> connection);
  TConnection* CurrentConnection();
  void ConnectionMade(std::string_view chatKey);
  // Opens a box over `over` (this window or one of its dialogs), written to
  // the diagnostic log; received messages wait while it is open. `answered`
  // runs once it is closed (not when the window has gone first).
  void OpenBox(QWidget* over, std::string_view title, std::string_view text, TMsgIcon icon,
               TMsgButtons buttons = TMsgButtons::Ok, std::function<void(TMsgResult)> answered = {});
  // Where this window's diagnostic lines go and the name they carry.
  TDiagLog* diagLog;
  std::string logName = "main";
  std::unique_ptr<TSoundPlayer> sounds;

 signals:
  // The window has been shown and painted for the first time.
  void firstPainted();

 protected:
  void showEvent(QShowEvent* event) override;
  // A running game asks before the window closes.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- Start-up and exit ----
  void FormCreate();
  void FormDestroy();
  // Reads "settings.cfg", loads the language and creates the board object.
  // False when start-up was ended because no translation could be found.
  bool ReadSettings();
  // Start-up flag: set until the first language load of the run has ended.
  bool startupFlag = true;
  void DrawMenuBackground();
  // Opens a dialog of this window window-modal, without an event loop of its
  // own; received messages wait until it is closed.
  void OpenDialog(QDialog* dialog);
  void LogEvent(std::string_view category, std::string_view detail = {});
  // Plays "snd/<file>" and cuts a sound still playing.
  void PlaySound(const std::string& file);

  // ---- The board (MainBoard.cpp) ----
  // Connects boardImage's mouse and holds back the menu and the move list panel
  // while the board is busy.
  void ConnectBoard();
  // A click on the board: selects, deselects or makes the own move, which is
  // then handed to boardHooks, animated, sounded, paused after and entered in
  // the move list.
  void BoardMouseDown(Qt::MouseButtons buttons, int x, int y);
  // Animates a move from the event loop and calls `done` after the final
  // frame (at once when nothing can be animated). `back` 1: the move has been
  // applied already, 0: not yet; `castling` 1 short, 2 long, else 0.
  void AnimateMove(uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow, int32_t back,
                   uint8_t castling, std::function<void()> done);
  void PlayMoveSound();
  // Leaves the review of an earlier position: the board and the move list
  // show the current position (the final one of a finished game).
  void ReturnToCurrentPosition();
  // The move list panel: review clicks, hover, paging. A click that puts an
  // earlier position on the board shows reviewLabel until the board shows
  // the current position again (a click on the board, a move arriving).
  void MoveListMouseDown(int x, int y);
  void MoveListMouseMove(int x, int y);
  void MoveListMouseLeave();

  // Writes "settings.cfg" when a setting has changed since it was last
  // written (or read at start), so that a change outlives a killed program.
  void SettingsChanged();
  // Whether a game runs and threats are forbidden, for the board and the
  // settings dialog.
  TGameFacts SettingsGame() const;

  // ---- What the match decides (MainGame.cpp) ----
  // Creates the match over the board and connects the board's hooks to it.
  void CreateMatch();
  // Applies a saved-game text to the board (checked whole first) and brings
  // the move list panel to its last row. Used by ApplySavedGame.
  TLoadResult ReplaySavedGame(const std::string& text, bool mirrored);
  // Shows the buttons and labels of the match's current view.
  void ApplyMatchView();
  void ShowState(const TMatchView& view);
  // Takes back the draw question shown beside the game.
  void DropQuestion();
  void MoveListChanged(bool toFirstRow);
  // Sends the game messages held until the connection's key arrived.
  void SendHeldGameMessages();
  // The single entry point of received game messages (the game flow's).
  // `peerAck`: on a numbered link, how many of our game messages the peer's
  // match had taken when it sent this one.
  void GameMessageReceived(const TGameMessage& message, std::optional<std::uint64_t> peerAck = std::nullopt);
  void SaveInterruptedGame() { saved_->SaveInterruptedGame(); }

  // ---- Connection states (MainConnection.cpp) ----
  // not connected -> idle, and any state -> not connected.
  void EnterIdleState();
  void EnterNotConnectedState();
  void OpponentDisconnected();
  bool ChatSoundsOn() const;

  // What the clock panel needs of this window and the match.
  TClockPanel::THooks ClockHooks();
  void ConnectClocks();
  // The settings file's text as last written, or as it would be written at
  // start; empty until start-up has read the settings.
  std::string writtenSettings_;
  // The review notice follows each painting of the board.
  void BoardPainted(int32_t ply);
  void ConnectionBroken(TLinkEnd end);
  // The check notice the board view hands on: shown beside turnLabel, with
  // the chat sound; it goes with the own move.
  void ShowCheckNotice(std::string_view text);
  // Asks before a running game is left by Disconnect or Quit; `leave` runs
  // at once when no game runs, or on Yes.
  void ConfirmLeavingGame(std::function<void()> leave);
  void Disconnect();
  // Set while the match takes an own move: the board updates the move list
  // itself after the pause that follows.
  bool ownMoveInFlight_ = false;
  // Game messages of a click made before the connection's key arrived.
  std::vector<TGameMessage> heldGameMessages_;
  // The match state last written to the diagnostic log, and whether the
  // own move it shows now has been.
  TMatchState loggedState_ = TMatchState::NotConnected;
  bool ownMoveLogged_ = false;
  // The draw question shown beside the game (AskAside).
  QObject* question_ = nullptr;
  // Quit was confirmed: the next close goes through.
  bool leaving_ = false;
  // Passes the board animator's end of work on to boardHooks.idle.
  void WatchBoardIdle();
  // The opponent's nick and the link's code and protection, in the chat and
  // over the board: a new link shown as one. False when the link was
  // refused (it is not protected and the player plays only on secure ones).
  bool AnnounceOpponent();
  std::unique_ptr<TChatPanel> chat_;
  // Declared before the parts that stop and start it, so that it outlives them.
  std::unique_ptr<TMessagePump> pump_;
  std::unique_ptr<TPictureMenu> menu_;
  std::unique_ptr<TOpponentTrust> trust_;
  std::unique_ptr<TLinkRestore> restore_;
  std::unique_ptr<TSavedGames> saved_;
  bool shown_ = false;
  bool painted_ = false;
};
