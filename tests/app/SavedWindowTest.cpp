// Saved games, the PGN export and interrupted games between two main windows
// in one process, driven by clicks: the file dialogs are answered by the
// windows' dialog hook, the boxes by the fixture.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "core/DiagLog.h"
#include "game/GameMessage.h"
#include "game/SaveFiles.h"
#include "game/SavedGame.h"
#include "net/Connection.h"
#include "tests/app/TwoWindows.h"
#include "tests/view/ComboInput.h"
#include "view/Banner.h"
#include "view/SettingsDialog.h"

#include <sys/socket.h>

namespace fs = std::filesystem;
using namespace two_windows;

namespace {

std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class SavedGames : public TwoWindows {
 protected:
  // Two connected windows, animation off: Alica (server, A) and Boris.
  // `restoring`: off, the two speak as programs that cannot restore a lost
  // link, and a link lost in a game ends it at once.
  std::pair<TWindowDriver&, TWindowDriver&> Pair(bool restoring = true) {
    TWindowDriver& a = NewWindow("A");
    TWindowDriver& b = NewWindow("B");
    for (TWindowDriver* w : {&a, &b}) {
      w->View().display.animateMoves = false;
      w->OfferSecureLink(restoring);
    }
    here = fs::current_path();
    // Each player's documents folder, where the file dialogs first open.
    for (TWindowDriver* w : {&a, &b}) {
      w->Saved().documentsFolder = here / ("documents-" + w->LogName());
      fs::create_directories(w->Saved().documentsFolder);
    }
    ConnectPair(a, b, FreePort());
    return {a, b};
  }

  // The next file dialog of `window` answers `name` (a path; empty:
  // cancel) and keeps the request.
  void Answer(TWindowDriver& window, const fs::path& name) {
    window.Saved().fileDialog = [this, name](const TFileRequest& request) {
      requests.push_back(request);
      return QString::fromStdString(name.string());
    };
  }

  // Everything `from` sent before has arrived at `to` when this returns:
  // a chat line sent last comes last.
  void Flush(TWindowDriver& from, TWindowDriver& to) {
    const std::string marker = "marker " + std::to_string(++markers_);
    ASSERT_TRUE(from.Connection()->SendChat(marker));
    ASSERT_TRUE(WaitFor([&] { return LastChat(to) == " <" + from.Connection()->nick + ">: " + marker; }));
  }

  static bool HasLine(const TWindowDriver& window, const std::string& line) {
    for (const std::string& each : ChatLines(window))
      if (Untimed(each) == ": " + line) return true;
    return false;
  }

  // The pieces of a board, square by square.
  static std::vector<std::optional<TPiece>> Pieces(const TWindowDriver& window) {
    std::vector<std::optional<TPiece>> pieces;
    for (int column = 1; column <= 8; ++column)
      for (int row = 1; row <= 8; ++row) {
        const TSquareContent& piece = window.Board().At(column, row);
        pieces.push_back(piece ? std::optional<TPiece>(*piece) : std::nullopt);
      }
    return pieces;
  }

  // Both windows play the same game from opposite sides.
  void ExpectSameGame(const TWindowDriver& white, const TWindowDriver& black) {
    ASSERT_TRUE(WaitFor([&] { return Running(white) && Running(black) && InStep(white, black); }));
    EXPECT_EQ(white.Board().ownColour, kWhite);
    EXPECT_EQ(black.Board().ownColour, kBlack);
    EXPECT_NE(white.Board().ownTurn, black.Board().ownTurn);
    EXPECT_EQ(Pieces(white), Pieces(black));
  }

  // Each window keeps its interrupted games in a folder of its own, as
  // two programs on two machines do.
  static void OwnFolder(TWindowDriver& window, const fs::path& folder) {
    fs::create_directories(folder / "saves");
    window.Saved().startFolder = folder;
    window.Saved().documentsFolder = folder;
  }
  static fs::path Saves(const TWindowDriver& window) { return window.Saved().startFolder / "saves"; }
  static std::vector<TInterruptedGame> WithIds(const TWindowDriver& window) {
    return InterruptedGamesWithIds(Saves(window));
  }
  // The saved-game files lying in a window's "saves/".
  static std::size_t SavedFiles(const TWindowDriver& window) {
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Saves(window)))
      if (entry.path().extension() == ".mrv") ++count;
    return count;
  }
  static std::size_t MovesIn(const fs::path& file) {
    const TSavedGameParse parsed = ParseSavedGame(SavedGameTextOfFile(FileText(file)));
    return parsed.game ? parsed.game->moves.size() : 999;
  }
  // The window's games with ids are exactly one, of `id` with `moves` half-moves.
  static void ExpectKept(const TWindowDriver& window, const TGameId& id, std::size_t moves) {
    // The running game is written a moment after its half-move.
    WaitFor([&] {
      const std::vector<TInterruptedGame> games = WithIds(window);
      return games.size() == 1 && games[0].id.id == id && MovesIn(games[0].file) == moves;
    });
    const std::vector<TInterruptedGame> games = WithIds(window);
    ASSERT_EQ(games.size(), 1u) << window.LogName();
    EXPECT_EQ(games[0].id.id, id) << window.LogName();
    EXPECT_EQ(MovesIn(games[0].file), moves) << window.LogName();
    EXPECT_EQ(SavedFiles(window), 1u) << window.LogName();
  }

  fs::path here;
  std::vector<TFileRequest> requests;

 private:
  int markers_ = 0;
};

