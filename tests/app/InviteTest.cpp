// Games by invitation code between two main windows in one process: the
// host's create-server dialog invites, the joiner pastes the code into the
// join dialog and sends the answer back, and the ICE link between them
// carries the game. No STUN and no TURN server: nothing leaves this computer.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <ctime>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/WindowDriver.h"
#include "tests/app/TwoWindows.h"
#include "core/SettingsFile.h"
#include "net/Invitation.h"
#include "play/CreateServerDialog.h"
#include "play/JoinDialog.h"
#include "app/SavedGames.h"
#include "view/Banner.h"

namespace {

using namespace two_windows;

class Invite : public TwoWindows {
 protected:
  TWindowDriver& Player(const std::string& name) {
    TWindowDriver& window = NewWindow(name);
    window.Settings().ice = TIceServerSettings{"", "", "", ""};
    return window;
  }

  // Pastes what the clipboard holds into `edit`, in place of its text.
  static void PasteInto(QLineEdit* edit) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }

  // The host opens the create-server dialog and invites; returns once the
  // invitation code shows (empty when it did not come).
  QString Invitation(TWindowDriver& host, const char* nick = "Alica") {
    Click(host.Menu().createServer);
    TCreateServerDialog* dialog = host.CreateServerDialog();
    EXPECT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    Retype(dialog->nickEdit, QString::fromUtf8(nick));
    Click(dialog->inviteButton);
    EXPECT_EQ(dialog->height(), TCreateServerDialog::kInvitingHeight);
    EXPECT_TRUE(dialog->inviteGroup->isVisible());
    EXPECT_TRUE(WaitFor([&] { return !dialog->codeEdit->text().isEmpty(); }));
    return dialog->codeEdit->text();
  }

  // The joiner opens the join dialog, pastes the clipboard's text where the
  // address goes and joins.
  void Join(TWindowDriver& joiner, const char* nick = "Boris") {
    Click(joiner.Menu().join);
    TJoinDialog* dialog = joiner.JoinDialog();
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    Retype(dialog->nickEdit, QString::fromUtf8(nick));
    PasteInto(dialog->addressEdit);
    Click(dialog->joinButton);
  }

  // Both dialogs open, the invitation taken and the answer shown.
  void ExchangeUpToTheAnswer(TWindowDriver& host, TWindowDriver& joiner) {
    ASSERT_TRUE(Invitation(host).startsWith("MRV-INV1-"));
    Click(host.CreateServerDialog()->copyButton);
    ASSERT_NO_FATAL_FAILURE(Join(joiner));
    TJoinDialog* dialog = joiner.JoinDialog();
    EXPECT_EQ(dialog->height(), TJoinDialog::kAnsweringHeight);
    ASSERT_TRUE(WaitFor([&] { return !dialog->answerEdit->text().isEmpty(); }));
    EXPECT_TRUE(dialog->answerEdit->text().startsWith("MRV-ANS1-"));
    EXPECT_TRUE(dialog->answerEdit->isReadOnly());
  }

  // The joiner's answer goes back to the host, who connects; true once both
  // windows are linked with each other's nick.
  bool FinishExchange(TWindowDriver& host, TWindowDriver& joiner) {
    Click(joiner.JoinDialog()->copyButton);
    EXPECT_EQ(QApplication::clipboard()->text(), joiner.JoinDialog()->answerEdit->text());
    PasteInto(host.CreateServerDialog()->answerEdit);
    Click(host.CreateServerDialog()->connectButton);
    return WaitFor([&] { return HasNick(host, "Boris") && HasNick(joiner, "Alica"); }, 20000ms);
  }

  void SavePicture(QWidget* dialog, const char* name) {
    const QString folder = qEnvironmentVariable("MORVANE_TEST_ARTIFACTS");
    if (!folder.isEmpty()) dialog->grab().save(folder + "/" + name + ".png");
  }

  static bool HasNick(const TWindowDriver& window, const char* nick) {
    return Connected(window) && window.OpponentNickLabel()->text() == QString::fromUtf8(nick);
  }
};

