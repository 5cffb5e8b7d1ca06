// Whole games between two main windows in one process, connected over
// 127.0.0.1 and played by clicks on the menu pictures and on the board
// (boardImage), with the boxes answered as a player answers them. Every end of a
// game is checked on both sides: the move lists, the score labels, the chat
// lines, the boxes and the buttons.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "tests/app/WindowDriver.h"
#include "app/Sounds.h"
#include "net/Connection.h"
#include "game/GameMessage.h"
#include "game/SavedGame.h"
#include "rules/Board.h"
#include "view/BoardView.h"
#include "tests/app/TwoWindows.h"
#include "tests/game/TwoPlayers.h"
#include "tests/view/ComboInput.h"
#include "view/MoveList.h"
#include "view/SettingsDialog.h"

using namespace two_windows;

namespace {

using TLines = std::vector<std::string>;

class Game : public TwoWindows {
 protected:
  // Alica's server (a) and Boris's client (b), connected, without animation
  // unless a test wants it.
  void SetUp() override {
    TwoWindows::SetUp();
    std::tie(a, b) = QuietPair();
  }

  // Marks where the chat logs and the boxes stand, to look at what follows.
  void Mark() {
    chatA = ChatLines(*a).size();
    chatB = ChatLines(*b).size();
    boxes.clear();
  }

  // The boxes shown by one window, as "title: text".
  std::vector<std::string> BoxesOf(const TWindowDriver& w) {
    std::vector<std::string> shown;
    for (const TBox& box : BoxesShown(0))
      if (box.window == &w.Window()) shown.push_back(box.title + ": " + box.text);
    return shown;
  }
  static std::string GameBox(const char* key) { return "Morvane: " + Lookup(key); }

  // Both windows are back to idle after a game: buttons and labels as the
  // state wants them, the scores as given.
  void ExpectIdle(const std::string& scoreA, const std::string& scoreB) {
    for (TWindowDriver* w : {a, b}) {
      SCOPED_TRACE(w->LogName());
      EXPECT_FALSE(Running(*w));
      EXPECT_FALSE(w->Menu().game->isHidden());
      EXPECT_EQ(w->GameButtonSet(), TButtonSet::StartGame);
      EXPECT_TRUE(w->Menu().draw->isHidden());
      EXPECT_FALSE(w->Menu().save->isHidden());
      EXPECT_FALSE(w->Menu().load->isHidden());
      EXPECT_FALSE(w->Menu().exportMoves->isHidden());
      EXPECT_FALSE(w->Menu().disconnect->isHidden());
      EXPECT_TRUE(w->TurnLabel()->isHidden());
      EXPECT_EQ(w->Menu().gameSettings->isHidden(), w == b) << "the server's game settings";
      EXPECT_EQ(w->ColourBox()->isHidden(), !(w == a && a->Match().NextTerms().serverChoosesColours));
    }
    EXPECT_EQ(a->ScoreLabel()->text().toStdString(), scoreA);
    EXPECT_EQ(b->ScoreLabel()->text().toStdString(), scoreB);
  }

  // A game runs on both sides with the buttons of a game, `white` to move.
  void ExpectRunning(const TWindowDriver& white) {
    for (TWindowDriver* w : {a, b}) {
      SCOPED_TRACE(w->LogName());
      EXPECT_TRUE(Running(*w));
      EXPECT_EQ(w->GameButtonSet(), TButtonSet::Resign);
      EXPECT_FALSE(w->Menu().draw->isHidden());
      EXPECT_FALSE(w->Menu().save->isHidden()) << "no time limit";
      EXPECT_TRUE(w->Menu().load->isHidden());
      EXPECT_TRUE(w->Menu().gameSettings->isHidden());
      EXPECT_TRUE(w->ColourBox()->isHidden());
      EXPECT_EQ(w->TurnLabel()->isHidden(), w != &white);
      EXPECT_EQ(w->Board().ownColour == kWhite, w == &white);
    }
  }

  // Sets up a running game by loading the position after `line` on
  // `loader`, who plays white; the opponent takes the game over the wire.
  void LoadLine(TWindowDriver& loader, TWindowDriver& other, const std::string& line) {
    TTwoPlayers players;
    players.Play(line);
    // The saved game carries the scores as they stand.
    const std::string text = ComposeSavedGame(SavedGameOf(
        players.white,
        {.scores = loader.Match().Scores(), .round = 1, .date = "2024.06.11", .running = players.running}));
    ASSERT_TRUE(loader.Match().LoadGame(text));
    ASSERT_TRUE(WaitFor([&] { return Running(other) && InStep(loader, other); }));
    ASSERT_EQ(Moves(loader).size(), players.white.moveTexts.size());
  }