TEST_F(SavedGames, SavedDuringAGameAndLoadedOnEitherSideBothContinue) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  StartGame(a, b, true);
  PlayLine(a, b, "e2e4 e7e5 g1f3");
  const std::vector<std::string> moves = Moves(a);
  const auto pieces = Pieces(a);

  // Both save the same moment of the game, each in a file of its own.
  Answer(a, here / "alica");
  ClickAndSettle(a, a.Menu().save);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].save);
  EXPECT_EQ(requests[0].filter, "Morvane Save (*.mrv)");
  EXPECT_EQ(fs::path(requests[0].folder.toStdString()), a.Saved().documentsFolder)
      << "the player's documents";
  // The name offered: both nicks and the game's date.
  std::string date = a.Match().GameDate();
  std::replace(date.begin(), date.end(), '.', '-');
  EXPECT_EQ(fs::path(requests[0].selected.toStdString()),
            a.Saved().documentsFolder / ("Alica-Boris-" + date + ".mrv"));
  ASSERT_TRUE(fs::exists(here / "alica.mrv"));
  EXPECT_EQ(LastChat(a), ": " + Lookup("FMAIN_CHAT_GAME_SAVED"));
  ASSERT_TRUE(WaitFor([&] {
    return LastChat(b) == ": " + TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_SAVED_GAME"), "Alica");
  }));
  Answer(b, here / "boris.mrv");
  ClickAndSettle(b, b.Menu().save);
  ASSERT_TRUE(fs::exists(here / "boris.mrv"));
  ASSERT_TRUE(WaitFor([&] {
    return LastChat(a) == ": " + TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_SAVED_GAME"), "Boris");
  }));

  // The game ends; Alica loads her file: the same colours, Black to move.
  answer = [](const TBox&) { return TMsgResult::Yes; };
  ClickAndSettle(b, b.Menu().game);  // Boris resigns
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && Idle(a) && Idle(b); }));
  EXPECT_EQ(a.ScoreLabel()->text(), "1 : 0");
  a.Board().promotionPiece = kBishop;
  b.Board().promotionPiece = kRook;
  Answer(a, here / "alica");  // the extension is added
  ClickAndSettle(a, a.Menu().load);
  ExpectSameGame(a, b);
  EXPECT_EQ(Moves(a), moves);
  EXPECT_EQ(Pieces(a), pieces);
  EXPECT_TRUE(b.Board().ownTurn);
  for (TWindowDriver* w : {&a, &b}) {
    EXPECT_EQ(w->ScoreLabel()->text(), "0 : 0") << "the scores of the save";
    EXPECT_TRUE(w->Clocks().labels.own->isHidden());
    EXPECT_TRUE(w->Menu().load->isHidden());
    EXPECT_FALSE(w->Menu().exportMoves->isHidden());
  }
  EXPECT_TRUE(HasLine(a, Lookup("FMAIN_CHAT_GAME_LOADED_AND_STARTED")));
  EXPECT_TRUE(HasLine(b, TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED"), "Alica")));
  // Each side announced its promotion piece after the replay.
  ASSERT_TRUE(WaitFor([&] { return a.Board().opponentPromotionPiece == kRook; }));
  ASSERT_TRUE(WaitFor([&] { return b.Board().opponentPromotionPiece == kBishop; }));
  PlayLine(a, b, "b8c6 f1c4 g8f6");
  EXPECT_EQ(Moves(b).size(), 3u);

  // Ended again; now Boris loads his own file: he is Black and to move.
  ClickAndSettle(a, a.Menu().game);  // Alica resigns
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && Idle(a) && Idle(b); }));
  Answer(b, here / "boris.mrv");
  ClickAndSettle(b, b.Menu().load);
  ExpectSameGame(a, b);
  EXPECT_EQ(Moves(b), moves);
  EXPECT_TRUE(b.Board().ownTurn);
  EXPECT_EQ(fs::path(requests.back().folder.toStdString()), here) << "the folder used last";
  PlayLine(a, b, "b8c6 f1b5");
  EXPECT_EQ(Moves(a)[2], "Bb5 ");
}

TEST_F(SavedGames, ShortFormCarriesTheScoresOnly) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  StartGame(a, b, true);
  answer = [](const TBox&) { return TMsgResult::Yes; };
  ClickAndSettle(b, b.Menu().game);  // Boris resigns: 1 : 0
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b); }));
  Answer(b, here / "score");
  ClickAndSettle(b, b.Menu().save);
  StartGame(a, b, false);
  ClickAndSettle(a, a.Menu().game);  // Alica resigns: 1 : 1
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && a.ScoreLabel()->text() == "1 : 1"; }));
  Answer(b, here / "score.mrv");
  ClickAndSettle(b, b.Menu().load);
  ASSERT_TRUE(WaitFor([&] { return a.ScoreLabel()->text() == "1 : 0"; }));
  EXPECT_EQ(b.ScoreLabel()->text(), "0 : 1");
  EXPECT_FALSE(Running(a) || Running(b));
  EXPECT_FALSE(a.Menu().game->isHidden());
}

