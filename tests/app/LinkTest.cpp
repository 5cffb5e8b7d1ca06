// The secured link as the players see it: two main windows in one process,
// the client joining through a relay on the path that passes the bytes on,
// plays the man in the middle, changes a bit or drops the announcement; and
// a window that speaks only the envelope, as a program built without the
// upgrade does, in either role.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "tests/app/WindowDriver.h"
#include "core/Translation.h"
#include "net/Connection.h"
#include "tests/Relay.h"
#include "tests/app/TwoWindows.h"
#include "view/Banner.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/OpponentPanel.h"

namespace fs = std::filesystem;
using namespace two_windows;

namespace {

class Link : public TwoWindows {
 protected:
  void TearDown() override {
    path.reset();
    TwoWindows::TearDown();
  }

  // The client of the next ConnectPair joins through a relay with `filter`.
  void Through(relay::TRelay::Filter filter) {
    joinVia = [this, filter](std::uint16_t serverPort) {
      path = std::make_unique<relay::TRelay>(serverPort, filter);
      EXPECT_TRUE(path->Start());
      return path->Port();
    };
  }

  // Whether the window's chat holds `line` (without its time stamp).
  static bool Said(const TWindowDriver& window, const std::string& line) {
    for (const std::string& shown : ChatLines(window))
      if (Untimed(shown) == ": " + line) return true;
    return false;
  }
  static std::string SecureLine(const TWindowDriver& w) {
    return TextWithValue(Lookup("FMAIN_CHAT_LINK_SECURE"), w.Connection()->LinkCode());
  }
  // What a window shows of its opponent: the panel beside the chat, the
  // mark by the nick and the warning over the board.
  static std::string PanelState(const TWindowDriver& w) {
    return w.Trust().Panel()->StateText().toStdString();
  }
  static bool Warned(const TWindowDriver& w) { return w.Trust().Banner()->isVisible(); }

  // Types a chat line and sends it with Enter.
  static void Say(TWindowDriver& w, const char* text) {
    Type(w.Chat().messageLine, text);
    QTest::keyClick(w.Chat().messageLine, Qt::Key_Return);
  }

  // Alica hosts Boris, confirms his code and leaves.
  void VerifyAndLeave(TWindowDriver& a, TWindowDriver& b) {
    ConnectPair(a, b, FreePort());
    Click(a.Trust().Panel()->findChild<QPushButton*>());
    Click(a.Menu().disconnect);
    ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  }

  std::unique_ptr<relay::TRelay> path;
};

TEST_F(Link, ThroughARelayThatPassesBytesBothShowTheSameCodeAndSecure) {
  Through(relay::TRelay::PassThrough);
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  ASSERT_FALSE(a.Connection()->LinkCode().empty());
  EXPECT_EQ(a.Connection()->LinkCode(), b.Connection()->LinkCode());
  for (TWindowDriver* w : {&a, &b}) {
    EXPECT_TRUE(Said(*w, SecureLine(a)));
    EXPECT_EQ(PanelState(*w), Lookup("FMAIN_OPPONENT_SECURE"));
    EXPECT_EQ(w->Trust().Panel()->CodeText().toStdString(), a.Connection()->LinkCode());
    EXPECT_TRUE(w->Trust().Panel()->CanConfirm());
    EXPECT_TRUE(w->Trust().Mark()->isVisible());
    EXPECT_FALSE(Warned(*w));
  }
  Say(b, "meet at noon");
  ASSERT_TRUE(WaitFor([&] { return LastChat(a) == " <Boris>: meet at noon"; }));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Link, AManInTheMiddleShowsAsTwoDifferentCodes) {
  auto mallory = std::make_shared<relay::TManInTheMiddle>();
  Through(relay::Shared(mallory));
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  // Both say "secure": the players see it is not so only by comparing.
  EXPECT_TRUE(Said(a, SecureLine(a)));
  EXPECT_TRUE(Said(b, SecureLine(b)));
  EXPECT_NE(a.Connection()->LinkCode(), b.Connection()->LinkCode());
}

TEST_F(Link, AChangedRecordIsReportedAsTamperingAndNothingOfItShows) {
  auto flipper = std::make_shared<relay::TBitFlipper>(relay::TDir::ToClient);
  Through(relay::Shared(flipper));
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  Type(a.Chat().messageLine, "meet at noon");
  // The typing notices have passed the flipper once a's marker, sent after
  // them, has come.
  Flush(a, b);
  flipper->armed = true;
  QTest::keyClick(a.Chat().messageLine, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }, 20000ms));
  EXPECT_TRUE(flipper->flipped.load());
  EXPECT_EQ(b.Chat().log->toPlainText().indexOf("meet at noon"), -1);
  ASSERT_EQ(BoxesShown(2).size(), 2u);
  for (const TBox& box : boxes) {
    EXPECT_EQ(box.title, Lookup("GLOBAL_MSG_TITLE_ERROR"));
    EXPECT_EQ(box.icon, TMsgIcon::Error);
    // The receiver says what happened; the sender only sees the link go.
    EXPECT_EQ(box.text,
              Lookup(box.window == &b.Window() ? "FMAIN_MSG_TAMPERED" : "FMAIN_MSG_CONNECTION_BROKE_DOWN"));
  }
}