  TWindowDriver* a = nullptr;
  TWindowDriver* b = nullptr;
  std::size_t chatA = 0;
  std::size_t chatB = 0;
};

// Mates by either colour in a row on one connection: the mating move gets
// its "#" (also when Black mates and the result opens a new row), the
// result stands in both lists, the points add up and the boxes are shown.
TEST_F(Game, MateByBlackThenByWhite) {
  StartGame(*a, *b, true);
  ExpectRunning(*a);
  EXPECT_EQ(LastChat(*a), Notice("FMAIN_CHAT_GAME_STARTED"));
  EXPECT_EQ(LastChat(*b), Notice("FMAIN_CHAT_GAME_STARTED"));
  EXPECT_FALSE(a->Menu().exportMoves->isHidden());
  Mark();
  PlayLine(*a, *b, "f2f3 e7e5 g2g4 d8h4");
  ASSERT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b) && InStep(*a, *b); }));
  const TLines blackMated{"f3 e5", "g4 Qh4#", "0-1 "};
  EXPECT_EQ(Moves(*a), blackMated);
  EXPECT_EQ(Moves(*b), blackMated);
  EXPECT_EQ(Moves(*a, false), (TLines{"f2-f3 e7-e5", "g2-g4 Qd8-h4#", "0-1 "}));
  EXPECT_EQ(ChatSince(*a, chatA), TLines{Notice("FMAIN_CHAT_YOU_ARE_IN_CHESSMATE")});
  EXPECT_EQ(ChatSince(*b, chatB), TLines{Notice("FMAIN_CHAT_CHESSMATE_FROM_YOU")});
  EXPECT_EQ(BoxesOf(*a), TLines{GameBox("FMAIN_MSG_YOU_ARE_IN_CHESSMATE")});
  EXPECT_EQ(BoxesOf(*b), TLines{GameBox("FMAIN_MSG_CHESSMATE_FROM_YOU")});
  for (const TBox& box : boxes) EXPECT_EQ(box.icon, TMsgIcon::Information);
  ExpectIdle("0 : 1", "1 : 0");
  // The move list panel marks the result's place: row 3, White's column.
  for (TWindowDriver* w : {a, b}) {
    EXPECT_EQ(w->MoveList().moveRows, 3);
    EXPECT_EQ(w->MoveList().viewedMove, 3);
    EXPECT_EQ(w->MoveList().viewedHalf, 1);
  }

  // The next game on the same connection; Boris plays black again.
  StartGame(*a, *b, true);
  ExpectRunning(*a);
  EXPECT_EQ(Moves(*a), TLines{}) << "a new game starts an empty list";
  EXPECT_EQ(a->Match().GameNumber(), 2);
  EXPECT_EQ(b->Match().GameNumber(), 2);
  Mark();
  PlayLine(*a, *b, "e2e4 g7g5 d2d4 f7f6 d1h5");
  ASSERT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b) && InStep(*a, *b); }));
  const TLines whiteMated{"e4 g5", "d4 f6", "Qh5# 1-0"};
  EXPECT_EQ(Moves(*a), whiteMated);
  EXPECT_EQ(Moves(*b), whiteMated);
  EXPECT_EQ(ChatSince(*a, chatA), TLines{Notice("FMAIN_CHAT_CHESSMATE_FROM_YOU")});
  EXPECT_EQ(ChatSince(*b, chatB), TLines{Notice("FMAIN_CHAT_YOU_ARE_IN_CHESSMATE")});
  ExpectIdle("1 : 1", "1 : 1");
  EXPECT_EQ(a->MoveList().viewedHalf, 2);
}