TEST_F(Invite, CodesBothWaysConnectTheWindowsAndChatGoesAcross) {
  TWindowDriver& a = Player("A");
  TWindowDriver& b = Player("B");
  TTestLog log("invite.log", {&a, &b});
  ASSERT_NO_FATAL_FAILURE(ExchangeUpToTheAnswer(a, b));
  SavePicture(a.CreateServerDialog(), "invite-host");
  SavePicture(b.JoinDialog(), "invite-joiner");
  ASSERT_TRUE(FinishExchange(a, b));
  EXPECT_FALSE(a.CreateServerDialog()->isVisible());
  EXPECT_FALSE(b.JoinDialog()->isVisible());
  EXPECT_FALSE(a.Menu().gameSettings->isHidden()) << "the host is the server";
  EXPECT_EQ(Untimed(ChatLines(a)[0]), ": " + Lookup("FCREATE_CHAT_CONNECTION_OK"));
  EXPECT_EQ(Untimed(ChatLines(b)[0]), ": " + Lookup("FJOIN_CHAT_CONNECTION_OK"));

  Type(b.Chat().messageLine, "over ICE");
  QTest::keyClick(b.Chat().messageLine, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return LastChat(a) == " <Boris>: over ICE"; }));
  EXPECT_TRUE(boxes.empty());
  for (const char* line : {" ice code ready", " ice code taken", " ice connected "})
    EXPECT_TRUE(log.Holds(line)) << line;
  // A code is for one game: the join dialog keeps the address typed before.
  EXPECT_EQ(b.Settings().joinIpAddress, "");
}

// Codes that cannot be taken are refused with their reason, and the dialog
// stays ready for the right one.
TEST_F(Invite, CodesThatCannotBeTakenAreRefusedWithTheirReason) {
  TWindowDriver& a = Player("A");
  TWindowDriver& b = Player("B");
  TTestLog log("refused.log", {&a, &b});
  const QString invitation = Invitation(a);
  ASSERT_FALSE(invitation.isEmpty());

  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  TIceOffer offer;
  offer.ufrag = "abcd";
  offer.pwd = std::string(22, 'p');
  TIceCandidate candidate;
  candidate.foundation = "1";
  candidate.address = *ParseIpAddress("127.0.0.1");
  candidate.port = 5000;
  offer.candidates = {candidate};
  offer.madeAt = now - 2 * 3600;
  const std::string stale = OfferCode(offer);
  offer.madeAt = now;
  offer.role = TIceRole::Joiner;
  const std::string answer = OfferCode(offer);
  // One letter of the body changed on the way.
  QString damaged = invitation;
  damaged[20] = damaged[20] == 'A' ? 'B' : 'A';

  const struct {
    QString code;
    const char* key;
  } cases[] = {
      {damaged, "FICE_CODE_DAMAGED"},
      {QString::fromStdString(stale), "FICE_CODE_STALE"},
      {QString::fromStdString(answer), "FICE_CODE_ANSWER_NOT_INVITATION"},
      {"MRV-HELLO", "FICE_CODE_NOT_OURS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::size_t before = boxes.size();
    QApplication::clipboard()->setText(c.code);
    if (!b.JoinDialog()->isVisible()) {
      ASSERT_NO_FATAL_FAILURE(Join(b));
    } else {
      PasteInto(b.JoinDialog()->addressEdit);
      Click(b.JoinDialog()->joinButton);
    }
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == before + 1; }));
    EXPECT_EQ(boxes.back().text, Lookup(c.key));
    EXPECT_TRUE(b.JoinDialog()->joinButton->isEnabled());
    EXPECT_EQ(b.JoinDialog()->height(), TJoinDialog::kShrunkHeight);
    EXPECT_FALSE(b.JoinDialog()->answerGroup->isVisible());
  }
  EXPECT_TRUE(log.Holds(" ice code refused damaged"));
  EXPECT_TRUE(log.Holds(" ice code refused stale"));

  // The host given its own invitation back.
  QApplication::clipboard()->setText(invitation);
  PasteInto(a.CreateServerDialog()->answerEdit);
  const std::size_t before = boxes.size();
  Click(a.CreateServerDialog()->connectButton);
  ASSERT_TRUE(WaitFor([&] { return boxes.size() == before + 1; }));
  EXPECT_EQ(boxes.back().text, Lookup("FICE_CODE_INVITATION_NOT_ANSWER"));
  EXPECT_TRUE(a.CreateServerDialog()->connectButton->isEnabled());
  b.JoinDialog()->reject();
  a.CreateServerDialog()->reject();
}

