// What a new player meets in two connected main windows: the board before
// the first game, double clicks on the picture buttons, reviewing an earlier
// position, blank chat lines, long nicks, and a saved game with a promotion
// loaded on the other side.
#include <optional>

#include <QDir>

#include "net/Connection.h"
#include "tests/app/TwoWindows.h"
#include "view/MoveList.h"

namespace fs = std::filesystem;
using namespace two_windows;

namespace {

class FirstUse : public TwoWindows {
 protected:
  // Two connected windows, animation off: Alica (server) and Boris.
  std::pair<TWindowDriver&, TWindowDriver&> Pair(const char* serverNick = "Alica") {
    TWindowDriver& a = NewWindow("A");
    TWindowDriver& b = NewWindow("B");
    for (TWindowDriver* w : {&a, &b}) w->View().display.animateMoves = false;
    ConnectPair(a, b, FreePort(), serverNick);
    return {a, b};
  }

  // A double click as the platform delivers it: press and release, then the
  // second press as a double click, and its release.
  static void DoubleClick(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, centre);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, centre);
  }

  // A click on a half-move of the move list panel: row 1 is the first row
  // of the page, column 1 White's, 2 Black's.
  static void ClickMoveList(TWindowDriver& window, int row, int column) {
    QTest::mouseClick(window.MoveListImage(), Qt::LeftButton, {},
                      QPoint(column == 1 ? 50 : 120, TMoveList::kRowHeight * row + 5));
  }

  // When MORVANE_TEST_ARTIFACTS names a folder, keeps a picture of the
  // window there for a person to look at.
  static void SavePicture(TWindowDriver& window, const char* name) {
    const QString folder = qEnvironmentVariable("MORVANE_TEST_ARTIFACTS");
    if (folder.isEmpty()) return;
    // The chat area has slid open.
    WaitFor([&] { return !window.Chat().slideTimer->isActive(); });
    QDir().mkpath(folder);
    window.Window().grab().save(folder + "/first-use-" + name + ".png");
  }

  int BoxesWith(const std::string& text) const {
    return static_cast<int>(
        std::count_if(boxes.begin(), boxes.end(), [&](const TBox& box) { return box.text == text; }));
  }
};

TEST_F(FirstUse, BeforeTheFirstGameBothSeeTheBoardFromWhitesSide) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  for (TWindowDriver* w : {&a, &b}) {
    EXPECT_EQ(w->Board().ownColour, kWhite) << w->LogName();
    // White's king stands at the bottom of the drawn board.
    const TPoint e1 = w->View().geometry.SquareCorner(5, 8, w->Board().ownColour);
    const TPoint e8 = w->View().geometry.SquareCorner(5, 1, w->Board().ownColour);
    EXPECT_GT(e1.y, e8.y) << w->LogName();
  }
  EXPECT_FALSE(a.ColourBox()->isHidden());
  SavePicture(a, "server-before-first-game");
  SavePicture(b, "client-before-first-game");
}

TEST_F(FirstUse, ADoubleClickOnStartOrDrawCountsOnce) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  a.ColourBox()->setChecked(true);
  DoubleClick(a.Menu().game);
  EXPECT_EQ(a.Match().State(), TMatchState::Waiting) << "the second click did not withdraw the request";
  Flush(a, b);
  EXPECT_EQ(b.Match().State(), TMatchState::Asked);
  Click(b.Menu().game);
  ASSERT_TRUE(WaitFor([&] { return Running(a) && Running(b) && Idle(a) && Idle(b); }));

  // Boris is asked once and declines.
  const std::string offer = Lookup("FMAIN_MSG_DRAW_OFFER");
  DoubleClick(a.Menu().draw);
  ASSERT_TRUE(WaitFor([&] { return BoxesWith(offer) >= 1; }));
  Flush(a, b);
  EXPECT_EQ(BoxesWith(offer), 1);
  EXPECT_TRUE(Running(a) && Running(b));

  // Clicks apart are clicks each: two draw offers, two questions (each
  // answered before the next offer, as a player does). The test's clicks
  // carry time stamps more than a double-click interval apart.
  for (int questions = 2; questions <= 3; ++questions) {
    Click(a.Menu().draw);
    ASSERT_TRUE(WaitFor([&] { return BoxesWith(offer) >= questions; })) << questions;
    Flush(b, a);
  }
  EXPECT_EQ(BoxesWith(offer), 3);
}

TEST_F(FirstUse, ReviewingAnEarlierPositionEndsWithAClickOnTheBoardOrAMoveArriving) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  StartGame(a, b, true);
  PlayLine(a, b, "e2e4 e7e5 g1f3");
  ASSERT_TRUE(b.Board().ownTurn);
  EXPECT_TRUE(b.ReviewLabel()->isHidden());

  // Boris looks at the position after 1. e4 while his move is due.
  ClickMoveList(b, 1, 1);
  EXPECT_TRUE(b.View().reviewing);
  EXPECT_FALSE(b.ReviewLabel()->isHidden()) << "the board says it shows an earlier position";
  EXPECT_FALSE(b.TurnLabel()->isHidden());
  SavePicture(b, "reviewing");
  // The first click on the board brings the current position back and
  // does nothing else; then the board plays as always.
  ClickSquare(b, "b8");
  EXPECT_FALSE(b.View().reviewing);
  EXPECT_TRUE(b.ReviewLabel()->isHidden());
  EXPECT_EQ(b.Board().selectedSquare, 0);
  EXPECT_EQ(b.MoveList().viewedMove, 2);
  EXPECT_EQ(b.MoveList().viewedHalf, 1);
  Play(b, a, "b8", "c6");
  Play(a, b, "f1", "b5");

  // Alica looks back while Boris thinks; his move brings her to the present.
  ClickMoveList(a, 1, 2);
  EXPECT_FALSE(a.ReviewLabel()->isHidden());
  Play(b, a, "a7", "a6");
  EXPECT_FALSE(a.View().reviewing);
  EXPECT_TRUE(a.ReviewLabel()->isHidden());
  EXPECT_EQ(a.MoveList().viewedMove, 3);
  EXPECT_EQ(a.MoveList().viewedHalf, 2);
  // The last half-move in the list is the present: no notice for it.
  ClickMoveList(a, 3, 2);
  EXPECT_TRUE(a.ReviewLabel()->isHidden());
}