// The draws that the receiver of a move finds on its board: it sends the
// code, and both sides end the game alike. The deciding move is a click;
// long games are set up through a loaded game.
TEST_F(Game, DrawsFoundAfterTheDecidingClick) {
  struct TCase {
    const char* name;
    const char* loaded;   // half-moves set up through a load by a (white)
    const char* clicked;  // then played by clicks
    const char* chat;
    const char* box;
  };
  const TCase cases[] = {
      {"stalemate",
       "e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 f7g6", "c8e6",
       "FMAIN_CHAT_STALEMATE", "FMAIN_MSG_STALEMATE"},
      {"threefold repetition", "", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8",
       "FMAIN_CHAT_THREE_TIMES_SAME_POSITION", "FMAIN_MSG_THREE_TIMES_SAME_POSITION"},
      // Forty-nine half-moves without a pawn move or a capture, then the
      // fiftieth.
      {"fifty half-moves",
       "e2e4 e7e5 f1d3 d8e7 g1h3 e7c5 d3c4 c5e3 d1e2 e3f3 e2d3 f8e7 d3d5 b8c6 d5d6 c6b8 d6a3 f3e3 c4e2 b8a6 "
       "h3f4 e3f3 a3a5 e7f6 e2f1 a6b4 b1a3 f3b3 h1g1 b3d3 a1b1 b4a6 a5d5 a8b8 d5d6 d3b3 d6c6 b3e6 c6a4 e6d6 "
       "a3b5 b8a8 b5a3 a6b8 a4a6 d6d4 b1a1 d4d3 f4e2 b8c6 a3b5",
       "g8h6", "FMAIN_CHAT_50_MOVES", "FMAIN_MSG_50_MOVES"},
  };
  int games = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.loaded != '\0') {
      LoadLine(*a, *b, c.loaded);
    } else {
      StartGame(*a, *b, true);
    }
    if (HasFailure()) return;
    ++games;
    Mark();
    TWindowDriver& white = *a;
    TWindowDriver& black = *b;
    // The clicked line starts with the side to move.
    bool whiteMoves = white.Board().ownTurn;
    const std::string line = c.clicked;
    for (std::size_t at = 0; at < line.size(); at += 5) {
      TWindowDriver& mover = whiteMoves ? white : black;
      Play(mover, whiteMoves ? black : white, line.substr(at, 2), line.substr(at + 2, 2));
      if (HasFailure()) return;
      whiteMoves = !whiteMoves;
    }
    ASSERT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b) && InStep(*a, *b); }));
    EXPECT_EQ(ChatSince(*a, chatA), TLines{Notice(c.chat)});
    EXPECT_EQ(ChatSince(*b, chatB), TLines{Notice(c.chat)});
    EXPECT_EQ(BoxesOf(*a), TLines{GameBox(c.box)});
    EXPECT_EQ(BoxesOf(*b), TLines{GameBox(c.box)});
    // The result stands as the move of the player who was to move.
    const std::string last = Moves(*a).back();
    EXPECT_TRUE(last == "1/2-1/2 " || last.ends_with(" 1/2-1/2")) << last;
    // Each draw gives both a point; the scores were exchanged by nobody.
    const std::string score = std::to_string(games) + " : " + std::to_string(games);
    ExpectIdle(score, score);
  }
}

// Resigning asks first; No keeps the game, Yes ends it with the point to
// the opponent, who is told by nick.
TEST_F(Game, Resignation) {
  StartGame(*a, *b, false);
  ExpectRunning(*b);
  PlayLine(*b, *a, "e2e4");
  Mark();
  int asked = 0;
  answer = [&](const TBox& box) {
    ++asked;
    EXPECT_EQ(box.text, Lookup("FMAIN_MSG_RESIGN"));
    EXPECT_EQ(box.title, "Morvane");
    return asked == 1 ? TMsgResult::No : TMsgResult::Yes;
  };
  Click(a->Menu().game);
  EXPECT_TRUE(Running(*a)) << "No: the game goes on";
  // Whatever the No sent has been handled by b once a's marker has come.
  const std::string marker = Flush(*a, *b);
  EXPECT_TRUE(Running(*b));
  Click(a->Menu().game);
  ASSERT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b) && InStep(*a, *b); }));
  EXPECT_EQ(asked, 2);
  // Black resigned on move: the result opens no row.
  EXPECT_EQ(Moves(*a), (TLines{"e4 1-0"}));
  EXPECT_EQ(ChatSince(*a, chatA), TLines{Notice("FMAIN_CHAT_YOUR_RESIGN")});
  EXPECT_EQ(ChatSince(*b, chatB), (TLines{marker, Notice("FMAIN_CHAT_OPPONENT_SURRENDER", "Alica")}));
  EXPECT_EQ(BoxesOf(*b), TLines{});
  ExpectIdle("0 : 1", "1 : 0");
}

