// Games with a time limit between two main windows in one process, connected
// over 127.0.0.1 and played by clicks on the board and the menu. Each window's
// clocks read a time of the test's own, which the test steps before it fires
// the window's clock tick, so a game of minutes runs in a moment and both
// sides can be made to disagree about the time as two machines do.
#include <sys/socket.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "tests/app/TwoWindows.h"

#include "net/Connection.h"
#include "play/GameSettingsDialog.h"

namespace {

using namespace two_windows;

std::string Text(const QLabel* label) { return label->text().toStdString(); }

class ClockWindows : public TwoWindows {
 protected:
  void SetUp() override {
    TwoWindows::SetUp();
    server_ = &NewWindow("server");
    client_ = &NewWindow("client");
    server_->Clocks().time = [this] { return now_[0]; };
    client_->Clocks().time = [this] { return now_[1]; };
    for (TWindowDriver* w : {server_, client_}) w->OfferSecureLink(Restoring());
    ConnectPair(*server_, *client_, FreePort());
    for (TWindowDriver* w : {server_, client_}) w->View().display.animateMoves = false;
    // Questions (resign?) are answered Yes.
    answer = [](const TBox&) { return TMsgResult::Yes; };
  }

  TWindowDriver& Server() { return *server_; }
  TWindowDriver& Client() { return *client_; }
  // Whether the two restore a lost link (two copies of this program do).
  virtual bool Restoring() const { return true; }

  // The server's player sets the limit in the game-settings dialog, opened
  // from the menu: `box` ticked, the minutes and seconds typed, OK clicked.
  // True when the dialog took the limit; a limit it refuses is told in a box
  // (answered), and the player then clicks Cancel.
  bool SetLimit(QCheckBox* TGameSettingsDialog::*box, const QString& minutes, const QString& seconds) {
    TGameSettingsDialog& dialog = *Server().GameSettingsDialog();
    bool taken = false;
    WhenModal([&] {
      EXPECT_TRUE(dialog.isVisible());
      if (!(dialog.*box)->isChecked()) Click(dialog.*box);
      Retype(dialog.limitMinutesEdit, minutes);
      Retype(dialog.limitSecondsEdit, seconds);
      const std::size_t before = boxes.size();
      Click(dialog.okButton);
      taken = !dialog.isVisible();
      if (taken) return;
      EXPECT_TRUE(WaitFor([&] { return boxes.size() > before; }));
      EXPECT_EQ(boxes.back().text,
                Lookup(box == &TGameSettingsDialog::moveLimitCheck ? "FGAME_MSG_BAD_MOVE_LIMIT"
                                                                   : "FGAME_MSG_BAD_GAME_LIMIT"));
      Click(dialog.cancelButton);
    });
    ClickThroughDialog(Server().Menu().gameSettings);
    return taken;
  }

  // Both players click start; the server plays white.
  void StartGame() { TwoWindows::StartGame(Server(), Client(), true); }

  // Steps a window's time and fires its clock tick, as the clock timer would.
  void Advance(TWindowDriver& w, int64_t ms) {
    now_[&w == server_ ? 0 : 1] += ms;
    w.Clocks().Tick();
  }
  void AdvanceBoth(int64_t ms) {
    Advance(Server(), ms);
    Advance(Client(), ms);
  }

  // The mover plays a move by two clicks; returns when the other side has
  // it and the mover's pause (and "cas" with it) is over.
  void Move(TWindowDriver& mover, const char* from, const char* to) {
    Play(mover, &mover == server_ ? Client() : Server(), from, to);
  }

