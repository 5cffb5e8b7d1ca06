// Saved games and the PGN export of the main window: save, load and export
// with their file dialogs, and the game that a broken link leaves behind,
// saved at once and offered again when that player connects next time (by
// nick, or by the game's id where both programs resume games), with one
// click to resume it.
//
// A saved-game file is checked whole before anything goes to the opponent;
// files are written to a temporary file and renamed into place, so a failed
// write leaves an older file as it was, and only a file that was written is
// announced ("ulo" and the chat line).
#include "app/SavedGames.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include "app/ChatPanel.h"
#include "app/ClockPanel.h"
#include "app/LinkRestore.h"
#include "app/PictureMenu.h"
#include "core/DiagLog.h"
#include "core/FileWrite.h"
#include "core/Translation.h"
#include "game/Pgn.h"
#include "game/SaveFiles.h"
#include "game/SavedGame.h"
#include "net/Connection.h"
#include "rules/Board.h"
#include "view/Banner.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameBoxTitle = "Morvane";
// How long after a half-move the running game is written to its file.
constexpr int kKeepWriteDelayMs = 150;
// The file types the dialogs show, as stored texts of the player's language.
constexpr std::string_view kSavedGameFilterKey = "FMAIN_FILTER_SAVED_GAME";
constexpr std::string_view kPgnFilterKey = "FMAIN_FILTER_PGN";

// A saved-game file is one Base64 line of a text of at most
// kMaxSavedGameTextBytes; anything much larger is not one of ours.
constexpr std::uintmax_t kMaxSavedGameFileBytes = 1 << 20;

QString QtPath(const fs::path& path) { return QString::fromStdString(path.string()); }

TFileStamp Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

// How a file in the working folder is named in the chat: "saves/<name>".
std::string ShownPath(const fs::path& file) {
  return (fs::path(kInterruptedFolder) / file.filename()).generic_string();
}

// Qt's own file dialog (where the platform offers none) opens small, and
// its detail columns cut the sizes short ("160…tes"): it opens wider, and
// the size, kind and date columns take the width of what they show.
void ShowWholeColumns(QFileDialog& dialog) {
  dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 460));
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

}  // namespace

TSavedGames::TSavedGames(QWidget& window, TSavedHost& host, TChatPanel& chat, TPictureMenu& menu,
                         TLinkRestore& restore, TClockPanel& clocks)
    : window_(window), host_(host), chat_(chat), menu_(menu), restore_(restore), clocks_(clocks) {
  std::error_code error;
  startFolder = fs::current_path(error);
  documentsFolder =
      fs::path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
  offerBanner_ = new TBanner(&window);
  keepTimer_ = new QTimer(&window);
  keepTimer_->setSingleShot(true);
  keepTimer_->setInterval(kKeepWriteDelayMs);
  QObject::connect(keepTimer_, &QTimer::timeout, &window, [this] { WriteKeptGame(); });
  QObject::connect(offerBanner_, &TBanner::clicked, &window, [this] { ResumeOfferedGame(); });
}

// ---- File dialogs ----

void TSavedGames::ChooseFile(bool save, std::string_view extension, const std::string& suggested,
                             std::function<void(std::string)> chosen) {
  TFileRequest request;
  request.save = save;
  const std::string_view filterKey = extension == kPgnExtension ? kPgnFilterKey : kSavedGameFilterKey;
  // Before any language is loaded the type reads in English.
  const std::string& filter = host_.Text(filterKey);
  request.filter = FromUtf8(filter.empty() ? BuiltInText(filterKey) : std::string_view(filter));
  // The folder used last, else the player's documents; an interrupted game
  // on offer is preselected in its folder; a save suggests a name.
  const fs::path folder = FileDialogFolder(fs::path(host_.FileFolder()), documentsFolder, startFolder);
  request.folder = QtPath(folder);
  std::error_code error;
  if (!save && extension == kSavedGameExtension && !offeredGame_.empty() && fs::exists(offeredGame_, error)) {
    request.folder = QtPath(offeredGame_.parent_path());
    request.selected = QtPath(offeredGame_);
  } else if (save && !suggested.empty()) {
    request.selected = QtPath(folder / fs::path(suggested));
  }

  const auto take = [this, ext = std::string(extension), chosen = std::move(chosen)](const QString& file) {
    if (file.isEmpty()) {
      chosen({});
      return;
    }
    std::error_code failed;
    std::string name = WithExtension(file.toStdString(), ext);
    // Remembered for the next dialog, in this run and the next ones.
    host_.FileFolderChosen(fs::absolute(fs::path(name), failed).parent_path().string());
    chosen(std::move(name));
  };
  host_.HoldDispatcher();
  if (fileDialog) {
    // The stand-in answers from the event loop, as the dialog does.
    QTimer::singleShot(0, &window_, [this, request, take] {
      take(fileDialog(request));
      host_.ReleaseDispatcher();
    });
    return;
  }
  auto* dialog = new QFileDialog(&window_, QString(), request.folder, request.filter);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::AnyFile);
  // The overwrite question is the program's own, after the extension rule.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.selected.isEmpty()) dialog->selectFile(request.selected);
  ShowWholeColumns(*dialog);
  QObject::connect(dialog, &QFileDialog::finished, &window_, [this, dialog, take](int result) {
    const QStringList files = dialog->selectedFiles();
    take(result == QDialog::Accepted && !files.isEmpty() ? files.constFirst() : QString());
    host_.ReleaseDispatcher();
  });
  dialog->open();
}