// Both resign before either has read the other's resignation: the two
// messages cross on the wire, and both count the game 1 : 1.
TEST_F(Game, BothResignAtOnce) {
  StartGame(*a, *b, true);
  PlayLine(*a, *b, "d2d4 d7d5");
  Mark();
  answer = [](const TBox&) { return TMsgResult::Yes; };
  // No event is handled between the two clicks, and the two questions are
  // answered one right after the other: neither side polls in between.
  Click(a->Menu().game);
  Click(b->Menu().game);
  EXPECT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b); }));
  ASSERT_TRUE(WaitFor([&] {
    return ChatSince(*a, chatA).size() == 2 && ChatSince(*b, chatB).size() == 2 && Idle(*a) && Idle(*b);
  }));
  // Nothing more follows: each side's marker comes right after the two lines.
  const std::string markerOfB = Flush(*b, *a);
  const std::string markerOfA = Flush(*a, *b);
  for (TWindowDriver* w : {a, b}) {
    SCOPED_TRACE(w->LogName());
    EXPECT_EQ(ChatSince(*w, w == a ? chatA : chatB),
              (TLines{Notice("FMAIN_CHAT_YOUR_RESIGN"), Notice("FMAIN_CHAT_SURRENDER_IN_SAME_TIME"),
                      w == a ? markerOfB : markerOfA}));
    EXPECT_EQ(Moves(*w), (TLines{"d4 d5", "1/2-1/2 "})) << "one result entry, the drawn one the score counts";
  }
  ExpectIdle("1 : 1", "1 : 1");
}

// A draw offer refused leaves the game running; one accepted ends it.
TEST_F(Game, DrawRefusedThenAgreed) {
  StartGame(*a, *b, true);
  PlayLine(*a, *b, "e2e4 e7e5");
  Mark();
  answer = [](const TBox&) { return TMsgResult::No; };
  Click(a->Menu().draw);
  EXPECT_EQ(LastChat(*a), Notice("FMAIN_CHAT_DRAW_OFFER"));
  ASSERT_TRUE(WaitFor([&] { return LastChat(*a) == Notice("FMAIN_CHAT_DRAW_REFUSED", "Boris"); }));
  EXPECT_EQ(BoxesOf(*b), TLines{GameBox("FMAIN_MSG_DRAW_OFFER")});
  // The side asked keeps the offer and its answer in the chat too.
  EXPECT_EQ(ChatSince(*b, chatB),
            (TLines{Notice("FMAIN_CHAT_DRAW_OFFERED", "Alica"), Notice("FMAIN_CHAT_DRAW_DECLINED")}));
  EXPECT_EQ(boxes[0].buttons, TMsgButtons::YesNo);
  ExpectRunning(*a);
  PlayLine(*a, *b, "g1f3");

  // Now Boris offers on his move, and Alica accepts.
  Mark();
  answer = [](const TBox&) { return TMsgResult::Yes; };
  Click(b->Menu().draw);
  ASSERT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b) && InStep(*a, *b); }));
  EXPECT_EQ(ChatSince(*a, chatA),
            (TLines{Notice("FMAIN_CHAT_DRAW_OFFERED", "Boris"), Notice("FMAIN_CHAT_DRAW")}));
  EXPECT_EQ(ChatSince(*b, chatB), (TLines{Notice("FMAIN_CHAT_DRAW_OFFER"), Notice("FMAIN_CHAT_DRAW")}));
  EXPECT_EQ(BoxesOf(*a), TLines{GameBox("FMAIN_MSG_DRAW_OFFER")});
  EXPECT_EQ(Moves(*b), (TLines{"e4 e5", "Nf3 1/2-1/2"}));
  ExpectIdle("1 : 1", "1 : 1");
}

// The opponent's draw offer is asked beside the game: while the question
// stands, the player whose clock runs can still move, and the opponent's
// reply comes in.
TEST_F(Game, DrawQuestionLeavesTheBoardFree) {
  StartGame(*a, *b, true);
  PlayLine(*a, *b, "e2e4 e7e5");
  Mark();
  bool movedWhileAsked = false;
  whileBoxOpen = [&] {
    ClickSquare(*a, "g1");
    ClickSquare(*a, "f3");
    movedWhileAsked = !a->Board().ownTurn;
    ASSERT_TRUE(WaitFor([&] { return b->Board().ownTurn && InStep(*a, *b); }));
    PlayLine(*b, *a, "b8c6");
  };
  answer = [](const TBox&) { return TMsgResult::No; };
  Click(b->Menu().draw);
  ASSERT_TRUE(WaitFor([&] { return LastChat(*b) == Notice("FMAIN_CHAT_DRAW_REFUSED", "Alica"); }));
  EXPECT_TRUE(movedWhileAsked);
  EXPECT_EQ(BoxesOf(*a), TLines{GameBox("FMAIN_MSG_DRAW_OFFER")});
  EXPECT_EQ(Moves(*a), (TLines{"e4 e5", "Nf3 Nc6"}));
  ExpectRunning(*a);
}