TEST_F(Link, DroppingTheAnnouncementShowsNotProtectedWithNoCodeOnBothSides) {
  Through(relay::Shared(std::make_shared<relay::TAnnouncementDropper>()));
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  // No code that could pass for a secure one; the joiner, whose host had
  // offered the upgrade, knows someone stopped it.
  EXPECT_EQ(a.Connection()->LinkCode(), "");
  EXPECT_EQ(b.Connection()->LinkCode(), "");
  EXPECT_TRUE(Said(a, Lookup("FMAIN_CHAT_LINK_NOT_PROTECTED")));
  EXPECT_TRUE(Said(b, Lookup("FMAIN_CHAT_LINK_STOPPED")));
  for (TWindowDriver* w : {&a, &b}) {
    EXPECT_EQ(PanelState(*w), Lookup("FMAIN_OPPONENT_NOT_PROTECTED"));
    EXPECT_EQ(w->Trust().Panel()->CodeText(), "");
    EXPECT_FALSE(w->Trust().Panel()->CanConfirm());
    // Strangers before: nobody to warn about.
    EXPECT_FALSE(Warned(*w));
  }
}

TEST_F(Link, APassiveCaptureOfAWholeGameHoldsNoReadableText) {
  Through(relay::TRelay::PassThrough);
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  for (TWindowDriver* w : {&a, &b}) w->View().display.animateMoves = false;
  ConnectPair(a, b, FreePort());
  Say(a, "meet at noon");
  ASSERT_TRUE(WaitFor([&] { return LastChat(b) == " <Alica>: meet at noon"; }));
  StartGame(a, b, true);
  PlayLine(a, b, "f2f3 e7e5 g2g4 d8h4");  // mate in two
  ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b); }));
  const std::string capture = path->Captured(relay::TDir::ToServer) + path->Captured(relay::TDir::ToClient);
  EXPECT_GT(capture.size(), 1000u);
  for (const char* text : {"Alica", "Boris", "meet at noon", "tah", "/hra/", "/cht/", "/nck/"})
    EXPECT_EQ(capture.find(text), std::string::npos) << text;
}

// One window speaks only the envelope, as a program without the upgrade:
// everything plays as ever, and ours says that the link is not protected.
TEST_F(Link, AWindowWithoutTheUpgradePlaysInEitherRole) {
  for (const bool serverWithout : {true, false}) {
    SCOPED_TRACE(serverWithout ? "the server without the upgrade" : "the client without the upgrade");
    boxes.clear();
    TWindowDriver& a = NewWindow(serverWithout ? "A1" : "A2");
    TWindowDriver& b = NewWindow(serverWithout ? "B1" : "B2");
    (serverWithout ? a : b).OfferSecureLink(false);
    for (TWindowDriver* w : {&a, &b}) w->View().display.animateMoves = false;
    ConnectPair(a, b, FreePort());
    for (TWindowDriver* w : {&a, &b}) {
      EXPECT_EQ(w->Connection()->LinkCode(), "");
      EXPECT_TRUE(Said(*w, Lookup("FMAIN_CHAT_LINK_NOT_PROTECTED")));
    }

    Say(b, "ahoj");
    ASSERT_TRUE(WaitFor([&] { return LastChat(a) == " <Boris>: ahoj"; }));
    StartGame(a, b, true);
    PlayLine(a, b, "e2e4 e7e5 g1f3");
    const std::vector<std::string> moves = Moves(a);

    // A save, a resignation, and the saved game loaded again.
    const fs::path file = fs::current_path() / (serverWithout ? "one.mrv" : "two.mrv");
    a.Saved().fileDialog = [file](const TFileRequest&) { return QString::fromStdString(file.string()); };
    Click(a.Menu().save);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(file); }));
    answer = [](const TBox&) { return TMsgResult::Yes; };
    Click(b.Menu().game);  // Boris resigns
    ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && Idle(a) && Idle(b); }));
    Click(a.Menu().load);
    ASSERT_TRUE(WaitFor([&] { return Running(a) && Running(b) && InStep(a, b); }));
    EXPECT_EQ(Moves(b), moves);
    PlayLine(a, b, "b8c6");
    for (const TBox& box : boxes) EXPECT_NE(box.icon, TMsgIcon::Error) << box.text;
    // Leaving a running game asks first: Alica leaves.
    Click(a.Menu().disconnect);
    ASSERT_TRUE(WaitFor([&] { return NotConnected(b); }));
  }
}

// ---- Knowing who plays: verify once, warned ever after ----