void TSavedGames::IfMayReplace(const std::string& name, std::function<void()> go) {
  std::error_code error;
  if (!fs::exists(name, error)) {
    go();
    return;
  }
  host_.OpenBox(&window_, kGameBoxTitle, TextWithValue(host_.Text("FMAIN_MSG_ALREADY_EXISTS"), name),
                TMsgIcon::Information, TMsgButtons::YesNo, [go = std::move(go)](TMsgResult result) {
                  if (result == TMsgResult::Yes) go();
                });
}

void TSavedGames::ReportFileError(std::string_view key, const std::string& value) {
  host_.OpenBox(&window_, host_.Text("GLOBAL_MSG_TITLE_ERROR"), TextWithValue(host_.Text(key), value),
                TMsgIcon::Error, TMsgButtons::Ok, {});
}

// ---- Save ----

void TSavedGames::SaveClick() {
  TMatch* match = host_.GameMatch();
  TBoard* board = host_.GameBoard();
  TConnection* connection = host_.CurrentConnection();
  if (menu_.save->isHidden() || !match || board == nullptr) return;
  // The state of play when the button was clicked: nothing reaches the
  // match while the dialogs are open, but a clock may end a game.
  const std::string text = ComposeSavedGame(SavedGameOf(*board, match->Facts()));
  const bool full = match->GameRunning();
  const std::string own = connection ? connection->nick : std::string();
  const std::string opponent = connection ? connection->opponentNick : std::string();
  const std::string date = match->GameDate().empty() ? host_.Today() : match->GameDate();
  const std::string suggested = SuggestedFileName(own, opponent, date, kSavedGameExtension);
  ChooseFile(true, kSavedGameExtension, suggested, [this, text, full](const std::string& name) {
    if (name.empty()) return;
    IfMayReplace(name, [this, text, full, name] {
      if (!WriteFileAtomically(name, SavedGameFileContent(text), false)) {
        host_.LogEvent("save", "not written");
        ReportFileError("FMAIN_MSG_FILE_NOT_WRITTEN", name);
        return;
      }
      host_.LogEvent("save", full ? "full" : "short");
      chat_.AddLine(host_.Text("FMAIN_CHAT_GAME_SAVED"), std::string());
      // The opponent hears of it only while still connected.
      // Through the match, which counts every game message it sends.
      TMatch* match = host_.GameMatch();
      if (!menu_.disconnect->isHidden() && match) match->SendNotice(TMsgSaved{});
    });
  });
}

// ---- Load ----

void TSavedGames::LoadClick() {
  if (menu_.load->isHidden() || !host_.GameMatch()) return;
  ChooseFile(false, kSavedGameExtension, std::string(), [this](const std::string& name) {
    // A clock may have ended a game meanwhile, which brings the button back
    // (harmless); nothing else changes while the dialog is open.
    if (!name.empty() && !menu_.load->isHidden()) LoadSavedGameFile(name);
  });
}