TEST_F(SavedGames, BrokenFilesAreRefusedAndNothingIsSent) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  const std::string tooLong(kMaxSavedGameTextBytes + 1, '1');
  const struct {
    const char* name;
    std::optional<std::string> content;  // nothing: no such file
    const char* key;
  } cases[] = {
      {"missing", std::nullopt, "FMAIN_MSG_NO_FILE"},
      {"garbage", std::string("this is not Base64 at all\n"), "FMAIN_MSG_NOT_SAVED_GAME"},
      {"empty", std::string(), "FMAIN_MSG_NOT_SAVED_GAME"},
      {"fields", SavedGameFileContent("1/2/"), "FMAIN_MSG_NOT_SAVED_GAME"},
      {"number", SavedGameFileContent("1/x/3/0/"), "FMAIN_MSG_NOT_SAVED_GAME"},
      {"illegal", SavedGameFileContent("0/0/1/0/2024.05.01/1/1/ e5 e2/ e2-e5 e7-e5/"),
       "FMAIN_MSG_NOT_SAVED_GAME"},
      {"pass in check",
       SavedGameFileContent("0/0/1/0/2024.05.01/1/0/ f3 e5 g4 Qh4+ -/ f2-f3 e7-e5 g2-g4 Qd8-h4+ -/"),
       "FMAIN_MSG_NOT_SAVED_GAME"},
      {"too long", SavedGameFileContent(tooLong), "FMAIN_MSG_SAVED_GAME_TOO_LONG"},
  };
  const std::size_t bLines = ChatLines(b).size();
  for (const auto& c : cases) {
    const fs::path file = here / (std::string(c.name) + ".mrv");
    if (c.content) WriteFile(file, *c.content);
    boxes.clear();
    Answer(a, file);
    ClickAndSettle(a, a.Menu().load);
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, TextWithValue(Lookup(c.key), file.string())) << c.name;
    if (c.content) {
      EXPECT_EQ(boxes[0].title, Lookup("GLOBAL_MSG_TITLE_ERROR")) << c.name;
      EXPECT_EQ(boxes[0].icon, TMsgIcon::Error) << c.name;
    } else {
      EXPECT_EQ(boxes[0].title, "Morvane");
    }
    EXPECT_FALSE(Running(a)) << c.name;
    EXPECT_FALSE(a.Menu().load->isHidden()) << c.name;
  }
  // The opponent got nothing: no "nac", no line but the marker.
  Flush(a, b);
  EXPECT_EQ(ChatLines(b).size(), bLines + 1);
  EXPECT_FALSE(Running(b));

  // A "nac" that fails the check on arrival is ignored with a chat line.
  a.Send(TMsgLoaded{"0/0/1/0/2024.05.01/1/1/ e5/ e2-e5/"});
  ASSERT_TRUE(WaitFor([&] {
    return LastChat(b) == ": " + TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_LOAD_REFUSED"), "Alica");
  }));
  EXPECT_FALSE(Running(b));
  EXPECT_EQ(b.ScoreLabel()->text(), "0 : 0");
  EXPECT_TRUE(Connected(b));
}

// The window's timer ends the wait for the opponent's answer to a load: a
// load that is not taken is given up, the scores go back and the player is
// told. (The opponent here reads nothing, as a program that ignores "nac".)
TEST_F(SavedGames, LoadNotTakenInTimeIsGivenUp) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  const fs::path file = here / "game.mrv";
  WriteFile(file, SavedGameFileContent("2/1/3/0/2024.05.01/1/1/ e4 e5/ e2-e4 e7-e5/"));
  ASSERT_NE(a.LoadWait(), nullptr);
  EXPECT_EQ(a.LoadWait()->interval(), std::chrono::milliseconds(kLoadAnswerWait).count());
  a.LoadWait()->setInterval(300);  // the test does not sit out the ten seconds
  b.Pump().Timer()->stop();
  Answer(a, file);
  Click(a.Menu().load);
  // The file dialog answers from the event loop.
  ASSERT_TRUE(WaitFor([&] { return a.ScoreLabel()->text() == "2 : 1"; }));
  EXPECT_TRUE(Running(a));
  EXPECT_TRUE(a.LoadWait()->isActive());
  ASSERT_TRUE(
      WaitFor([&] { return HasLine(a, TextWithValue(Lookup("FMAIN_CHAT_LOAD_NOT_TAKEN"), "Boris")); }));
  EXPECT_EQ(a.ScoreLabel()->text(), "0 : 0");
  EXPECT_FALSE(Running(a));
  EXPECT_FALSE(a.Menu().load->isHidden());
}

// Game messages that do not parse get one chat line for the connection.
TEST_F(SavedGames, GameMessageThatDoesNotParseIsToldOnce) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  const std::size_t before = ChatLines(b).size();
  for (const char* payload : {"zzz", "nac", "9999x"}) ASSERT_TRUE(a.Connection()->SendGame(payload));
  Flush(a, b);
  const std::vector<std::string> lines = ChatSince(b, before);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], ": " + TextWithValue(Lookup("FMAIN_CHAT_GAME_MESSAGE_NOT_UNDERSTOOD"), "Alica"));
  EXPECT_TRUE(Connected(b));
}

