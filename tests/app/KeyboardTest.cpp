// Playing without a mouse, between two main windows in one process: whole
// games by the board's keys and by moves typed into the message line, the
// refusals of typed moves, and the menu by its keys and by Tab.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include "app/ChatPanel.h"
#include "app/PictureMenu.h"
#include "core/Translation.h"
#include "rules/Board.h"
#include "rules/SquareName.h"
#include "tests/app/TwoWindows.h"
#include "tests/app/WindowDriver.h"
#include "view/BoardView.h"
#include "view/Image.h"

using namespace two_windows;

namespace {

using TLines = std::vector<std::string>;

class Keyboard : public TwoWindows {
 protected:
  // Alica's server (a, White) and Boris's client (b, Black), connected, a
  // game running, no animation.
  void SetUp() override {
    TwoWindows::SetUp();
    std::tie(a, b) = QuietPair();
    StartGame(*a, *b, true);
  }

  // Steps the cursor of `w`'s board to `name` by arrows, as the player sees
  // the board (from Black's side for Black), and presses Enter there.
  static void EnterOn(TWindowDriver& w, std::string_view name) {
    const TSquare target = Square(name);
    const bool white = w.Board().ownColour == kWhite;
    for (int guard = 0; guard < 16; ++guard) {
      const TSquare at = w.CursorSquare();
      if (at.column == target.column && at.row == target.row) break;
      // Screen right is a higher column for White; screen up a lower row.
      if (at.column != target.column)
        QTest::keyClick(w.BoardImage(), (at.column < target.column) == white ? Qt::Key_Right : Qt::Key_Left);
      else
        QTest::keyClick(w.BoardImage(), (at.row > target.row) == white ? Qt::Key_Up : Qt::Key_Down);
    }
    QTest::keyClick(w.BoardImage(), Qt::Key_Return);
  }

  // The mover plays from -> to by keys on its board only; returns when the
  // opponent has it.
  void KeyPlay(TWindowDriver& mover, TWindowDriver& other, std::string_view from, std::string_view to) {
    ASSERT_TRUE(mover.Board().ownTurn) << from << to;
    Activate(mover);
    EnterOn(mover, from);
    EnterOn(mover, to);
    ASSERT_FALSE(mover.Board().ownTurn) << "the move " << from << to << " was not taken";
    ASSERT_TRUE(WaitFor([&] { return InStep(mover, other) && (other.Board().ownTurn || !Running(other)); }));
  }

  // Types `text` into the message line of `w` and sends it with Enter.
  static void Say(TWindowDriver& w, const QString& text) {
    Retype(w.Chat().messageLine, text);
    QTest::keyClick(w.Chat().messageLine, Qt::Key_Return);
  }

  TWindowDriver* a = nullptr;
  TWindowDriver* b = nullptr;
};

// Fool's mate by the board's keys alone: Ctrl+B gives the board the
// keyboard, the arrows walk the cursor (the other way round for Black), Enter
// picks up and puts down.
TEST_F(Keyboard, MateByArrowsAndEnter) {
  for (TWindowDriver* w : {a, b}) {
    Activate(*w);
    w->Chat().messageLine->setFocus();
    QTest::keyClick(w->Chat().messageLine, Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(w->BoardImage()->hasFocus()) << w->LogName();
    ASSERT_TRUE(w->View().cursor.has_value()) << "the cursor shows when the board takes the keyboard";
  }
  EXPECT_EQ(SquareName(a->CursorSquare()), "e2");
  EXPECT_EQ(SquareName(b->CursorSquare()), "e7");
  KeyPlay(*a, *b, "f2", "f3");
  KeyPlay(*b, *a, "e7", "e5");
  KeyPlay(*a, *b, "g2", "g4");
  KeyPlay(*b, *a, "d8", "h4");
  ASSERT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b) && InStep(*a, *b); }));
  EXPECT_EQ(Moves(*a), (TLines{"f3 e5", "g4 Qh4#", "0-1 "}));
  EXPECT_EQ(Moves(*b), Moves(*a));
}