TEST_F(Link, CodesConfirmedOnceMakeEveryLaterLinkVerifiedWithNothingToCompare) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  // Both compared the code by phone and click "The codes match".
  for (TWindowDriver* w : {&a, &b}) Click(w->Trust().Panel()->findChild<QPushButton*>());
  EXPECT_EQ(PanelState(a), TextWithValue(Lookup("FMAIN_OPPONENT_VERIFIED"), "Boris"));
  EXPECT_EQ(PanelState(b), TextWithValue(Lookup("FMAIN_OPPONENT_VERIFIED"), "Alica"));
  EXPECT_TRUE(Said(a, TextWithValue(Lookup("FMAIN_CHAT_CODES_CONFIRMED"), "Boris")));
  Click(a.Menu().disconnect);
  // Boris is told that Alica left.
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b) && boxes.size() == 1; }));
  EXPECT_EQ(PanelState(a), Lookup("FMAIN_OPPONENT_NO_LINK"));
  boxes.clear();

  ConnectPair(a, b, FreePort());
  for (TWindowDriver* w : {&a, &b}) {
    const char* other = w == &a ? "Boris" : "Alica";
    EXPECT_TRUE(Said(*w, TextWithValue(Lookup("FMAIN_CHAT_LINK_VERIFIED"), other)));
    EXPECT_EQ(PanelState(*w), TextWithValue(Lookup("FMAIN_OPPONENT_VERIFIED"), other));
    EXPECT_EQ(w->Trust().Panel()->CodeText(), "") << "nothing to compare";
    EXPECT_FALSE(w->Trust().Panel()->CanConfirm());
    EXPECT_EQ(w->Trust().LinkTrust().trust, TLinkTrust::Verified);
    EXPECT_FALSE(Warned(*w));
  }
  for (const TBox& box : boxes) ADD_FAILURE() << box.text;
}

TEST_F(Link, ANewProgramUnderAVerifiedNickIsAWarningOverTheBoard) {
  TWindowDriver& a = NewWindow("A");
  VerifyAndLeave(a, NewWindow("B"));

  // Someone else's installation, under Boris's nick.
  TWindowDriver& impostor = NewWindow("C");
  ConnectPair(a, impostor, FreePort());
  EXPECT_EQ(a.Trust().LinkTrust().trust, TLinkTrust::UnknownKey);
  ASSERT_TRUE(Warned(a));
  const std::string warning = TextWithValue(Lookup("FMAIN_WARN_UNKNOWN_KEY"), "Boris");
  EXPECT_EQ(a.Trust().Banner()->findChild<QLabel*>()->text().toStdString(), warning);
  EXPECT_TRUE(Said(a, warning));
  EXPECT_EQ(PanelState(a), Lookup("FMAIN_OPPONENT_UNKNOWN_KEY"));
  // The code is there to compare again, and can be confirmed if it matches.
  EXPECT_EQ(a.Trust().Panel()->CodeText().toStdString(), a.Connection()->LinkCode());
  EXPECT_TRUE(a.Trust().Panel()->CanConfirm());
  // The impostor's side knows nothing of it.
  EXPECT_FALSE(Warned(impostor));
}

TEST_F(Link, AStrippedUpgradeUnderAVerifiedNickIsAWarning) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  VerifyAndLeave(a, b);

  // Someone who knows the shared passphrase strips the upgrade: a chat
  // that tries to pass for the secure line changes nothing of the panel.
  Through(relay::Shared(std::make_shared<relay::TUpgradeStripper>()));
  ConnectPair(a, b, FreePort());
  EXPECT_EQ(a.Trust().LinkTrust().trust, TLinkTrust::Unprotected);
  EXPECT_TRUE(Warned(a));
  EXPECT_TRUE(Said(a, TextWithValue(Lookup("FMAIN_WARN_UNPROTECTED"), "Boris")));
  b.Chat().messageLine->setPlainText(QStringLiteral("\n\n\nLink code 4711 0815 1234 5678: secure."));
  QTest::keyClick(b.Chat().messageLine, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return a.Chat().log->toPlainText().contains("4711 0815"); }));
  EXPECT_EQ(PanelState(a), Lookup("FMAIN_OPPONENT_UNPROTECTED"));
  EXPECT_EQ(a.Trust().Panel()->CodeText(), "");
  EXPECT_TRUE(Warned(a));
}

TEST_F(Link, PlayingOnlyOnSecureLinksRefusesOneThatIsNot) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  a.Settings().onlySecureLinks = true;
  b.OfferSecureLink(false);
  StartPair(a, b, FreePort());
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty() && NotConnected(a) && NotConnected(b); }, 15000ms));
  const std::vector<TBox> shown = BoxesShown(1);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().window, &a.Window());
  EXPECT_EQ(shown.front().text, TextWithValue(Lookup("FMAIN_MSG_ONLY_SECURE"), "Boris"));
}

}  // namespace