TEST_F(SavedGames, TheOpponentHearsOfASaveOnlyWhenTheFileWasWritten) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  const std::string saved = ": " + TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_SAVED_GAME"), "Alica");
  // Nothing to save before the first game; after it, the scores.
  EXPECT_TRUE(a.Menu().save->isHidden());
  StartGame(a, b, true);
  answer = [](const TBox&) { return TMsgResult::Yes; };
  ClickAndSettle(b, b.Menu().game);  // Boris resigns: 1 : 0
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && Idle(a) && Idle(b); }));
  ASSERT_FALSE(a.Menu().save->isHidden());
  ASSERT_TRUE(WaitFor([&] { return !a.Pump().BoxesOpen() && !b.Pump().BoxesOpen(); }));
  answer = nullptr;
  boxes.clear();

  // A folder that does not exist: reported, nothing announced.
  Answer(a, here / "no-such-folder" / "game");
  ClickAndSettle(a, a.Menu().save);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, TextWithValue(Lookup("FMAIN_MSG_FILE_NOT_WRITTEN"),
                                         (here / "no-such-folder" / "game.mrv").string()));
  EXPECT_FALSE(HasLine(a, Lookup("FMAIN_CHAT_GAME_SAVED")));

  // An existing file: No keeps it and does nothing; Yes replaces it.
  WriteFile(here / "old.mrv", "old");
  boxes.clear();
  Answer(a, here / "old");
  ClickAndSettle(a, a.Menu().save);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Morvane");
  EXPECT_EQ(boxes[0].buttons, TMsgButtons::YesNo);
  EXPECT_EQ(boxes[0].text, TextWithValue(Lookup("FMAIN_MSG_ALREADY_EXISTS"), (here / "old.mrv").string()));
  EXPECT_EQ(FileText(here / "old.mrv"), "old");
  Flush(a, b);
  EXPECT_FALSE(HasLine(b, saved.substr(2)));

  answer = [](const TBox&) { return TMsgResult::Yes; };
  ClickAndSettle(a, a.Menu().save);
  EXPECT_EQ(SavedGameTextOfFile(FileText(here / "old.mrv")), "1/0/1/0/");
  ASSERT_TRUE(WaitFor([&] { return LastChat(b) == saved; }));
}

TEST_F(SavedGames, MovesExportedAsPgnStartingInTheFolderUsedLast) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  // Nothing to export before the first move.
  Answer(a, here / "none");
  EXPECT_TRUE(a.Menu().exportMoves->isHidden());
  StartGame(a, b, false);  // Alica plays black
  ClickAndSettle(a, a.Menu().exportMoves);
  EXPECT_TRUE(requests.empty()) << "no dialog without a move";
  PlayLine(b, a, "e2e4 e7e5");

  fs::create_directory(here / "pgn");
  Answer(a, here / "pgn" / "partia");
  ClickAndSettle(a, a.Menu().exportMoves);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].filter, "Portable Game Notation (*.pgn)");
  EXPECT_EQ(fs::path(requests[0].folder.toStdString()), a.Saved().documentsFolder);
  // White's nick first, as the game's tags have them.
  std::string date = a.Match().GameDate();
  std::replace(date.begin(), date.end(), '.', '-');
  EXPECT_EQ(fs::path(requests[0].selected.toStdString()),
            a.Saved().documentsFolder / ("Boris-Alica-" + date + ".pgn"));
  const std::string pgn = FileText(here / "pgn" / "partia.pgn");
  const std::string expected = "[Event \"Morvane\"]\r\n[Site \"?\"]\r\n[Date \"" + a.Match().GameDate() +
                               "\"]\r\n[Round \"1\"]\r\n[White \"Boris\"]\r\n[Black \"Alica\"]\r\n"
                               "[Result \"*\"]\r\n[TimeControl \"-\"]\r\n\r\n1. e4 e5 *\r\n";
  EXPECT_EQ(pgn, expected);
  // The player is told where the moves went, as a save is told.
  EXPECT_TRUE(
      HasLine(a, TextWithValue(Lookup("FMAIN_CHAT_MOVES_EXPORTED"), (here / "pgn" / "partia.pgn").string())));

  // The next dialog starts where the last file went, also in the next run:
  // the settings file keeps the folder.
  Answer(a, {});
  ClickAndSettle(a, a.Menu().exportMoves);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(fs::path(requests[1].folder.toStdString()), here / "pgn");
  const std::optional<std::string> file = ReadJoinedFile("settings.cfg");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(fs::path(SettingText(*file, "file_folder")), here / "pgn");
}