// Escape puts a picked piece back; Enter on an opponent's piece or an empty
// square picks nothing; the first arrow only shows the cursor.
TEST_F(Keyboard, EscapeAndEnterWithoutAMove) {
  Activate(*a);
  a->BoardImage()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(a->View().cursor.has_value());
  EnterOn(*a, "e2");
  EXPECT_EQ(a->Board().selectedSquare, 53) << "e2 picked";
  QTest::keyClick(a->BoardImage(), Qt::Key_Escape);
  EXPECT_EQ(a->Board().selectedSquare, 0) << "put back";
  EnterOn(*a, "e5");
  EXPECT_EQ(a->Board().selectedSquare, 0) << "an empty square picks nothing";
  EXPECT_TRUE(a->Board().ownTurn);
  // Losing the keyboard hides the cursor.
  a->Chat().messageLine->setFocus();
  EXPECT_FALSE(a->View().cursor.has_value());
}

// Scholar's mate typed in the message line by both players, in the forms a
// player may use; nothing of it goes to the opponent's chat.
TEST_F(Keyboard, MateByTypedMoves) {
  const std::size_t chatA = ChatLines(*a).size();
  const std::size_t chatB = ChatLines(*b).size();
  const char* const moves[] = {"/e4", "/e7e5", "/Bc4", "/Nc6", "/Qh5", "/Nf6 ", "/Qxf7#"};
  bool white = true;
  for (const char* move : moves) {
    TWindowDriver& mover = white ? *a : *b;
    TWindowDriver& other = white ? *b : *a;
    Say(mover, move);
    ASSERT_FALSE(mover.Board().ownTurn) << move << " was not taken: " << LastChat(mover);
    ASSERT_TRUE(WaitFor([&] { return InStep(mover, other) && (other.Board().ownTurn || !Running(other)); }));
    white = !white;
  }
  ASSERT_TRUE(WaitFor([&] { return !Running(*a) && !Running(*b); }));
  EXPECT_EQ(Moves(*a), (TLines{"e4 e5", "Bc4 Nc6", "Qh5 Nf6", "Qxf7# 1-0"}));
  for (const std::string& line : ChatSince(*b, chatB))
    EXPECT_EQ(line.find("<Alica>"), std::string::npos) << line;
  for (const std::string& line : ChatSince(*a, chatA))
    EXPECT_EQ(line.find("<Boris>"), std::string::npos) << line;
}

// What a typed move is refused for, with the message the player reads; a
// refused move changes nothing and reaches nobody.
TEST_F(Keyboard, TypedMovesRefused) {
  // 1.d4 d5 2.Nf3 Nf6: both white knights reach d2.
  for (const char* move : {"/d4", "/d5", "/Nf3", "/Nf6"}) {
    TWindowDriver& mover = a->Board().ownTurn ? *a : *b;
    TWindowDriver& other = &mover == a ? *b : *a;
    Say(mover, move);
    ASSERT_TRUE(WaitFor([&] { return InStep(mover, other) && other.Board().ownTurn; })) << move;
  }
  struct Case {
    bool white;  // typed by Alica (White, to move) or Boris
    const char* typed;
    const char* key;    // the message's key
    const char* value;  // what the message names
  } const cases[] = {
      {true, "/xyz", "FMAIN_MOVE_UNREADABLE", "xyz"},
      {true, "/", "FMAIN_MOVE_UNREADABLE", ""},
      {true, "/e6", "FMAIN_MOVE_ILLEGAL", "e6"},
      {true, "/Ke2", "FMAIN_MOVE_ILLEGAL", "Ke2"},
      {true, "/Nd2", "FMAIN_MOVE_AMBIGUOUS", "Nd2 (b1, f3)"},
      {true, "/e3=Q", "FMAIN_MOVE_NO_PROMOTION", "e3=Q"},
      {false, "/e6", "FMAIN_MOVE_NOT_NOW", "e6"},
  };
  const std::size_t chatA = ChatLines(*a).size();
  const std::size_t chatB = ChatLines(*b).size();
  const TLines before = Moves(*a);
  for (const Case& c : cases) {
    TWindowDriver& typist = c.white ? *a : *b;
    Say(typist, c.typed);
    EXPECT_EQ(LastChat(typist), Notice(c.key, c.value)) << c.typed;
    EXPECT_EQ(typist.Chat().messageLine->toPlainText(), "") << c.typed;
  }
  Flush(*a, *b);
  Flush(*b, *a);
  EXPECT_EQ(Moves(*a), before);
  EXPECT_EQ(Moves(*b), before);
  EXPECT_TRUE(a->Board().ownTurn);
  // Each side: its refusals and the marker, nothing of the other's refusals.
  EXPECT_EQ(ChatSince(*a, chatA).size(), 6u + 1u);
  EXPECT_EQ(ChatSince(*b, chatB).size(), 1u + 1u);
  // And the move after them goes through; "//" still sends a chat line.
  Say(*a, "/Nbd2");
  ASSERT_TRUE(WaitFor([&] { return InStep(*a, *b) && b->Board().ownTurn; }));
  Say(*a, "//Nbd2 was mine");
  ASSERT_TRUE(WaitFor([&] { return LastChat(*b) == " <Alica>: /Nbd2 was mine"; }));
}

