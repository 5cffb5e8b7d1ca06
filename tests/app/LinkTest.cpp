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

#include <QTest>
#include <QTextEdit>

#include "app/MainUnit.h"
#include "core/Translation.h"
#include "net/NetUnit.h"
#include "tests/Relay.h"
#include "tests/app/TwoWindows.h"
#include "view/Dialogs.h"
#include "view/Image.h"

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

  // The chat line with the link code and what the window says of it.
  static std::string CodeLine(const TForm1& window) {
    for (const std::string& line : ChatLines(window)) {
      const std::string text = Untimed(line);
      if (text.find(window.connection->LinkCode()) != std::string::npos) return text;
    }
    return {};
  }
  static std::string SecureLine(const TForm1& w) {
    return ": " + TextWithValue(Lookup("FMAIN_CHAT_LINK_SECURE"), w.connection->LinkCode());
  }
  static std::string NotProtectedLine(const TForm1& w) {
    return ": " + TextWithValue(Lookup("FMAIN_CHAT_LINK_NOT_PROTECTED"), w.connection->LinkCode());
  }

  // Types a chat line and sends it with Enter.
  static void Say(TForm1& w, const char* text) {
    Type(w.Memo_sprava, text);
    QTest::keyClick(w.Memo_sprava, Qt::Key_Return);
  }

  std::unique_ptr<relay::TRelay> path;
};

TEST_F(Link, ThroughARelayThatPassesBytesBothShowTheSameCodeAndSecure) {
  Through(relay::TRelay::PassThrough);
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  ASSERT_FALSE(a.connection->LinkCode().empty());
  EXPECT_EQ(a.connection->LinkCode(), b.connection->LinkCode());
  EXPECT_EQ(CodeLine(a), SecureLine(a));
  EXPECT_EQ(CodeLine(b), SecureLine(a));
  Say(b, "meet at noon");
  ASSERT_TRUE(WaitFor([&] { return LastChat(a) == " <Boris>: meet at noon"; }));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Link, AManInTheMiddleShowsAsTwoDifferentCodes) {
  auto mallory = std::make_shared<relay::TManInTheMiddle>();
  Through(relay::Shared(mallory));
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  // Both say "secure": the players see it is not so only by comparing.
  EXPECT_EQ(CodeLine(a), SecureLine(a));
  EXPECT_EQ(CodeLine(b), SecureLine(b));
  EXPECT_NE(a.connection->LinkCode(), b.connection->LinkCode());
}

TEST_F(Link, AChangedRecordIsReportedAsTamperingAndNothingOfItShows) {
  auto flipper = std::make_shared<relay::TBitFlipper>(relay::TDir::ToClient);
  Through(relay::Shared(flipper));
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  Type(a.Memo_sprava, "meet at noon");
  QTest::qWait(200);  // the typing notices have passed
  flipper->armed = true;
  QTest::keyClick(a.Memo_sprava, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }, 20000ms));
  EXPECT_TRUE(flipper->flipped.load());
  EXPECT_EQ(b.Memo_kom->toPlainText().indexOf("meet at noon"), -1);
  ASSERT_EQ(BoxesShown(2).size(), 2u);
  for (const TBox& box : boxes) {
    EXPECT_EQ(box.title, Lookup("GLOBAL_MSG_TITLE_ERROR"));
    EXPECT_EQ(box.icon, TMsgIcon::Error);
    // The receiver says what happened; the sender only sees the link go.
    EXPECT_EQ(box.text, Lookup(box.window == &b ? "FMAIN_MSG_TAMPERED" : "FMAIN_MSG_CONNECTION_BROKE_DOWN"));
  }
}

TEST_F(Link, DroppingTheAnnouncementShowsNotProtectedOnBothSides) {
  Through(relay::Shared(std::make_shared<relay::TAnnouncementDropper>()));
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  EXPECT_EQ(a.connection->LinkCode(), b.connection->LinkCode());
  EXPECT_EQ(CodeLine(a), NotProtectedLine(a));
  EXPECT_EQ(CodeLine(b), NotProtectedLine(b));
}

TEST_F(Link, APassiveCaptureOfAWholeGameHoldsNoReadableText) {
  Through(relay::TRelay::PassThrough);
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  for (TForm1* w : {&a, &b}) w->board->animateMoves = false;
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
    TForm1& a = NewWindow(serverWithout ? "A1" : "A2");
    TForm1& b = NewWindow(serverWithout ? "B1" : "B2");
    (serverWithout ? a : b).offerSecureLink = false;
    for (TForm1* w : {&a, &b}) w->board->animateMoves = false;
    ConnectPair(a, b, FreePort());
    EXPECT_EQ(a.connection->LinkCode(), b.connection->LinkCode());
    EXPECT_EQ(CodeLine(a), NotProtectedLine(a));
    EXPECT_EQ(CodeLine(b), NotProtectedLine(b));

    Say(b, "ahoj");
    ASSERT_TRUE(WaitFor([&] { return LastChat(a) == " <Boris>: ahoj"; }));
    StartGame(a, b, true);
    PlayLine(a, b, "e2e4 e7e5 g1f3");
    const std::vector<std::string> moves = Moves(a);

    // A save, a resignation, and the saved game loaded again.
    const fs::path file = fs::current_path() / (serverWithout ? "one.mrv" : "two.mrv");
    a.fileDialog = [file](const TFileRequest&) { return QString::fromStdString(file.string()); };
    Click(a.Image_ulozit_hru);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(file); }));
    answer = [](const TBox&) { return TMsgResult::Yes; };
    Click(b.Image_hra);  // Boris resigns
    ASSERT_TRUE(WaitFor([&] { return !Running(a) && !Running(b) && Idle(a) && Idle(b); }));
    Click(a.Image_nacitat_hru);
    ASSERT_TRUE(WaitFor([&] { return Running(a) && Running(b) && InStep(a, b); }));
    EXPECT_EQ(Moves(b), moves);
    PlayLine(a, b, "b8c6");
    for (const TBox& box : boxes) EXPECT_NE(box.icon, TMsgIcon::Error) << box.text;
    // Leaving a running game asks first: Alica leaves.
    Click(a.Image_odpojit);
    ASSERT_TRUE(WaitFor([&] { return NotConnected(b); }));
  }
}

}  // namespace