// The promotion piece chosen in the settings dialog during a game reaches
// the opponent ("prem"), whose board then promotes the pawn to a knight.
TEST_F(Game, PromotionToAKnightAnnounced) {
  StartGame(*a, *b, true);
  ASSERT_EQ(b->Board().opponentPromotionPiece, kQueen);
  WhenModal([&] {
    ChooseItem(a->SettingsDialog()->promotionCombo, 0);
    QTest::keyClick(a->SettingsDialog(), Qt::Key_Escape);
  });
  ClickThroughDialog(a->Menu().settings);
  ASSERT_EQ(a->Board().promotionPiece, kKnight);
  ASSERT_TRUE(WaitFor([&] { return b->Board().opponentPromotionPiece == kKnight; }));
  PlayLine(*a, *b, "h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6g7 g8f6 g7h8");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Moves(*a).back(), "gxh8=N ");
  EXPECT_EQ(Moves(*b).back(), "gxh8=N ");
  for (TWindowDriver* w : {a, b}) {
    const TSquareContent& piece = w->Board().At(8, 1);
    ASSERT_TRUE(piece.has_value()) << w->LogName();
    EXPECT_EQ(piece->kind, kKnight) << w->LogName();
    EXPECT_EQ(piece->colour, kWhite) << w->LogName();
  }
  EXPECT_TRUE(Running(*a) && b->Board().ownTurn);
}

// Both castlings with the animation on: the receiver animates the king and
// the rook, and both boards and lists agree.
TEST_F(Game, CastlingOnBothSidesAnimated) {
  StartGame(*a, *b, true);
  PlayLine(*a, *b, "e2e4 d7d5 g1f3 b8c6 f1e2 c8f5 d2d3 d8d6");
  ASSERT_FALSE(HasFailure());
  for (TWindowDriver* w : {a, b}) w->View().display.animateMoves = true;
  const auto castle = [&](TWindowDriver& mover, TWindowDriver& other, const char* from, const char* to) {
    b->Sounds().requested.clear();
    a->Sounds().requested.clear();
    ClickSquare(mover, from);
    ClickSquare(mover, to);
    EXPECT_TRUE(mover.BoardBusy()) << "the own castling is animated";
    ASSERT_TRUE(WaitFor([&] { return other.BoardBusy(); })) << "the received castling is animated";
    ASSERT_TRUE(WaitFor([&] { return InStep(mover, other) && other.Board().ownTurn; }));
    for (TWindowDriver* w : {&mover, &other})
      EXPECT_EQ(std::count(w->Sounds().requested.begin(), w->Sounds().requested.end(), "snd/move.wav"), 1);
  };
  castle(*a, *b, "e1", "g1");
  castle(*b, *a, "e8", "c8");
  EXPECT_EQ(Moves(*a), (TLines{"e4 d5", "Nf3 Nc6", "Be2 Bf5", "d3 Qd6", "O-O O-O-O"}));
  EXPECT_EQ(Moves(*b), Moves(*a));
  for (TWindowDriver* w : {a, b}) {
    SCOPED_TRACE(w->LogName());
    const auto at = [&](const char* name) { return w->Board().At(Square(name).column, Square(name).row); };
    ASSERT_TRUE(at("g1") && at("f1") && at("c8") && at("d8"));
    EXPECT_EQ(at("g1")->kind, kKing);
    EXPECT_EQ(at("f1")->kind, kRook);
    EXPECT_EQ(at("c8")->kind, kKing);
    EXPECT_EQ(at("d8")->kind, kRook);
    EXPECT_FALSE(at("h1") || at("e1") || at("a8") || at("e8"));
  }
  ExpectRunning(*a);
}

// Without animation the board shows a received move at once; the match hears
// of it from the event loop, not from inside its own handling of the move.
TEST_F(Game, MoveShownWithoutAnimationReturnsToTheMatchThroughTheEventLoop) {
  StartGame(*a, *b, true);
  const std::optional<TGameMessage> e4 = ParseGameMessage("5755tah1e4tah0e2-e4");
  ASSERT_TRUE(e4);
  b->Match().Receive(*e4);  // as the link hands it over
  EXPECT_TRUE(b->Match().Busy()) << "the move was taken inside the match's own call";
  EXPECT_FALSE(b->Board().ownTurn);
  ASSERT_TRUE(WaitFor([&] { return !b->Match().Busy(); }));
  EXPECT_TRUE(b->Board().ownTurn);
  EXPECT_EQ(Moves(*b), TLines{"e4 "});
}