TEST_F(SavedGames, SettingsDialogDuringAGameReachesTheOpponent) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  StartGame(a, b, true);
  // White's h-pawn walks up to h7 while Black makes room on h8.
  PlayLine(a, b, "h2h4 g7g5 h4g5 h7h6 g5h6 g8f6 h6h7 h8g8");
  const uint32_t colour = a.View().display.color1;

  TSettingsDialog* dialog = a.SettingsDialog();
  QTimer::singleShot(0, dialog, [&] {
    ChooseItem(dialog->promotionCombo, 0);  // knight
    ChooseItem(dialog->notationCombo, 2);   // long algebraic
    ChooseItem(dialog->colourPresetCombo, 5);
    Click(dialog->applyColoursButton);
    ChooseItem(dialog->languageCombo, 1);  // Slovak
    dialog->close();
  });
  ClickThroughDialog(a.Menu().settings);
  ASSERT_TRUE(WaitFor([&] { return b.Board().opponentPromotionPiece == kKnight; })) << "\"prem\" arrived";
  EXPECT_EQ(a.View().display.notation, 2);
  EXPECT_FALSE(a.MoveListImage()->isHidden()) << "the move list shows the long notation";
  EXPECT_NE(a.View().display.color1, colour);
  EXPECT_EQ(a.Chat().sendButton->text(), QString::fromUtf8("Odoslať"));
  EXPECT_TRUE(Running(a) && Running(b));

  PlayLine(a, b, "h7h8");
  const TSquare h8 = Square("h8");
  for (TWindowDriver* w : {&a, &b}) {
    const TSquareContent& piece = w->Board().At(h8.column, h8.row);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->kind, kKnight);
    EXPECT_EQ(piece->colour, kWhite);
  }
  EXPECT_EQ(a.Board().longMoveTexts.back()[kWhite], b.Board().longMoveTexts.back()[kWhite]);
}

// Quit during a game asks first, as Disconnect does; on Yes the window
// closes and keeps the interrupted game.
TEST_F(SavedGames, QuitDuringAGameAsksAndKeepsTheGame) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  StartGame(a, b, true);
  PlayLine(a, b, "d2d4 d7d5");
  TMsgResult reply = TMsgResult::No;
  answer = [&](const TBox& box) {
    EXPECT_EQ(box.text, Lookup("FMAIN_MSG_LEAVE_GAME"));
    return reply;
  };
  ClickAndSettle(a, a.Menu().quit);
  EXPECT_TRUE(a.Window().isVisible());
  EXPECT_TRUE(Running(a));
  reply = TMsgResult::Yes;
  ClickAndSettle(a, a.Menu().quit);
  EXPECT_FALSE(a.Window().isVisible());
  const std::optional<fs::path> kept = NewestInterruptedGame(here / "saves", "Boris");
  ASSERT_TRUE(kept);
  const TSavedGameParse parsed = ParseSavedGame(SavedGameTextOfFile(FileText(*kept)));
  ASSERT_TRUE(parsed.game);
  EXPECT_EQ(parsed.game->moves.size(), 2u);
}

// Between programs that do not resume games, an interrupted game is found
// by the opponent's nick.
TEST_F(SavedGames, InterruptedGameIsSavedAndResumedAfterReconnecting) {
  auto players = Pair(false);
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  StartGame(a, b, true);
  PlayLine(a, b, "e2e4 e7e5 g1f3");
  const std::vector<std::string> moves = Moves(a);

  // The line goes dead: both keep the game, named by the other's nick.
  ::shutdown(b.Connection()->DataHandle(), SHUT_RDWR);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  const fs::path saves = here / "saves";
  const std::optional<fs::path> aFile = NewestInterruptedGame(saves, "Boris");
  const std::optional<fs::path> bFile = NewestInterruptedGame(saves, "Alica");
  ASSERT_TRUE(aFile && bFile);
  EXPECT_TRUE(HasLine(
      a, TextWithValue(Lookup("FMAIN_CHAT_INTERRUPTED_SAVED"), "saves/" + aFile->filename().string())));
  EXPECT_TRUE(HasLine(
      b, TextWithValue(Lookup("FMAIN_CHAT_INTERRUPTED_SAVED"), "saves/" + bFile->filename().string())));

  // Connected again: the game is offered on both sides, in the chat and
  // over the board.
  ConnectPair(a, b, FreePort());
  ASSERT_TRUE(WaitFor([&] {
    return HasLine(a, TextWithValue(Lookup("FMAIN_CHAT_INTERRUPTED_OFFER"),
                                    "saves/" + aFile->filename().string())) &&
           HasLine(b, TextWithValue(Lookup("FMAIN_CHAT_INTERRUPTED_OFFER"),
                                    "saves/" + bFile->filename().string()));
  }));
  EXPECT_FALSE(a.Restore().ResumeCapable() || b.Restore().ResumeCapable());
  for (TWindowDriver* w : {&a, &b}) EXPECT_TRUE(w->Saved().OfferBanner()->isVisible());
  EXPECT_EQ(a.Saved().OfferBanner()->Label->text().toStdString(),
            TextWithValue(Lookup("FMAIN_OFFER_INTERRUPTED_GAME"), aFile->stem().string()));

  // Two clicks: the load button, then the file the dialog has preselected.
  a.Saved().fileDialog = [this](const TFileRequest& request) {
    requests.push_back(request);
    return request.selected;
  };
  ClickAndSettle(a, a.Menu().load);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(fs::path(requests[0].folder.toStdString()), saves);
  EXPECT_EQ(fs::path(requests[0].selected.toStdString()), *aFile);
  ExpectSameGame(a, b);
  EXPECT_EQ(Moves(b), moves);
  for (TWindowDriver* w : {&a, &b})
    EXPECT_FALSE(w->Saved().OfferBanner()->isVisible()) << "the offer goes with the game";
  PlayLine(a, b, "b8c6 f1c4");

  // Resumed on both sides: neither copy is offered again.
  EXPECT_FALSE(fs::exists(*aFile));
  EXPECT_TRUE(fs::exists(saves / "resumed" / aFile->filename()));
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(*bFile); }));
  EXPECT_EQ(NewestInterruptedGame(saves, "Boris"), std::nullopt);
  EXPECT_EQ(NewestInterruptedGame(saves, "Alica"), std::nullopt);

  // Leaving during a game asks first: No keeps the game; on Yes both the
  // one who leaves and the one left keep the interrupted game.
  int asked = 0;
  answer = [&](const TBox& box) {
    EXPECT_EQ(box.text, Lookup("FMAIN_MSG_LEAVE_GAME"));
    return ++asked == 1 ? TMsgResult::No : TMsgResult::Yes;
  };
  ClickAndSettle(b, b.Menu().disconnect);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Running(a) && Running(b)) << "No: the game goes on";
  ClickAndSettle(b, b.Menu().disconnect);
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  for (const char* nick : {"Boris", "Alica"}) {
    SCOPED_TRACE(nick);
    const std::optional<fs::path> kept = NewestInterruptedGame(saves, nick);
    ASSERT_TRUE(kept);
    const TSavedGameParse parsed = ParseSavedGame(SavedGameTextOfFile(FileText(*kept)));
    ASSERT_TRUE(parsed.game);
    EXPECT_EQ(parsed.game->moves.size(), 5u);
    // Each file is written from its saver's side.
    EXPECT_EQ(parsed.game->saverWhite, std::string(nick) == "Boris");
  }
}