void TSavedGames::LoadSavedGameFile(const std::string& name) {
  TMatch* match = host_.GameMatch();
  std::error_code error;
  if (!fs::exists(name, error)) {
    host_.OpenBox(&window_, kGameBoxTitle, TextWithValue(host_.Text("FMAIN_MSG_NO_FILE"), name),
                  TMsgIcon::Information, TMsgButtons::Ok, {});
    return;
  }
  std::string content;
  {
    std::ifstream file(name, std::ios::binary);
    if (!file || fs::is_directory(name, error)) {
      ReportFileError("FMAIN_MSG_FILE_NOT_READ", name);
      return;
    }
    const std::uintmax_t size = fs::file_size(name, error);
    if (error || size > kMaxSavedGameFileBytes) {
      host_.LogEvent("load", "refused: file too large");
      ReportFileError("FMAIN_MSG_NOT_SAVED_GAME", name);
      return;
    }
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
      ReportFileError("FMAIN_MSG_FILE_NOT_READ", name);
      return;
    }
  }

  // The whole text is checked before anything goes to the opponent or
  // changes here.
  const std::string text = SavedGameTextOfFile(content);
  const TSavedGameParse parsed = ParseSavedGame(text);
  if (!parsed.game) {
    host_.LogEvent("load", "refused: " + std::string(SavedGameErrorName(parsed.error)));
    ReportFileError(parsed.error == TSavedGameError::TooLong ? "FMAIN_MSG_SAVED_GAME_TOO_LONG"
                                                             : "FMAIN_MSG_NOT_SAVED_GAME",
                    name);
    return;
  }
  const std::optional<TInterruptedId> kept = ReadInterruptedId(name);
  if (!match->LoadGame(text)) {
    host_.LogEvent("load", "not taken by the match");
    return;
  }
  // An interrupted game that has been resumed is offered no more.
  const fs::path saves = startFolder / kInterruptedFolder;
  if (IsInterruptedGame(saves, name)) {
    RetireInterruptedGame(name);
    WithdrawInterruptedOffer();
  }
  // The peer that resumes games hears which game this is, by a tag only a
  // holder of the game's secret can tell: it retires its own copy. The game
  // goes on under a new id of this link, kept as it runs.
  TConnection* connection = host_.CurrentConnection();
  if (restore_.ResumeCapable() && connection && match->State() == TMatchState::Running) {
    const std::vector<std::uint8_t> link = connection->ResumeSecret();
    const std::string nonce = NewGameId();
    const bool proven = kept && !kept->secret.empty();
    restore_.SendResume(
        TLoadedGame{nonce, proven ? LoadTag(kept->secret, restore_.OwnRole(), link) : std::string()});
    // A game that kept its clocks goes on timed, on both sides.
    if (kept && kept->clocks) {
      const TKeptClocks& clocksKept = *kept->clocks;
      restore_.SendResume(
          TResumeClocks{clocksKept.mode, clocksKept.limitSeconds, clocksKept.ownMs, clocksKept.opponentMs});
      host_.ContinueClocks(clocksKept, false);
    }
    restore_.SetRunningGameId(LoadedGameId(link, nonce));
    KeepInterruptedGames();
  }
}

void TSavedGames::SavedGameApplied(const std::string& text, TLoadResult result, bool mirrored) {
  if (!mirrored) return;
  if (result == TLoadResult::Refused) {
    TConnection* connection = host_.CurrentConnection();
    // The opponent's program sent a text that is no saved game: nothing
    // here has changed, and the player is told.
    chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_OPPONENT_LOAD_REFUSED"),
                                connection ? connection->opponentNick : std::string()),
                  std::string());
    return;
  }
  if (result != TLoadResult::Running || offeredGame_.empty()) return;
  // The opponent resumed the game that was interrupted: its own copy of it
  // here (the same moves, date and round) is offered no more.
  std::ifstream file(offeredGame_, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const TSavedGameParse ours = ParseSavedGame(SavedGameTextOfFile(content));
  const TSavedGameParse theirs = ParseSavedGame(text);
  if (ours.game && theirs.game && ours.game->moves == theirs.game->moves &&
      ours.game->date == theirs.game->date && ours.game->round == theirs.game->round) {
    RetireInterruptedGame(offeredGame_);
    offeredGame_.clear();
  }
}

// ---- PGN export ----