// The start requests in either order, a withdrawn request, and the buttons
// of waiting; the first game's colours drawn at random, then alternating.
TEST_F(Game, StartRequestsCancelAndAutomaticColours) {
  a->Match().NextTerms().serverChoosesColours = false;
  a->Match().Refresh();
  EXPECT_TRUE(a->ColourBox()->isHidden()) << "automatic colours: no check box";
  a->SetDrawWhite([] { return false; });

  // Boris asks first and withdraws.
  Mark();
  Click(b->Menu().game);
  EXPECT_EQ(b->GameButtonSet(), TButtonSet::CancelGame);
  EXPECT_EQ(LastChat(*b), ": You have asked Alica to start a game.");
  EXPECT_TRUE(b->Menu().save->isHidden());
  EXPECT_TRUE(b->Menu().load->isHidden());
  ASSERT_TRUE(WaitFor([&] { return LastChat(*a) == Notice("FMAIN_CHAT_OPPONENT_WANT_TO_START", "Boris"); }));
  EXPECT_EQ(a->GameButtonSet(), TButtonSet::StartGame) << "asked looks like idle";
  Click(b->Menu().game);
  EXPECT_EQ(b->GameButtonSet(), TButtonSet::StartGame);
  ASSERT_TRUE(WaitFor([&] { return LastChat(*a) == Notice("FMAIN_CHAT_OPPONENT_GAME_CANCEL", "Boris"); }));

  // Boris asks again; Alica's click starts the game at once. The draw made
  // her black.
  Click(b->Menu().game);
  ASSERT_TRUE(WaitFor([&] { return a->Match().State() == TMatchState::Asked; }));
  Click(a->Menu().game);
  ASSERT_TRUE(WaitFor([&] { return Running(*a) && Running(*b); }));
  ExpectRunning(*b);
  answer = [](const TBox&) { return TMsgResult::Yes; };
  Click(b->Menu().game);
  ASSERT_TRUE(WaitFor([&] { return !Running(*a) && InStep(*a, *b); }));
  ExpectIdle("1 : 0", "0 : 1");

  // After a finished game the colours change sides, whoever asks first. The
  // server's request tells both players the terms of the game.
  Click(a->Menu().game);
  EXPECT_EQ(LastChat(*a), ": You have asked Boris to start a game: no time limit, you play White.");
  ASSERT_TRUE(WaitFor(
      [&] { return LastChat(*b) == ": Alica wants to start a game: no time limit, you play Black."; }));
  Click(b->Menu().game);
  ASSERT_TRUE(WaitFor([&] { return Running(*a) && Running(*b); }));
  ExpectRunning(*a);
}

}  // namespace

// Both click start at once, the joining side before the connection's key has
// reached it: its request is held until the key is there, so both play.
class EarlyStart : public TwoWindows {};

TEST_F(EarlyStart, StartClickedBeforeTheKeyArrives) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  std::uint16_t port = 0;
  // The hand-over of the connection dialogs, without them: the client is
  // connected, and nothing has been read yet.
  std::unique_ptr<TConnection> server = test_ports::ListeningServer("Alica", port, "0.0.0.0");
  ASSERT_TRUE(server);
  a.SetConnection(std::move(server));
  b.SetConnection(std::make_unique<TConnection>(false, "Klient", "Boris", std::to_string(port), "127.0.0.1"));
  ASSERT_TRUE(WaitFor([&] { return b.Connection()->connected.load(); }));
  b.ConnectionMade("FJOIN_CHAT_CONNECTION_OK");
  ASSERT_TRUE(b.Connection()->wrappedKey.empty()) << "the key is still on its way";
  Click(b.Menu().game);
  // The server's connection stands once the client's nick has come.
  ASSERT_TRUE(WaitFor([&] { return a.Connection()->connected.load(); }));
  a.ConnectionMade("FCREATE_CHAT_CONNECTION_OK");
  Click(a.Menu().game);
  ASSERT_TRUE(WaitFor([&] { return Running(a) && Running(b); }));
  EXPECT_NE(a.Board().ownColour, b.Board().ownColour);
}
