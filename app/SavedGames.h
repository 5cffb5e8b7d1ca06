// Saved games and the PGN export of the main window: save, load and export
// with their file dialogs, and the game that a broken link leaves behind,
// saved at once and offered again when that player connects next time (by
// nick, or by the game's id where both programs resume games), with one
// click to resume it. What is decided is decided in game/SaveFiles.h,
// game/InterruptedGames.h, game/SavedGame.h and game/Pgn.h; this part asks
// for the files, writes and reads them and shows what came of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>
#include <QString>

#include "app/WindowServices.h"
#include "game/Match.h"
#include "game/InterruptedGames.h"
#include "game/Resume.h"
#include "game/SaveFiles.h"
#include "view/Dialogs.h"

class QTimer;
class QWidget;
class TBanner;
class TBoard;
class TChatPanel;
class TClockPanel;
class TConnection;
class TLinkRestore;
class TMatch;
class TPictureMenu;

// A file dialog of the saved games and the PGN export, as a request that a
// test can answer in place of the real dialog.
struct TFileRequest {
  bool save = false;  // a save dialog (else an open dialog)
  QString folder;     // the folder the dialog starts in
  QString selected;   // a file to preselect there, or empty
  QString filter;     // "Morvane Save (*.mrv)" or "Portable Game Notation (*.pgn)"
};

// Returns the chosen file name, or an empty text when the user cancels.
using TFileDialogHook = std::function<QString(const TFileRequest&)>;

// What the saved games ask of the window they sit in.
class TSavedHost : public virtual TWindowServices {
 public:
  virtual ~TSavedHost() = default;
  // A box over `over`; received messages wait while it is open, and
  // `answered` runs once it is closed.
  virtual void OpenBox(QWidget* over, std::string_view title, std::string_view text, TMsgIcon icon,
                       TMsgButtons buttons, std::function<void(TMsgResult)> answered) = 0;
  // Received messages wait from Hold until Release (a file dialog is open).
  virtual void HoldDispatcher() = 0;
  virtual void ReleaseDispatcher() = 0;
  virtual bool BoxesOpen() const = 0;
  // The match and the board, while there are.
  virtual TMatch* GameMatch() = 0;
  virtual TBoard* GameBoard() = 0;
  virtual std::string Today() = 0;
  // A loaded game that kept its clocks goes on timed.
  virtual void ContinueClocks(const TKeptClocks& kept, bool mirrored) = 0;
  // The folder the file dialogs used last; a new one is remembered in the
  // settings.
  virtual const std::string& FileFolder() const = 0;
  virtual void FileFolderChosen(const std::string& folder) = 0;
  // The board area, clear of the menu at its right: where the offer shows.
  virtual QRect BoardArea() const = 0;
};

class TSavedGames {
 public:
  // Places the offer banner in `window`; chat lines go to `chat`.
  TSavedGames(QWidget& window, TSavedHost& host, TChatPanel& chat, TPictureMenu& menu, TLinkRestore& restore,
              TClockPanel& clocks);

  // Stands in for the file dialogs when set (tests); called from the event
  // loop, as the real dialog answers.
  TFileDialogHook fileDialog;
  // The working folder at start, where "settings.cfg" and the interrupted
  // games live; the file dialogs start here only when neither the folder
  // used last (the settings' fileFolder) nor the player's documents folder
  // is there.
  std::filesystem::path startFolder;
  // The player's documents folder; tests put a folder of their own here.
  std::filesystem::path documentsFolder;

  // Save the state of play, load a saved game, export the moves as PGN. Each
  // does nothing while its image is hidden.
  void SaveClick();
  void LoadClick();
  void ExportClick();
  // After the match applied a saved game: a refused "nac" gets a chat line;
  // the opponent's resuming of an interrupted game retires our copy of it.
  void SavedGameApplied(const std::string& text, TLoadResult result, bool mirrored);

  // ---- Interrupted games ----
  // A running game when the link breaks or the opponent leaves: saved at once
  // to "saves/" in the working folder (in the file it was kept in while it
  // ran, if any, with its id); the chat says where.
  void SaveInterruptedGame();
  // The opponent's nick has arrived: the newest interrupted game with that
  // player is offered in the chat, over the board (one click resumes it) and
  // preselected in the load dialog. On a secured link only games without an
  // id are offered by nick; those with one wait for the peer's list.
  void OfferInterruptedGame(const std::string& nick);
  // Interrupted games matched on a link where the peer resumes games: the
  // peer's "O" arrived, and the peer's load of a game that runs here (its
  // "I" after "nac"); our own list as tags for `role` under the link's secret.
  void PeerInterruptedGames(const std::vector<std::string>& tags);
  void GameLoadedByPeer(const TLoadedGame& loaded);
  std::vector<std::string> OwnOfferTags(char role, const std::vector<std::uint8_t>& linkSecret);
  // Follows every change of the match's view: while a game with an id runs
  // on a link where the peer resumes games, it is kept saved as an
  // interrupted game (with its id file) from its start and after every
  // half-move, so that a killed program still has it; a game that ends as
  // games end takes its file along, a game whose link goes leaves it behind.
  // An offer goes when a game runs or the connection goes.
  void KeepInterruptedGames();
  // The interrupted games of "saves/" and the running game kept there.
  TInterruptedGames& Interrupted();
  // The interrupted game on offer since the opponent's nick arrived, or
  // since the peer listed its games by id, and the offer laid over the
  // board, whose button loads it.
  const std::filesystem::path& OfferedGame() const { return offeredGame_; }
  bool OfferedById() const { return offeredById_; }
  TBanner* OfferBanner() const { return offerBanner_; }

 private:
  // Reads, checks and loads the saved game in `name` (the load's second half).
  void LoadSavedGameFile(const std::string& name);
  void ReportFileError(std::string_view key, const std::string& value);
  // Asks for a file name (the hook when set, else the real dialog, opened
  // window-modal) and applies the extension rule; `chosen` runs with the
  // name once the dialog is closed, with "" when it was cancelled.
  // `suggested`: the file name a save dialog proposes.
  void ChooseFile(bool save, std::string_view extension, const std::string& suggested,
                  std::function<void(std::string)> chosen);
  // Runs `go` when `name` does not exist or the player agrees to replace it.
  void IfMayReplace(const std::string& name, std::function<void()> go);
  void ResumeOfferedGame();
  void ShowInterruptedOffer(const std::filesystem::path& game, bool byId);
  void WithdrawInterruptedOffer();
  TInterruptedGames::TRunning RunningGame() const;
  // Writes the kept game a moment after a half-move.
  void WriteKeptGame();

  QWidget& window_;
  TSavedHost& host_;
  TChatPanel& chat_;
  TPictureMenu& menu_;
  TLinkRestore& restore_;
  TClockPanel& clocks_;
  std::filesystem::path offeredGame_;
  bool offeredById_ = false;
  TBanner* offerBanner_ = nullptr;
  TInterruptedGames interruptedGames_;
  QTimer* keepTimer_ = nullptr;
};