void TSavedGames::ExportClick() {
  TMatch* match = host_.GameMatch();
  TBoard* board = host_.GameBoard();
  TConnection* connection = host_.CurrentConnection();
  if (menu_.exportMoves->isHidden() || !match || board == nullptr) return;
  // The game that was clicked, as it stands now: what happens while the
  // dialogs are open does not change what is written.
  TPgnGame game = PgnGameOf(*board, connection ? connection->nick : std::string(),
                            connection ? connection->opponentNick : std::string(), match->GameDate(),
                            match->GameNumber(), match->TimeControl(), match->GameRunning());
  if (game.longMoves.empty()) return;  // no move yet
  const std::string suggested = SuggestedFileName(game.white, game.black, game.date, kPgnExtension);
  ChooseFile(true, kPgnExtension, suggested, [this, game = std::move(game)](const std::string& name) {
    if (name.empty()) return;
    IfMayReplace(name, [this, game, name] {
      const TPgnExport exported = WritePgn(game);
      if (!exported.ok) {
        host_.LogEvent("pgn", "half-move " + std::to_string(exported.badHalfMove) + " does not replay");
        ReportFileError("FMAIN_MSG_MOVES_NOT_EXPORTED", std::to_string(exported.badHalfMove));
        return;
      }
      if (!WriteFileAtomically(name, exported.text, false)) {
        host_.LogEvent("pgn", "not written");
        ReportFileError("FMAIN_MSG_FILE_NOT_WRITTEN", name);
        return;
      }
      host_.LogEvent("pgn", "written");
      // Told as a save is: where the file went.
      chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_MOVES_EXPORTED"), name), std::string());
    });
  });
}

// ---- Interrupted games ----

namespace {

std::int64_t SecondsSince1970() { return QDateTime::currentSecsSinceEpoch(); }

// The game's file at the end of its link, written through a temporary file
// and to the disk before this returns, and its id file when the game has an
// id.
bool WriteInterruptedGame(const fs::path& path, const std::string& text, const TGameId& id,
                          const std::vector<std::uint8_t>& secret, std::optional<TKeptClocks> clocks) {
  if (!WriteFileAtomically(path, SavedGameFileContent(text), false)) return false;
  return id.empty() || WriteInterruptedId(path, {id, SecondsSince1970(), clocks, secret});
}

}  // namespace

TInterruptedGames& TSavedGames::Interrupted() {
  // The working folder may change (a test moves it), the rules stay.
  interruptedGames_.SetFolder(startFolder / kInterruptedFolder);
  return interruptedGames_;
}

TInterruptedGames::TRunning TSavedGames::RunningGame() const {
  return {restore_.RunningGameId(), restore_.RunningGameSecret()};
}

std::vector<std::string> TSavedGames::OwnOfferTags(char role, const std::vector<std::uint8_t>& linkSecret) {
  return Interrupted().OwnTags(role, linkSecret);
}

void TSavedGames::SaveInterruptedGame() {
  TMatch* match = host_.GameMatch();
  TBoard* board = host_.GameBoard();
  TConnection* connection = host_.CurrentConnection();
  if (!match || board == nullptr || match->State() != TMatchState::Running) return;
  const std::string nick = connection ? connection->opponentNick : std::string();
  // The game is over here: its file stays behind as an interrupted game,
  // written whole now (a write still due is no more needed).
  keepTimer_->stop();
  const TInterruptedGames::TFinalSave save = Interrupted().EndWithLink(RunningGame(), nick, Now());
  const std::string text = ComposeSavedGame(SavedGameOf(*board, match->Facts()));
  if (!WriteInterruptedGame(save.file, text, save.id, save.secret, clocks_.Kept())) {
    host_.LogEvent("interrupted", "not saved");
    chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_INTERRUPTED_NOT_SAVED"), ShownPath(save.file)),
                  std::string());
    return;
  }
  host_.LogEvent("interrupted",
                 "saved " + save.file.filename().string() + (save.id.empty() ? "" : " with its id"));
  chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_INTERRUPTED_SAVED"), ShownPath(save.file)),
                std::string());
}

void TSavedGames::KeepInterruptedGames() {
  TMatch* match = host_.GameMatch();
  TBoard* board = host_.GameBoard();
  TConnection* connection = host_.CurrentConnection();
  if (!match || board == nullptr) return;
  const TInterruptedGames::TFollowed followed =
      Interrupted().Follow(match->State(), RunningGame(), restore_.ResumeCapable(),
                           connection ? connection->opponentNick : std::string(), Now());
  for (const std::string& line : followed.log) host_.LogEvent("interrupted", line);
  if (followed.withdrawOffer) WithdrawInterruptedOffer();
  // Written a moment later, off the road of a move: a move is sent and
  // drawn on both boards first, and a quick run of half-moves is written
  // once.
  if (followed.writeSoon) keepTimer_->start();
}