// Between two programs that resume games, a game is kept in a file with its
// id while it runs; the file is the interrupted game when the link goes,
// offered by id (whatever the nicks) on both sides and resumed with one
// click; a game that ends as games end leaves nothing behind.
TEST_F(SavedGames, AGameResumedByOneClickKeepsItsTimeLimitAndClocks) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  OwnFolder(a, here / "alica");
  OwnFolder(b, here / "boris");
  ASSERT_TRUE(WaitFor([&] { return a.Restore().ResumeCapable() && b.Restore().ResumeCapable(); }));
  a.Match().NextTerms().timeMode = 2;
  a.Match().NextTerms().limitSeconds = 5 * 60;
  StartGame(a, b, true);
  PlayLine(a, b, "e2e4 e7e5");
  // Boris leaves: each side keeps the game with its clocks.
  answer = [](const TBox&) { return TMsgResult::Yes; };
  ClickAndSettle(b, b.Menu().disconnect);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  const std::optional<TInterruptedId> kept = ReadInterruptedId(WithIds(a)[0].file);
  ASSERT_TRUE(kept && kept->clocks);
  EXPECT_EQ(kept->clocks->mode, 2);
  EXPECT_EQ(kept->clocks->limitSeconds, 300);
  const TKeptClocks saved = *kept->clocks;

  ConnectPair(a, b, FreePort());
  ASSERT_TRUE(WaitFor([&] { return a.Saved().OfferedById() && b.Saved().OfferedById(); }));
  Click(a.Saved().OfferBanner()->Button);
  ExpectSameGame(a, b);
  // Timed on both sides again, each clock where it was, seen from each side.
  ASSERT_TRUE(WaitFor([&] { return b.Clocks().Clocks().Running() && a.Clocks().Clocks().Running(); }));
  for (TWindowDriver* w : {&a, &b}) {
    EXPECT_EQ(w->Clocks().Clocks().Mode(), 2) << w->LogName();
    EXPECT_EQ(w->Clocks().Clocks().LimitSeconds(), 300) << w->LogName();
    EXPECT_FALSE(w->Clocks().labels.own->isHidden()) << w->LogName();
    // A timed game has no Save game, from the load on.
    EXPECT_TRUE(w->Menu().save->isHidden()) << w->LogName();
  }
  const auto near = [](std::int64_t is, std::int64_t was) { return is <= was && is >= was - 3000; };
  EXPECT_TRUE(near(a.Clocks().Clocks().OwnMsLeft(a.Clocks().Now()), saved.ownMs));
  EXPECT_TRUE(near(a.Clocks().Clocks().OpponentMsLeft(a.Clocks().Now()), saved.opponentMs));
  EXPECT_TRUE(near(b.Clocks().Clocks().OwnMsLeft(b.Clocks().Now()), saved.opponentMs));
  EXPECT_TRUE(near(b.Clocks().Clocks().OpponentMsLeft(b.Clocks().Now()), saved.ownMs));
  PlayLine(a, b, "g1f3");
}