TEST_F(FirstUse, AChatOfOnlySpacesAndLineBreaksIsNotSent) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  const std::size_t before = ChatLines(b).size();
  const std::size_t ownBefore = ChatLines(a).size();
  Type(a.Chat().messageLine, "   ");
  QTest::keyClick(a.Chat().messageLine, Qt::Key_Return, Qt::ShiftModifier);
  Type(a.Chat().messageLine, QString::fromUtf8("\t\xc2\xa0 "));
  QTest::keyClick(a.Chat().messageLine, Qt::Key_Return);
  EXPECT_TRUE(a.Chat().messageLine->toPlainText().isEmpty()) << "the blank text goes from the message line";
  Click(a.Chat().sendButton);
  Type(a.Chat().messageLine, " hello ");
  QTest::keyClick(a.Chat().messageLine, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return LastChat(b) == " <Alica>:  hello "; }));
  EXPECT_EQ(ChatSince(b, before), std::vector<std::string>{" <Alica>:  hello "});
  EXPECT_EQ(ChatSince(a, ownBefore), std::vector<std::string>{" <Alica>:  hello "});
}

TEST_F(FirstUse, NicksTakeWhatFitsTheirBytesAndShowTheirBeginning) {
  // 22 bytes in UTF-8: the last two letters do not fit.
  auto players = Pair("Wolfgang Würzenberger");
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  const QString typed = a.CreateServerDialog()->nickEdit->text();
  EXPECT_EQ(typed, QString::fromUtf8("Wolfgang Würzenberg"));
  EXPECT_EQ(a.Connection()->nick, typed.toStdString()) << "what the field shows is what goes out";
  EXPECT_EQ(b.Connection()->opponentNick, typed.toStdString());

  // Too wide for the label: its beginning shows, the rest is elided.
  const QString label = b.OpponentNickLabel()->text();
  EXPECT_TRUE(label.startsWith(QStringLiteral("Wolf"))) << label.toStdString();
  EXPECT_TRUE(label.endsWith(QChar(0x2026))) << label.toStdString();
  EXPECT_EQ(b.OpponentNickLabel()->toolTip(), typed);

  // The typing notice keeps whole words of the nick.
  Type(a.Chat().messageLine, "x");
  ASSERT_TRUE(WaitFor([&] { return !b.Chat().typingLabel->isHidden(); }));
  const QString notice = b.Chat().typingLabel->text();
  const QString pattern = QString::fromStdString(Lookup("FMAIN_CAP_LABEL_WRITING"));
  const QString shown = notice.left(notice.size() - (pattern.size() - 2));
  EXPECT_TRUE(shown == typed || shown == QString::fromUtf8("Wolfgang…")) << notice.toStdString();
  SavePicture(b, "long-nick");
}

TEST_F(FirstUse, ALoadedPromotionLeavesThePlayersPromotionPiece) {
  auto players = Pair();
  TWindowDriver& a = players.first;
  TWindowDriver& b = players.second;
  const fs::path here = fs::current_path();
  StartGame(a, b, true);
  // Alica promotes to a knight, her choice at the time.
  a.Board().promotionPiece = kKnight;
  PlayLine(a, b, "a2a4 h7h6 a4a5 h6h5 a5a6 h5h4 a6b7 h4h3 b7a8");
  ASSERT_EQ(Moves(a).back(), "bxa8=N ");
  // Then she chooses the queen again; Boris saves the game and resigns.
  a.Board().promotionPiece = kQueen;
  b.Saved().fileDialog = [&](const TFileRequest&) {
    return QString::fromStdString((here / "promoted.mrv").string());
  };
  Click(b.Menu().save);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(here / "promoted.mrv"); }));
  answer = [](const TBox&) { return TMsgResult::Yes; };
  Click(b.Menu().game);
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && Idle(a) && Idle(b); }));

  // Boris loads it: the game runs again with Alica's knight on a8, and her
  // choice stays the queen, in memory and in the settings file.
  Click(b.Menu().load);
  ASSERT_TRUE(WaitFor([&] { return Running(a) && Running(b) && InStep(a, b); }));
  ASSERT_TRUE(a.Board().At(1, 1).has_value());
  EXPECT_EQ(a.Board().At(1, 1)->kind, kKnight);
  EXPECT_EQ(a.Board().promotionPiece, kQueen);
  ASSERT_TRUE(WaitFor([&] { return b.Board().opponentPromotionPiece == kQueen; }))
      << "Boris's program promotes Alica's pawns to her choice again";
  ASSERT_TRUE(a.WriteSettings());
  const std::optional<std::string> written = ReadJoinedFile((here / "settings.cfg").string());
  ASSERT_TRUE(written);
  EXPECT_EQ(SettingInt(*written, "promotion"), kQueen);
}

}  // namespace
