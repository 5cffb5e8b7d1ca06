// Saved games and the PGN export of the main window: save, load and export
// with their file dialogs, and the game that a broken link leaves behind,
// saved at once and offered again when that player connects next time.
//
// A saved-game file is checked whole before anything goes to the opponent;
// files are written to a temporary file and renamed into place, so a failed
// write leaves an older file as it was, and only a file that was written is
// announced ("ulo" and the chat line).
#include <fstream>
#include <iterator>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>

#include "app/MainUnit.h"
#include "core/DiagLog.h"
#include "game/Pgn.h"
#include "game/SaveFiles.h"
#include "game/SavedGame.h"
#include "net/NetUnit.h"
#include "rules/SachUnit.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameBoxTitle = "Morvane";
const QString kSavedGameFilter = QStringLiteral("Morvane Save (*.mrv)");
const QString kPgnFilter = QStringLiteral("Portable Game Notation (*.pgn)");

// A saved-game file is one Base64 line of a text of at most
// kMaxSavedGameTextBytes; anything much larger is not one of ours.
constexpr std::uintmax_t kMaxSavedGameFileBytes = 1 << 20;

QString QtPath(const fs::path& path) { return QString::fromStdString(path.string()); }

// Writes `content` through a temporary file renamed into place.
bool WriteReplacing(const fs::path& path, std::string_view content) {
  QSaveFile file(QtPath(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(content.data(), static_cast<qint64>(content.size())) !=
      static_cast<qint64>(content.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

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

}  // namespace

void TForm1::ConnectSaved() {
  std::error_code error;
  startFolder = fs::current_path(error);
  connect(Image_ulozit_hru, &TImage::clicked, this, &TForm1::Image_ulozit_hruClick);
  connect(Image_nacitat_hru, &TImage::clicked, this, &TForm1::Image_nacitat_hruClick);
  connect(Image_ulozit_tahy, &TImage::clicked, this, &TForm1::Image_ulozit_tahyClick);
}

// ---- File dialogs ----

std::string TForm1::ChooseFile(bool save, std::string_view extension) {
  TFileRequest request;
  request.save = save;
  request.filter = extension == kPgnExtension ? kPgnFilter : kSavedGameFilter;
  // The folder the program was started in, then the last one used; an
  // interrupted game on offer is preselected in its folder.
  std::error_code error;
  const fs::path folder =
      !lastFileFolder.empty() && fs::is_directory(lastFileFolder, error) ? lastFileFolder : startFolder;
  request.folder = QtPath(folder);
  if (!save && extension == kSavedGameExtension && !offeredGame.empty() && fs::exists(offeredGame, error)) {
    request.folder = QtPath(offeredGame.parent_path());
    request.selected = QtPath(offeredGame);
  }

  QString chosen;
  if (fileDialog) {
    chosen = fileDialog(request);
  } else {
    QFileDialog dialog(this, QString(), request.folder, request.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The overwrite question is the program's own, after the extension rule.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.selected.isEmpty()) dialog.selectFile(request.selected);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().constFirst();
  }
  if (chosen.isEmpty()) return {};
  std::string name = WithExtension(chosen.toStdString(), extension);
  lastFileFolder = fs::absolute(fs::path(name), error).parent_path();
  return name;
}

bool TForm1::MayReplace(const std::string& name) {
  std::error_code error;
  if (!fs::exists(name, error)) return true;
  return ShowBox(this, kGameBoxTitle, TextWithValue(Text("FMAIN_MSG_ALREADY_EXISTS"), name),
                 TMsgIcon::Information, TMsgButtons::YesNo) == TMsgResult::Yes;
}

void TForm1::ReportFileError(std::string_view key, const std::string& value) {
  ShowBox(this, Text("GLOBAL_MSG_TITLE_ERROR"), TextWithValue(Text(key), value), TMsgIcon::Error);
}

// ---- Save ----

void TForm1::Image_ulozit_hruClick() {
  if (Image_ulozit_hru->isHidden() || !match || board == nullptr) return;
  const std::string name = ChooseFile(true, kSavedGameExtension);
  // The link may have gone, or a game started, while the dialog was open.
  if (name.empty() || Image_ulozit_hru->isHidden()) return;
  if (!MayReplace(name) || Image_ulozit_hru->isHidden()) return;

  const std::string text = ComposeSavedGame(SavedGameOf(*board, match->GameNumber(), match->GameDate()));
  if (!WriteReplacing(name, SavedGameFileContent(text))) {
    LogEvent("save", "not written");
    ReportFileError("FMAIN_MSG_FILE_NOT_WRITTEN", name);
    return;
  }
  LogEvent("save", board->GameRunning() ? "full" : "short");
  AddChatLine(Text("FMAIN_CHAT_GAME_SAVED"), std::string());
  Send(TMsgSaved{});
}

// ---- Load ----

void TForm1::Image_nacitat_hruClick() {
  if (Image_nacitat_hru->isHidden() || !match) return;
  const std::string name = ChooseFile(false, kSavedGameExtension);
  if (name.empty() || Image_nacitat_hru->isHidden()) return;

  std::error_code error;
  if (!fs::exists(name, error)) {
    ShowBox(this, kGameBoxTitle, TextWithValue(Text("FMAIN_MSG_NO_FILE"), name), TMsgIcon::Information);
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
      LogEvent("load", "refused: file too large");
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
    LogEvent("load", "refused: " + std::string(SavedGameErrorName(parsed.error)));
    ReportFileError(parsed.error == TSavedGameError::TooLong ? "FMAIN_MSG_SAVED_GAME_TOO_LONG"
                                                             : "FMAIN_MSG_NOT_SAVED_GAME",
                    name);
    return;
  }
  if (!match->LoadGame(text)) {
    LogEvent("load", "not taken by the match");
    return;
  }
  // An interrupted game that has been resumed is offered no more.
  const fs::path saves = startFolder / kInterruptedFolder;
  if (IsInterruptedGame(saves, name)) {
    RetireInterruptedGame(name);
    offeredGame.clear();
  }
}

void TForm1::SavedGameApplied(const std::string& text, TLoadResult result, bool mirrored) {
  if (!mirrored) return;
  if (result == TLoadResult::Refused) {
    // The opponent's program sent a text that is no saved game: nothing
    // here has changed, and the player is told.
    AddChatLine(TextWithValue(Text("FMAIN_CHAT_OPPONENT_LOAD_REFUSED"),
                              connection ? connection->opponentNick : std::string()),
                std::string());
    return;
  }
  if (result != TLoadResult::Running || offeredGame.empty()) return;
  // The opponent resumed the game that was interrupted: its own copy of it
  // here (the same moves, date and round) is offered no more.
  std::ifstream file(offeredGame, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const TSavedGameParse ours = ParseSavedGame(SavedGameTextOfFile(content));
  const TSavedGameParse theirs = ParseSavedGame(text);
  if (ours.game && theirs.game && ours.game->moves == theirs.game->moves &&
      ours.game->date == theirs.game->date && ours.game->round == theirs.game->round) {
    RetireInterruptedGame(offeredGame);
    offeredGame.clear();
  }
}

// ---- PGN export ----

void TForm1::Image_ulozit_tahyClick() {
  if (Image_ulozit_tahy->isHidden() || !match || board == nullptr) return;
  const auto pgnOf = [this] {
    return PgnGameOf(*board, connection ? connection->nick : std::string(),
                     connection ? connection->opponentNick : std::string(), match->GameDate(),
                     match->GameNumber(), match->TimeControl());
  };
  if (pgnOf().longMoves.empty()) return;  // no move yet
  const std::string name = ChooseFile(true, kPgnExtension);
  if (name.empty() || Image_ulozit_tahy->isHidden()) return;
  if (!MayReplace(name) || Image_ulozit_tahy->isHidden()) return;

  // The game as it stands now: the opponent may have moved meanwhile.
  const TPgnExport exported = WritePgn(pgnOf());
  if (!exported.ok) {
    LogEvent("pgn", "half-move " + std::to_string(exported.badHalfMove) + " does not replay");
    ReportFileError("FMAIN_MSG_MOVES_NOT_EXPORTED", std::to_string(exported.badHalfMove));
    return;
  }
  if (!WriteReplacing(name, exported.text)) {
    LogEvent("pgn", "not written");
    ReportFileError("FMAIN_MSG_FILE_NOT_WRITTEN", name);
    return;
  }
  LogEvent("pgn", "written");
}

// ---- Interrupted games ----

void TForm1::SaveInterruptedGame() {
  if (!match || board == nullptr || match->State() != TMatchState::Running) return;
  const std::string nick = connection ? connection->opponentNick : std::string();
  const fs::path folder = startFolder / kInterruptedFolder;
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path path = NewInterruptedGamePath(folder, nick, Now());
  const std::string text = ComposeSavedGame(SavedGameOf(*board, match->GameNumber(), match->GameDate()));
  if (error || !WriteReplacing(path, SavedGameFileContent(text))) {
    LogEvent("interrupted", "not saved");
    AddChatLine(TextWithValue(Text("FMAIN_CHAT_INTERRUPTED_NOT_SAVED"), ShownPath(path)), std::string());
    return;
  }
  LogEvent("interrupted", "saved " + path.filename().string());
  AddChatLine(TextWithValue(Text("FMAIN_CHAT_INTERRUPTED_SAVED"), ShownPath(path)), std::string());
}

void TForm1::OfferInterruptedGame(const std::string& nick) {
  offeredGame.clear();
  const std::optional<fs::path> game = NewestInterruptedGame(startFolder / kInterruptedFolder, nick);
  if (!game) return;
  offeredGame = *game;
  LogEvent("interrupted", "offered " + game->filename().string());
  AddChatLine(TextWithValue(Text("FMAIN_CHAT_INTERRUPTED_OFFER"), ShownPath(*game)), std::string());
}