TEST_F(SavedGames, GameKeptWhileItRunsIsOfferedByIdAndResumedWithOneClick) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  OwnFolder(a, here / "alica");
  OwnFolder(b, here / "boris");
  ASSERT_TRUE(WaitFor([&] { return a.Restore().ResumeCapable() && b.Restore().ResumeCapable(); }));
  StartGame(a, b, true);
  const TGameId id = a.Restore().RunningGameId();
  ASSERT_TRUE(IsGameId(id));
  EXPECT_EQ(b.Restore().RunningGameId(), id);
  for (const TWindowDriver* w : {&a, &b}) ExpectKept(*w, id, 0);
  PlayLine(a, b, "e2e4 e7e5 g1f3");
  for (const TWindowDriver* w : {&a, &b}) ExpectKept(*w, id, 3);
  const std::vector<std::string> moves = Moves(a);
  const fs::path aKept = WithIds(a)[0].file;
  const fs::path bKept = WithIds(b)[0].file;

  // Boris leaves: each side's kept file is its interrupted game, not a
  // second file beside it.
  answer = [](const TBox&) { return TMsgResult::Yes; };
  ClickAndSettle(b, b.Menu().disconnect);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  for (const TWindowDriver* w : {&a, &b}) ExpectKept(*w, id, 3);
  EXPECT_EQ(WithIds(a)[0].file, aKept);
  EXPECT_EQ(WithIds(b)[0].file, bKept);
  EXPECT_TRUE(HasLine(
      a, TextWithValue(Lookup("FMAIN_CHAT_INTERRUPTED_SAVED"), "saves/" + aKept.filename().string())));

  // Back under other nicks: the game is offered by its id on both sides.
  for (TWindowDriver* w : {&a, &b})
    w->Saved().fileDialog = [this](const TFileRequest& request) {
      requests.push_back(request);
      return QString();
    };
  ConnectPair(a, b, FreePort(), "Alica2", "Bob");
  ASSERT_TRUE(WaitFor([&] { return a.Saved().OfferedById() && b.Saved().OfferedById(); }));
  EXPECT_EQ(a.Saved().OfferedGame(), aKept);
  EXPECT_EQ(b.Saved().OfferedGame(), bKept);
  for (const TWindowDriver* w : {&a, &b}) EXPECT_TRUE(w->Saved().OfferBanner()->isVisible()) << w->LogName();
  EXPECT_TRUE(HasLine(
      b, TextWithValue(Lookup("FMAIN_CHAT_INTERRUPTED_OFFER"), "saves/" + bKept.filename().string())));
  EXPECT_EQ(a.Saved().OfferBanner()->Button->text().toStdString(), Lookup("FMAIN_OFFER_BUTTON_RESUME"));

  // One click: the game goes on where it stopped, no file dialog.
  Click(a.Saved().OfferBanner()->Button);
  ExpectSameGame(a, b);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(Moves(b), moves);
  // Both copies are retired with their ids; the game goes on under a new
  // id of this link, the same on both sides (the old one never travels).
  ASSERT_TRUE(WaitFor(
      [&] { return !fs::exists(bKept) && b.Restore().RunningGameId() == a.Restore().RunningGameId(); }));
  for (const auto& [w, kept] : {std::pair{&a, aKept}, std::pair{&b, bKept}}) {
    EXPECT_EQ(ReadInterruptedId(Saves(*w) / "resumed" / kept.filename())->id, id) << w->LogName();
    EXPECT_FALSE(w->Saved().OfferBanner()->isVisible()) << w->LogName();
  }
  const TGameId resumed = a.Restore().RunningGameId();
  EXPECT_TRUE(IsGameId(resumed));
  EXPECT_NE(resumed, id);
  PlayLine(a, b, "b8c6");
  for (const TWindowDriver* w : {&a, &b}) ExpectKept(*w, resumed, 4);
  EXPECT_NE(WithIds(a)[0].file, aKept);

  // The game ends as games end: nothing is left to offer.
  ClickAndSettle(a, a.Menu().game);  // Alica resigns
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && Idle(a) && Idle(b); }));
  ASSERT_TRUE(WaitFor([&] { return SavedFiles(a) == 0 && SavedFiles(b) == 0; }));
  EXPECT_TRUE(WithIds(a).empty() && WithIds(b).empty());
}