void TSavedGames::WriteKeptGame() {
  TMatch* match = host_.GameMatch();
  TBoard* board = host_.GameBoard();
  if (!interruptedGames_.Keeps() || !match || board == nullptr || match->State() != TMatchState::Running)
    return;
  const std::string text = ComposeSavedGame(SavedGameOf(*board, match->Facts()));
  if (interruptedGames_.WriteKept(SavedGameFileContent(text), clocks_.Kept(), SecondsSince1970()) ==
      TInterruptedGames::TWrite::Failed)
    host_.LogEvent("interrupted", "not kept " + interruptedGames_.KeptFile().filename().string());
}

void TSavedGames::OfferInterruptedGame(const std::string& nick) {
  TMatch* match = host_.GameMatch();
  // A game that goes on over a new link is no offer, and an offer by id
  // stands.
  if ((match && match->State() == TMatchState::Running) || offeredById_) return;
  // By nick, only the games without an id: a game with one is offered only
  // to a peer whose list proves it played the game (anybody can take a
  // nick, with or without a secured link).
  const std::optional<fs::path> game = Interrupted().ByNick(nick);
  if (!game) {
    WithdrawInterruptedOffer();
    return;
  }
  ShowInterruptedOffer(*game, false);
}

void TSavedGames::ShowInterruptedOffer(const fs::path& game, bool byId) {
  const bool again = offeredGame_ == game;
  offeredGame_ = game;
  offeredById_ = byId;
  if (!again) {
    host_.LogEvent("interrupted", "offered " + game.filename().string() + (byId ? " by id" : ""));
    chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_INTERRUPTED_OFFER"), ShownPath(game)), std::string());
  }
  // Across the board area, clear of the menu at its right.
  offerBanner_->ShowOver(
      host_.BoardArea(),
      FromUtf8(TextWithValue(host_.Text("FMAIN_OFFER_INTERRUPTED_GAME"), game.stem().string())),
      FromUtf8(host_.Text("FMAIN_OFFER_BUTTON_RESUME")));
}

void TSavedGames::WithdrawInterruptedOffer() {
  if (!offeredGame_.empty()) host_.LogEvent("interrupted", "offer withdrawn");
  offeredGame_.clear();
  offeredById_ = false;
  offerBanner_->hide();
}

void TSavedGames::ResumeOfferedGame() {
  // The load button's own conditions: no game runs, none is being started.
  if (offeredGame_.empty() || !host_.GameMatch() || menu_.load->isHidden() || host_.BoxesOpen()) return;
  host_.LogEvent("interrupted", "resumed from the offer");
  LoadSavedGameFile(offeredGame_.string());
}

// ---- Interrupted games by id ----

void TSavedGames::PeerInterruptedGames(const std::vector<std::string>& tags) {
  TMatch* match = host_.GameMatch();
  TConnection* connection = host_.CurrentConnection();
  if (!connection || (match && match->State() == TMatchState::Running)) return;
  if (const std::optional<fs::path> shared =
          Interrupted().SharedWithPeer(tags, restore_.OwnRole(), connection->ResumeSecret()))
    ShowInterruptedOffer(*shared, true);
}

void TSavedGames::GameLoadedByPeer(const TLoadedGame& loaded) {
  TMatch* match = host_.GameMatch();
  TConnection* connection = host_.CurrentConnection();
  // Only the peer's load that this side took (the game runs) counts.
  if (!connection || !match || match->State() != TMatchState::Running) return;
  const std::vector<std::uint8_t> link = connection->ResumeSecret();
  // The peer has loaded a game this side holds too: the own copy of it is
  // offered no more.
  for (const fs::path& retired :
       Interrupted().RetireLoadedByPeer(loaded.tag, restore_.OwnRole() == 'H' ? 'J' : 'H', link))
    host_.LogEvent("interrupted", "resumed by the peer " + retired.filename().string());
  WithdrawInterruptedOffer();
  // The loaded game goes on under its new id and is kept again.
  restore_.SetRunningGameId(LoadedGameId(link, loaded.nonce));
  KeepInterruptedGames();
}