  // When MORVANE_TEST_ARTIFACTS names a folder, saves a picture of both
  // windows there for a person to look at.
  void SavePictures(const char* name) {
    const QString folder = qEnvironmentVariable("MORVANE_TEST_ARTIFACTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    Server().Window().grab().save(folder + "/clocks-" + name + "-server.png");
    Client().Window().grab().save(folder + "/clocks-" + name + "-client.png");
  }

  static std::string Score(const TWindowDriver& w) { return Text(w.ScoreLabel()); }
  // The texts of the message boxes a window has shown.
  std::vector<std::string> BoxTexts(const TWindowDriver& w) {
    std::vector<std::string> texts;
    for (const TBox& box : BoxesShown(0))
      if (box.window == &w.Window()) texts.push_back(box.text);
    return texts;
  }

 private:
  TWindowDriver* server_ = nullptr;
  TWindowDriver* client_ = nullptr;
  // The two machines' monotonic times: apart, as on two machines.
  int64_t now_[2] = {5'000'000, 9'000'000};
};

TEST_F(ClockWindows, AMoveLimitPassesTheMoveAndLosesInCheck) {
  TWindowDriver& white = Server();
  TWindowDriver& black = Client();
  // 0:10 is below the least limit of a move: refused, nothing changes.
  EXPECT_FALSE(SetLimit(&TGameSettingsDialog::moveLimitCheck, "0", "10"));
  EXPECT_EQ(white.Match().NextTerms().timeMode, 0);
  ASSERT_TRUE(SetLimit(&TGameSettingsDialog::moveLimitCheck, "0", "30"));
  EXPECT_EQ(white.Match().NextTerms().timeMode, 1);
  StartGame();

  // The client learns the limit from the start request.
  for (TWindowDriver* w : {&white, &black}) {
    EXPECT_EQ(w->Match().TimeMode(), 1);
    EXPECT_EQ(Text(w->Clocks().labels.own), "00:30");
    EXPECT_TRUE(w->Clocks().labels.own->isVisible());
    EXPECT_TRUE(w->Clocks().labels.opponent->isHidden());
    EXPECT_TRUE(w->Clocks().labels.ownNick->isHidden());
    EXPECT_TRUE(w->Clocks().labels.opponentNick->isHidden());
    EXPECT_TRUE(w->Clocks().timer->isActive());
  }
  AdvanceBoth(10'000);
  EXPECT_EQ(Text(white.Clocks().labels.own), "00:20");
  EXPECT_EQ(Text(black.Clocks().labels.own), "00:20");
  SavePictures("move-limit");

  // Each move starts the move clock afresh on both sides.
  Move(white, "f2", "f3");
  EXPECT_EQ(Text(white.Clocks().labels.own), "00:30");
  EXPECT_EQ(Text(black.Clocks().labels.own), "00:30");
  AdvanceBoth(29'000);
  Move(black, "e7", "e5");

  // White's move clock counts down to 00:00 and the move passes a second
  // later, on white's side; black learns it from the message.
  AdvanceBoth(30'000);
  EXPECT_EQ(Text(white.Clocks().labels.own), "00:00");
  EXPECT_TRUE(white.Match().CanMoveNow()) << "00:00 shows for a second before the move passes";
  Advance(black, 5'000);  // black's count of white's move acts on nothing
  EXPECT_EQ(Moves(black), (std::vector<std::string>{"f3 e5"}));
  Advance(white, 1'000);
  EXPECT_FALSE(white.Match().CanMoveNow());
  ASSERT_TRUE(WaitFor([&] { return black.Match().CanMoveNow(); }));
  EXPECT_EQ(Text(white.Clocks().labels.own), "00:30");
  EXPECT_EQ(Text(black.Clocks().labels.own), "00:30");
  EXPECT_FALSE(black.TurnLabel()->isHidden());
  EXPECT_TRUE(white.TurnLabel()->isHidden());
  // Both players are told in the chat.
  EXPECT_EQ(LastChat(white), ": " + Lookup("FMAIN_CHAT_OWN_MOVE_PASSED"));
  EXPECT_EQ(LastChat(black), ": " + TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_MOVE_PASSED"), "Alica"));
  for (TWindowDriver* w : {&white, &black}) {
    EXPECT_EQ(Moves(*w), (std::vector<std::string>{"f3 e5", "- "}));
    EXPECT_EQ(Moves(*w, false), (std::vector<std::string>{"f2-f3 e7-e5", "- "}));
  }

  // Black gives check; white's time runs out in check: "0008", white loses.
  Move(black, "d8", "h4");
  ASSERT_TRUE(white.Board().InCheck());
  // The check notice shows in the window, not in a box on white's clock.
  EXPECT_FALSE(white.CheckLabel()->isHidden());
  EXPECT_EQ(Text(white.CheckLabel()), Lookup("FCHESS_MSG_CHESS"));
  EXPECT_TRUE(BoxTexts(white).empty());
  EXPECT_TRUE(white.Match().CanMoveNow());
  AdvanceBoth(31'000);
  ASSERT_TRUE(WaitFor([&] { return Score(black) == "1 : 0"; }));
  EXPECT_EQ(Score(white), "0 : 1");
  EXPECT_EQ(LastChat(white), ": " + Lookup("FMAIN_CHAT_NO_MOVE_FROM_CHESS"));
  EXPECT_EQ(LastChat(black), ": " + Lookup("FMAIN_CHAT_WIN_OPPONENT_NOT_MOVED_FROM_CHESS"));
  // The loss only; the notice went with the turn.
  EXPECT_EQ(BoxTexts(white), (std::vector<std::string>{Lookup("FMAIN_MSG_NO_MOVE_FROM_CHESS")}));
  EXPECT_TRUE(white.CheckLabel()->isHidden());
  EXPECT_TRUE(BoxTexts(black).empty());
  for (TWindowDriver* w : {&white, &black}) {
    EXPECT_EQ(Moves(*w), (std::vector<std::string>{"f3 e5", "- Qh4+", "0-1 "})) << w->LogName();
    EXPECT_EQ(w->Match().State(), TMatchState::Idle);
    // The clocks stop; their labels keep the last values.
    EXPECT_FALSE(w->Clocks().timer->isActive());
    EXPECT_TRUE(w->Clocks().labels.own->isVisible());
    EXPECT_EQ(Text(w->Clocks().labels.own), "00:00");
    EXPECT_TRUE(w->TurnLabel()->isHidden());
  }
  // No tick acts on the game that has ended.
  AdvanceBoth(60'000);
  EXPECT_EQ(Text(white.Clocks().labels.own), "00:00");
  EXPECT_EQ(Moves(white).size(), 3u);
}

TEST_F(ClockWindows, AGameLimitCountsBothClocksKeptInStepByTheClockReport) {
  TWindowDriver& white = Server();
  TWindowDriver& black = Client();
  // 3 minutes are below the least limit of a game, 200 above the most.
  EXPECT_FALSE(SetLimit(&TGameSettingsDialog::gameLimitCheck, "200", "75"));
  EXPECT_FALSE(SetLimit(&TGameSettingsDialog::gameLimitCheck, "3", "0"));
  EXPECT_EQ(white.Match().NextTerms().timeMode, 0);
  ASSERT_TRUE(SetLimit(&TGameSettingsDialog::gameLimitCheck, "5", "0"));
  StartGame();
  for (TWindowDriver* w : {&white, &black}) {
    EXPECT_EQ(w->Match().TimeMode(), 2);
    EXPECT_EQ(Text(w->Clocks().labels.own), "05:00");
    EXPECT_EQ(Text(w->Clocks().labels.opponent), "05:00");
    for (QLabel* label : {w->Clocks().labels.own, w->Clocks().labels.opponent, w->Clocks().labels.ownNick,
                          w->Clocks().labels.opponentNick})
      EXPECT_TRUE(label->isVisible());
  }
  EXPECT_EQ(Text(white.Clocks().labels.ownNick), "Alica");
  EXPECT_EQ(Text(white.Clocks().labels.opponentNick), "Boris");
  EXPECT_EQ(Text(black.Clocks().labels.ownNick), "Boris");
  EXPECT_EQ(Text(black.Clocks().labels.opponentNick), "Alica");

  // Only the clock of the player to move runs.
  AdvanceBoth(10'000);
  EXPECT_EQ(Text(white.Clocks().labels.own), "04:50");
  EXPECT_EQ(Text(white.Clocks().labels.opponent), "05:00");
  EXPECT_EQ(Text(black.Clocks().labels.own), "05:00");
  EXPECT_EQ(Text(black.Clocks().labels.opponent), "04:50");
  Move(white, "e2", "e4");
  ASSERT_TRUE(WaitFor([&] {
    return black.Clocks().Clocks().OpponentSecondsLeft(black.Clocks().Now()) == 290;  // "cas"
  }));

  // Black thinks for 20 s; white's machine counts 23 s meanwhile, and the
  // "cas" that follows black's move sets white's count right.
  Advance(black, 20'000);
  Advance(white, 23'000);
  EXPECT_EQ(Text(white.Clocks().labels.opponent), "04:37");
  EXPECT_EQ(Text(white.Clocks().labels.own), "04:50");
  Move(black, "e7", "e5");
  ASSERT_TRUE(WaitFor([&] { return Text(white.Clocks().labels.opponent) == "04:40"; }));
  EXPECT_EQ(Text(black.Clocks().labels.own), "04:40");
  SavePictures("game-limit");

  // White's clock runs out on black's machine first: black waits, and its
  // own clock runs again when white's move comes.
  Advance(black, 300'000);
  EXPECT_EQ(Text(black.Clocks().labels.opponent), "00:00");
  EXPECT_FALSE(black.Clocks().timer->isActive()) << "nothing to count at 00:00 of the opponent";
  Advance(white, 60'000);
  Move(white, "g1", "f3");
  ASSERT_TRUE(WaitFor([&] { return Text(black.Clocks().labels.opponent) == "03:50"; }));
  EXPECT_TRUE(black.Clocks().timer->isActive());
  Advance(black, 1'000);
  EXPECT_EQ(Text(black.Clocks().labels.own), "04:39");
  Move(black, "b8", "c6");

  // White's own time runs out: the loss goes out with its result.
  AdvanceBoth(230'000);
  EXPECT_EQ(Text(white.Clocks().labels.own), "00:00");
  EXPECT_TRUE(white.Match().CanMoveNow());
  AdvanceBoth(1'000);
  ASSERT_TRUE(WaitFor([&] { return Score(black) == "1 : 0"; }));
  EXPECT_EQ(Score(white), "0 : 1");
  EXPECT_EQ(LastChat(white), ": " + Lookup("FMAIN_CHAT_MY_TIME_RUN_OUT"));
  EXPECT_EQ(LastChat(black), ": " + Lookup("FMAIN_CHAT_OPPONENT_TIME_RUN_OUT"));
  EXPECT_EQ(BoxTexts(white), std::vector<std::string>{Lookup("FMAIN_MSG_MY_TIME_RUN_OUT")});
  EXPECT_EQ(BoxTexts(black), std::vector<std::string>{Lookup("FMAIN_MSG_OPPONENT_TIME_RUN_OUT")});
  for (TWindowDriver* w : {&white, &black}) {
    EXPECT_EQ(Moves(*w), (std::vector<std::string>{"e4 e5", "Nf3 Nc6", "0-1 "})) << w->LogName();
    EXPECT_FALSE(w->Clocks().timer->isActive());
    EXPECT_TRUE(w->Clocks().labels.opponent->isVisible());
  }
  EXPECT_EQ(Text(white.Clocks().labels.own), "00:00");
  EXPECT_EQ(Text(black.Clocks().labels.opponent), "00:00");

  // A new game starts the clocks afresh; a disconnect stops and hides them.
  StartGame();
  EXPECT_EQ(Text(white.Clocks().labels.own), "05:00");
  EXPECT_TRUE(white.Clocks().timer->isActive());
  Click(black.Menu().disconnect);
  ASSERT_TRUE(WaitFor([&] { return !white.Pump().Timer()->isActive(); }));
  for (TWindowDriver* w : {&white, &black}) {
    EXPECT_FALSE(w->Clocks().timer->isActive());
    EXPECT_FALSE(w->Clocks().Clocks().Running());
    EXPECT_TRUE(w->Clocks().labels.own->isHidden());
    EXPECT_TRUE(w->Clocks().labels.opponent->isHidden());
    EXPECT_TRUE(w->Clocks().labels.ownNick->isHidden());
  }
}

// Moves passed on time change the side to move: after 1.d4 the position
// with Black to move comes back after every second pass, and the fourth pass
// makes it the third time. Both sides end the game at that half-move, with
// the same lists, the same result and the same clocks.
TEST_F(ClockWindows, PassesThenARepetitionEndTheGameAlikeOnBothSides) {
  TWindowDriver& white = Server();
  TWindowDriver& black = Client();
  ASSERT_TRUE(SetLimit(&TGameSettingsDialog::moveLimitCheck, "0", "30"));
  StartGame();
  Move(white, "d2", "d4");
  for (int pass = 1; pass <= 4; ++pass) {
    SCOPED_TRACE(pass);
    TWindowDriver& mover = pass % 2 == 1 ? black : white;
    TWindowDriver& other = pass % 2 == 1 ? white : black;
    ASSERT_TRUE(mover.Match().CanMoveNow());
    // Both machines count the same 31 s; only the mover's clock acts.
    Advance(mover, 31'000);
    Advance(other, 31'000);
    if (pass < 4) {
      ASSERT_TRUE(WaitFor([&] { return other.Match().CanMoveNow() && InStep(white, black); }));
      EXPECT_EQ(Text(white.Clocks().labels.own), "00:30");
      EXPECT_EQ(Text(black.Clocks().labels.own), "00:30");
    }
  }
  ASSERT_TRUE(WaitFor([&] {
    return !Running(white) && !Running(black) && Score(white) == "1 : 1" && Score(black) == "1 : 1";
  }));
  const std::vector<std::string> moves{"d4 -", "- -", "- 1/2-1/2"};
  for (TWindowDriver* w : {&white, &black}) {
    SCOPED_TRACE(w->LogName());
    EXPECT_EQ(Moves(*w), moves);
    EXPECT_EQ(Moves(*w, false), (std::vector<std::string>{"d2-d4 -", "- -", "- 1/2-1/2"}));
    EXPECT_EQ(Text(w->Clocks().labels.own), "00:30");
    EXPECT_FALSE(w->Clocks().timer->isActive());
    EXPECT_EQ(w->Match().State(), TMatchState::Idle);
  }
}

// A clock that runs out while a move is on its way ends the game the same way
// on both sides.
TEST_F(ClockWindows, TimeOutsAroundAMoveOnTheWire) {
  TWindowDriver& white = Server();
  TWindowDriver& black = Client();
  ASSERT_TRUE(SetLimit(&TGameSettingsDialog::moveLimitCheck, "0", "30"));
  StartGame();

  // White moves while its clock shows 00:00; the tick that falls into the
  // pause after the move passes nothing: the move is made.
  AdvanceBoth(30'500);
  ClickSquare(white, "e2");
  ClickSquare(white, "e4");
  ASSERT_TRUE(white.BoardBusy());
  Advance(white, 1'000);
  ASSERT_TRUE(WaitFor([&] { return black.Match().CanMoveNow() && !white.BoardBusy(); }));
  // Nothing follows the move: what either side sent after it has been
  // handled once the markers of both have come.
  Flush(white, black);
  Flush(black, white);
  for (TWindowDriver* w : {&white, &black}) EXPECT_EQ(Moves(*w), std::vector<std::string>{"e4 "});
  EXPECT_EQ(Text(black.Clocks().labels.own), "00:30");
  Click(white.Menu().game);  // white resigns
  ASSERT_TRUE(WaitFor([&] { return Score(black) == "1 : 0"; }));

  // A game limit: black's move arrives when white has 5 s left, and white's
  // time runs out while the move is being shown. White loses after the move
  // stands on its board, and both sides record the move and then the result.
  ASSERT_TRUE(SetLimit(&TGameSettingsDialog::gameLimitCheck, "5", "0"));
  StartGame();
  Advance(white, 295'000);
  Move(white, "d2", "d4");
  white.View().display.animateMoves = true;
  ClickSquare(black, "d7");
  ClickSquare(black, "d5");
  ASSERT_TRUE(WaitFor([&] { return white.Match().Busy(); }));
  Advance(white, 6'000);
  EXPECT_TRUE(white.Match().Busy()) << "the move is still being shown";
  EXPECT_EQ(white.Match().State(), TMatchState::Running);
  ASSERT_TRUE(WaitFor([&] { return Score(black) == "2 : 0"; }));
  EXPECT_EQ(Score(white), "0 : 2");
  EXPECT_EQ(LastChat(white), ": " + Lookup("FMAIN_CHAT_MY_TIME_RUN_OUT"));
  for (TWindowDriver* w : {&white, &black}) {
    EXPECT_EQ(Moves(*w), (std::vector<std::string>{"d4 d5", "0-1 "})) << w->LogName();
    EXPECT_FALSE(w->Clocks().timer->isActive());
  }
}

// A link that breaks under a running game stops the clocks before its box.
// Programs that cannot restore a lost link end the game with it.
class ClockWindowsWithoutRestoring : public ClockWindows {
 protected:
  bool Restoring() const override { return false; }
};

TEST_F(ClockWindowsWithoutRestoring, ABrokenLinkStopsTheClocks) {
  ASSERT_TRUE(SetLimit(&TGameSettingsDialog::gameLimitCheck, "5", "0"));
  StartGame();
  int boxesSeen = 0;
  std::function<void()> check = [&] {
    TWindowDriver* w = boxes.back().window == &Server().Window() ? &Server() : &Client();
    EXPECT_FALSE(w->Clocks().timer->isActive()) << w->LogName();
    EXPECT_FALSE(w->Clocks().Clocks().Running()) << w->LogName();
    if (++boxesSeen < 2) whileBoxOpen = check;
  };
  whileBoxOpen = check;
  ::shutdown(Client().Connection()->DataHandle(), SHUT_RDWR);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(Server()) && NotConnected(Client()); }));
  BoxesShown(2);
  EXPECT_EQ(boxesSeen, 2);
  for (TWindowDriver* w : {&Server(), &Client()}) {
    EXPECT_TRUE(w->Clocks().labels.own->isHidden());
    EXPECT_TRUE(w->Clocks().labels.opponent->isHidden());
    Advance(*w, 400'000);
    EXPECT_TRUE(w->Clocks().labels.own->isHidden());
  }
}

TEST_F(ClockWindows, GameSettingsOpenOnTheServerOnlyBetweenGames) {
  TWindowDriver& server = Server();
  TWindowDriver& client = Client();
  // The client never sees the button; the handler opens nothing there. A
  // dialog opens from the event loop: `watch` looks once the handler's work
  // queued before it has run.
  bool opened = false;
  bool looked = false;
  const auto watch = [&] {
    looked = false;
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        opened = true;
        dialog->reject();
      }
      looked = true;
    });
  };
  EXPECT_TRUE(client.Menu().gameSettings->isHidden());
  watch();
  client.Menu().gameSettings->show();
  client.GameSettingsClick();
  client.Menu().gameSettings->hide();
  ASSERT_TRUE(WaitFor([&] { return looked; }));
  EXPECT_FALSE(opened);

  // On the server: switching the colour method hides or shows the colour box
  // of the main window as soon as the dialog's OK takes it.
  for (const bool serverChooses : {false, true}) {
    WhenModal([&] {
      EXPECT_TRUE(server.GameSettingsDialog()->isVisible());
      // A radio button takes a click on its circle or its text.
      QRadioButton* method = serverChooses ? server.GameSettingsDialog()->serverColoursRadio
                                           : server.GameSettingsDialog()->randomColoursRadio;
      QTest::mouseClick(method, Qt::LeftButton, {}, QPoint(6, 8));
      EXPECT_NE(server.Match().NextTerms().serverChoosesColours, serverChooses) << "not before OK";
      Click(server.GameSettingsDialog()->okButton);
    });
    ClickThroughDialog(server.Menu().gameSettings);
    EXPECT_EQ(server.Match().NextTerms().serverChoosesColours, serverChooses);
    EXPECT_EQ(server.ColourBox()->isVisible(), serverChooses);
  }

  // While its own start request waits, the server cannot change the game.
  Click(server.Menu().game);
  EXPECT_TRUE(server.Menu().gameSettings->isHidden());
  opened = false;
  watch();
  server.Menu().gameSettings->show();
  server.GameSettingsClick();
  ASSERT_TRUE(WaitFor([&] { return looked; }));
  EXPECT_FALSE(opened);
  Click(server.Menu().game);  // withdrawn
  ASSERT_FALSE(server.Menu().gameSettings->isHidden());

  // Nothing starts or ends under the open dialog: the client's start
  // request and then its leaving wait until the dialog is closed. Each is
  // looked at once it is in the server's socket and the server's dispatcher
  // has had its beats since.
  bool keptWhileOpen = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(server.GameSettingsDialog()->isVisible());
    Click(client.Menu().game);
    EXPECT_TRUE(WaitFor([&] { return Delivered(client); }));
    DispatcherBeats(server);
    const bool notAsked = server.Match().State() == TMatchState::Idle;
    Click(client.Menu().disconnect);
    EXPECT_TRUE(WaitFor([&] { return PeerClosed(server); }));
    DispatcherBeats(server);
    keptWhileOpen = notAsked && server.Pump().Timer()->isActive() && server.GameSettingsDialog()->isVisible();
    server.GameSettingsDialog()->close();
  });
  ClickThroughDialog(server.Menu().gameSettings);
  EXPECT_TRUE(keptWhileOpen);
  ASSERT_TRUE(WaitFor([&] { return !server.Pump().Timer()->isActive(); }));
  EXPECT_TRUE(server.Menu().gameSettings->isHidden());
}

// On the steady clock, the clock timer wakes for each new second of the label.
TEST_F(ClockWindows, TheLabelsChangeOnTheSecondInRealTime) {
  for (TWindowDriver* w : {&Server(), &Client()}) w->Clocks().time = nullptr;
  ASSERT_TRUE(SetLimit(&TGameSettingsDialog::moveLimitCheck, "0", "45"));
  StartGame();
  EXPECT_EQ(Text(Server().Clocks().labels.own), "00:45");
  ASSERT_TRUE(Server().Clocks().timer->isActive());
  EXPECT_LE(Server().Clocks().timer->remainingTime(), 1000);
  for (const char* shown : {"00:44", "00:43"})
    for (TWindowDriver* w : {&Server(), &Client()})
      EXPECT_TRUE(WaitFor([&] { return Text(w->Clocks().labels.own) == shown; }, 1500ms)) << shown;
}

}  // namespace