// Each side offers the game that both hold and that was interrupted last; a
// game only one side holds (the other resumed or finished it, or it was
// played with somebody else) is not offered by id.
TEST_F(SavedGames, OnlyAGameBothHoldIsOfferedById) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  here = fs::current_path();
  OwnFolder(a, here / "alica");
  OwnFolder(b, here / "boris");
  const std::string x(32, '1'), y(32, '2'), z(32, '3');
  // Each game's secret as both its players hold it.
  const auto put = [](TWindowDriver& w, const std::string& name, const std::string& id, std::int64_t at) {
    const fs::path file = Saves(w) / name;
    WriteFile(file, SavedGameFileContent("2/1/3/0/2024.05.01/1/1/ e4 e5/ e2-e4 e7-e5/"));
    if (!id.empty()) {
      const std::vector<std::uint8_t> secret(32, static_cast<std::uint8_t>(id[0]));
      EXPECT_TRUE(WriteInterruptedId(file, {id, at, std::nullopt, secret}));
    }
    return file;
  };
  const fs::path aShared = put(a, "Boris_2024-01-01_10-00-00.mrv", x, 100);
  // Only Alica holds y, and by its name it is her newest game with Boris.
  put(a, "Boris_2024-01-04_10-00-00.mrv", y, 300);
  const fs::path byNick = put(a, "Boris_2024-01-03_10-00-00.mrv", "", 0);
  const fs::path bShared = put(b, "Alica_2024-01-01_10-00-00.mrv", x, 200);
  put(b, "Eva_2024-01-05_10-00-00.mrv", z, 400);  // a game with somebody else

  ConnectPair(a, b, FreePort());
  ASSERT_TRUE(WaitFor([&] { return a.Saved().OfferedById() && b.Saved().OfferedById(); }));
  EXPECT_EQ(a.Saved().OfferedGame(), aShared);
  EXPECT_EQ(b.Saved().OfferedGame(), bShared);

  // Boris's copy has been resumed elsewhere: by id nothing is shared now.
  // Alica is offered her game without an id by nick, Boris nothing.
  ClickAndSettle(a, a.Menu().disconnect);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  for (const TWindowDriver* w : {&a, &b})
    EXPECT_FALSE(w->Saved().OfferBanner()->isVisible()) << "withdrawn with the connection";
  ASSERT_TRUE(RetireInterruptedGame(bShared));
  // Each side's diagnostic log says when the other's list has come: the
  // offers are settled then.
  const fs::path logFile = here / "diag.log";
  TDiagLog log;
  ASSERT_TRUE(log.Open(logFile.string()));
  a.SetDiagLog(&log);
  b.SetDiagLog(&log);
  ConnectPair(a, b, FreePort());
  const bool listsCame = WaitFor([&] {
    const std::string text = FileText(logFile);
    return text.find(" A recv resume O") != std::string::npos &&
           text.find(" B recv resume O") != std::string::npos;
  });
  a.SetDiagLog(&ProgramLog());
  b.SetDiagLog(&ProgramLog());
  ASSERT_TRUE(listsCame);
  EXPECT_EQ(a.Saved().OfferedGame(), byNick);
  EXPECT_FALSE(a.Saved().OfferedById());
  EXPECT_TRUE(a.Saved().OfferBanner()->isVisible());
  EXPECT_TRUE(b.Saved().OfferedGame().empty());
  EXPECT_FALSE(b.Saved().OfferBanner()->isVisible());
}

// A program killed during a game leaves the game it kept behind; started
// again in the same folder, under another nick, it creates the server
// again, the opponent's program finds it, and both sides are offered that
// game (the side that waited falls back once the new link shows that the
// game no longer runs there) and resume it with one click.
TEST_F(SavedGames, RestartedProgramIsOfferedTheGameItKept) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  OwnFolder(a, here / "alica");
  OwnFolder(b, here / "boris");
  ASSERT_TRUE(WaitFor([&] { return a.Restore().ResumeCapable() && b.Restore().ResumeCapable(); }));
  StartGame(a, b, true);
  PlayLine(a, b, "d2d4 d7d5 c2c4");
  const TGameId id = a.Restore().RunningGameId();
  const std::vector<std::string> moves = Moves(a);
  ExpectKept(a, id, 3);
  const fs::path aKept = WithIds(a)[0].file;
  const std::string port = a.Connection()->port;

  // Alica's program dies: what it kept stays in its folder, and the window
  // standing in for the dead program neither writes there nor waits for
  // the link.
  a.Saved().Interrupted() = TInterruptedGames();
  OwnFolder(a, here / "gone");
  a.Restore().resumeLimit = std::chrono::milliseconds(0);
  ::shutdown(a.Connection()->DataHandle(), SHUT_RDWR);
  ASSERT_TRUE(WaitFor([&] { return b.Reconnecting() && NotConnected(a); }));
  EXPECT_TRUE(Running(b)) << "the board waits for the link";

  // Started again in Alica's folder, it creates the server again.
  TWindowDriver& c = NewWindow("C");
  c.View().display.animateMoves = false;
  OwnFolder(c, here / "alica");
  WhenModal([&] {
    Retype(c.CreateServerDialog()->nickEdit, "Alica2");
    Retype(c.CreateServerDialog()->portEdit, QString::fromStdString(port));
    Click(c.CreateServerDialog()->createButton);
  });
  Click(c.Menu().createServer);
  ASSERT_TRUE(WaitFor([&] { return b.Saved().OfferedById() && c.Saved().OfferedById(); }, 15000ms));
  EXPECT_EQ(c.Saved().OfferedGame(), aKept);
  EXPECT_FALSE(b.Reconnecting());
  EXPECT_EQ(ReadInterruptedId(b.Saved().OfferedGame())->id, id);

  // One click on the restarted side: the game goes on, under a new id.
  Click(c.Saved().OfferBanner()->Button);
  ExpectSameGame(c, b);
  EXPECT_EQ(Moves(c), moves);
  ASSERT_TRUE(WaitFor([&] {
    return b.Restore().RunningGameId() == c.Restore().RunningGameId() && b.Restore().RunningGameId() != id &&
           WithIds(b).size() == 1;
  }));
  EXPECT_NE(WithIds(b)[0].file, b.Saved().OfferedGame());
  EXPECT_TRUE(fs::exists(Saves(c) / "resumed" / aKept.filename()));
  PlayLine(b, c, "e7e6");
  for (const TWindowDriver* w : {&b, &c}) ExpectKept(*w, c.Restore().RunningGameId(), 4);
}

}  // namespace