// The host who cancels the invitation ends its link. The joiner cannot tell
// that from a host who has not pasted the answer yet: once its own checks
// are over it says that it waits for the host, and it goes on waiting (no
// failure box) until its player closes the dialog, which ends its link.
TEST_F(Invite, ACancelledInvitationLeavesTheJoinerWaitingUntilItsPlayerCloses) {
  TWindowDriver& a = Player("A");
  TWindowDriver& b = Player("B");
  TTestLog log("cancelled.log", {&a, &b});
  ASSERT_NO_FATAL_FAILURE(ExchangeUpToTheAnswer(a, b));
  Click(a.CreateServerDialog()->cancelButton);
  EXPECT_EQ(a.CreateServerDialog()->height(), TCreateServerDialog::kCancelledHeight);
  EXPECT_FALSE(a.CreateServerDialog()->inviteGroup->isVisible());
  EXPECT_TRUE(a.CreateServerDialog()->inviteButton->isEnabled());

  const QString waiting = QString::fromStdString(Lookup("FICE_WAITING_FOR_HOST"));
  ASSERT_TRUE(WaitFor([&] { return b.JoinDialog()->linkStatusLabel->text() == waiting; }, 30000ms));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(b.JoinDialog()->joinButton->isEnabled());
  SavePicture(b.JoinDialog(), "join-waiting-for-host");
  b.JoinDialog()->reject();
  EXPECT_TRUE(NotConnected(a));
  EXPECT_TRUE(NotConnected(b));
  a.CreateServerDialog()->reject();
  // Opened again, the dialog is ready for a new code.
  Click(b.Menu().join);
  ASSERT_TRUE(WaitFor([&] { return b.JoinDialog()->isVisible(); }));
  EXPECT_TRUE(b.JoinDialog()->joinButton->isEnabled());
  EXPECT_FALSE(b.JoinDialog()->answerGroup->isVisible());
  b.JoinDialog()->reject();
}

// A link found by codes has no address to call again: lost during a game, it
// is not waited for with a countdown. Both keep the game as an interrupted
// one, and two new codes bring it back.
TEST_F(Invite, AGameWhoseLinkIsLostComesBackOnTwoNewCodes) {
  TWindowDriver& a = Player("A");
  TWindowDriver& b = Player("B");
  ASSERT_NO_FATAL_FAILURE(ExchangeUpToTheAnswer(a, b));
  ASSERT_TRUE(FinishExchange(a, b));
  StartGame(a, b, true);
  PlayLine(a, b, "e2e4 e7e5 g1f3");
  const std::vector<std::string> moves = Moves(a);

  // The joiner's end of the stream goes dead; the host hears nothing more
  // and gives the link up after its silence limit (short here).
  a.Connection()->SetLiveness(200, 1500);
  ::shutdown(b.Connection()->DataHandle(), SHUT_RDWR);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }, 15000ms));
  for (TWindowDriver* window : {&a, &b}) {
    EXPECT_TRUE(window->Restore().Banner()->isHidden()) << window->LogName();
    bool saved = false;
    for (const std::string& line : ChatLines(*window))
      saved = saved || line.find("saves/") != std::string::npos;
    EXPECT_TRUE(saved) << window->LogName();
  }

  ASSERT_NO_FATAL_FAILURE(ExchangeUpToTheAnswer(a, b));
  ASSERT_TRUE(FinishExchange(a, b));
  ASSERT_TRUE(WaitFor([&] { return a.Saved().OfferBanner()->isVisible(); }));
  a.Saved().fileDialog = [](const TFileRequest& request) { return request.selected; };
  ClickAndSettle(a, a.Menu().load);
  ASSERT_TRUE(WaitFor([&] { return Running(a) && Running(b) && Moves(b) == moves; }));
  EXPECT_EQ(Moves(a), moves);
  PlayLine(a, b, "b8c6 f1c4");
}

}  // namespace