// A typed promotion to another piece than the player's own is made with it
// and announced for that move only: the player's choice stays.
TEST_F(Keyboard, TypedPromotionPieceForOneMove) {
  const char* const line[] = {"/h4", "/g5", "/hxg5", "/h6", "/gxh6", "/Bg7", "/hxg7", "/Nf6", "/gxh8=N"};
  for (const char* move : line) {
    TWindowDriver& mover = a->Board().ownTurn ? *a : *b;
    TWindowDriver& other = &mover == a ? *b : *a;
    Say(mover, move);
    ASSERT_FALSE(mover.Board().ownTurn) << move << ": " << LastChat(mover);
    ASSERT_TRUE(WaitFor([&] { return InStep(mover, other) && other.Board().ownTurn; })) << move;
  }
  EXPECT_EQ(Moves(*b).back(), "gxh8=N ");
  for (TWindowDriver* w : {a, b}) {
    const TSquareContent& piece = w->Board().At(8, 1);
    ASSERT_TRUE(piece.has_value()) << w->LogName();
    EXPECT_EQ(piece->kind, kKnight) << w->LogName();
  }
  EXPECT_EQ(a->Board().promotionPiece, kQueen) << "the player's own choice stays";
}

// Every menu entry is a key of the window and takes the keyboard by Tab;
// an entry that is not shown does nothing on its key.
TEST_F(Keyboard, MenuByKeysAndTab) {
  // Offer a draw by its key; Boris refuses it.
  answer = [](const TBox&) { return TMsgResult::No; };
  Activate(*a);
  a->Chat().messageLine->setFocus();
  QTest::keyClick(a->Chat().messageLine, Qt::Key_D, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return LastChat(*a) == Notice("FMAIN_CHAT_DRAW_REFUSED", "Boris"); }))
      << LastChat(*a);
  // The create-server entry is hidden while connected: its key does nothing.
  QTest::keyClick(a->Chat().messageLine, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Tab walks into the menu; Enter on the about entry opens the about box.
  a->Menu().about->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(a->Menu().about->accessibleName().toStdString(), Lookup("FMAIN_MENU_ABOUT"));
  EXPECT_NE(a->Menu().about->toolTip().indexOf("F1"), -1);
  WhenModal([] { QApplication::activeModalWidget()->close(); });
  QTest::keyClick(a->Menu().about, Qt::Key_Return);
  EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
  // Tab in the message line leaves it instead of typing a tab.
  a->Chat().messageLine->setFocus();
  QTest::keyClick(a->Chat().messageLine, Qt::Key_Tab);
  EXPECT_FALSE(a->Chat().messageLine->hasFocus());
  EXPECT_EQ(a->Chat().messageLine->toPlainText(), "");
}

}  // namespace
