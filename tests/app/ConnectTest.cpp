// Two main windows in one process, each with its own connection over
// 127.0.0.1, driven as players drive them: clicks on the menu pictures and
// buttons, keys typed into the dialogs' edits and the message line. Message
// boxes are answered by the test's box handler, which sees every box.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "tests/app/WindowDriver.h"
#include "tests/app/TwoWindows.h"
#include "app/Sounds.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "net/Connection.h"
#include "net/Socket.h"
#include "play/JoinDialog.h"
#include "play/CreateServerDialog.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace two_windows;

namespace {

class Connect : public TwoWindows {};

TEST_F(Connect, CreateJoinAndChatBothWays) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  EXPECT_TRUE(boxes.empty());

  for (TWindowDriver* w : {&a, &b}) {
    EXPECT_TRUE(Connected(*w));
    EXPECT_FALSE(w->Menu().game->isHidden());
    EXPECT_FALSE(w->Menu().load->isHidden());
    EXPECT_TRUE(w->Menu().save->isHidden()) << "nothing to save before the first game";
    EXPECT_TRUE(w->Menu().draw->isHidden());
    EXPECT_EQ(w->ScoreLabel()->text(), "0 : 0");
    EXPECT_TRUE(w->Chat().open);
  }
  EXPECT_FALSE(a.Menu().gameSettings->isHidden()) << "the server's game settings";
  EXPECT_TRUE(b.Menu().gameSettings->isHidden());
  EXPECT_FALSE(a.ColourBox()->isHidden());
  EXPECT_TRUE(b.ColourBox()->isHidden());
  EXPECT_EQ(a.OwnNickLabel()->text(), "Alica");
  EXPECT_EQ(a.OpponentNickLabel()->text(), "Boris");
  EXPECT_EQ(b.OpponentNickLabel()->text(), "Alica");
  EXPECT_TRUE(WaitFor([&] {
    return a.Chat().Shown() == TChatPanel::kHeight &&
           a.Window().rect().contains(a.Chat().messageLine->geometry());
  })) << "the chat area opens";

  // The chat log: the connection line, the opponent's nick, the link code
  // with the word that the link is secure, the same on both sides.
  const std::vector<std::string> aLines = ChatLines(a), bLines = ChatLines(b);
  ASSERT_EQ(aLines.size(), 3u);
  ASSERT_EQ(bLines.size(), 3u);
  EXPECT_EQ(Untimed(aLines[0]), ": " + Lookup("FCREATE_CHAT_CONNECTION_OK"));
  EXPECT_EQ(Untimed(bLines[0]), ": " + Lookup("FJOIN_CHAT_CONNECTION_OK"));
  EXPECT_EQ(Untimed(aLines[1]), ": " + TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_NICK"), "Boris"));
  const std::string code = a.Connection()->LinkCode();
  ASSERT_EQ(code.size(), 19u);
  EXPECT_EQ(Untimed(aLines[2]), ": " + TextWithValue(Lookup("FMAIN_CHAT_LINK_SECURE"), code));
  EXPECT_EQ(Untimed(bLines[2]), Untimed(aLines[2]));
  EXPECT_EQ(aLines[0].substr(0, 1), "[");
  EXPECT_EQ(aLines[0][3], ':');

  // Enter sends; the message line is left empty, without a stray break.
  a.Sounds().requested.clear();
  b.Sounds().requested.clear();
  Type(a.Chat().messageLine, QString::fromUtf8("Ahoj <b>Boris</b>"));
  QTest::keyClick(a.Chat().messageLine, Qt::Key_Return);
  EXPECT_EQ(a.Chat().messageLine->toPlainText(), "");
  EXPECT_EQ(LastChat(a), " <Alica>: Ahoj <b>Boris</b>");
  ASSERT_TRUE(WaitFor([&] { return LastChat(b) == " <Alica>: Ahoj <b>Boris</b>"; }));
  EXPECT_EQ(a.Sounds().requested, std::vector<std::string>{"snd/odoslat.wav"});
  EXPECT_EQ(b.Sounds().requested, std::vector<std::string>{"snd/chat.wav"});
  EXPECT_TRUE(b.Chat().typingLabel->isHidden()) << "a received chat line hides the typing notice";

  // Shift+Enter breaks the line; the button sends it.
  Type(b.Chat().messageLine, QString::fromUtf8("prvý"));
  QTest::keyClick(b.Chat().messageLine, Qt::Key_Return, Qt::ShiftModifier);
  Type(b.Chat().messageLine, QString::fromUtf8("druhý"));
  EXPECT_EQ(b.Chat().messageLine->toPlainText(), QString::fromUtf8("prvý\ndruhý"));
  Click(b.Chat().sendButton);
  EXPECT_EQ(b.Chat().messageLine->toPlainText(), "");
  ASSERT_TRUE(
      WaitFor([&] { return a.Chat().log->toPlainText().endsWith(QString::fromUtf8("prvý\ndruhý")); }));
  EXPECT_EQ(Untimed(ChatLines(a)[ChatLines(a).size() - 2]), " <Boris>: prvý");

  // A chat text that reads like a disconnect stays chat. (A line that starts
  // with one "/" is a typed move: "//" sends one "/".)
  Type(b.Chat().messageLine, "//odp/");
  QTest::keyClick(b.Chat().messageLine, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return LastChat(a) == " <Boris>: /odp/"; }));
  // Nothing follows it on either side.
  Flush(b, a);
  Flush(a, b);
  EXPECT_TRUE(Connected(a));
  EXPECT_TRUE(Connected(b));

  // An empty line sends nothing.
  const std::size_t lines = ChatLines(a).size();
  Click(a.Chat().sendButton);
  QTest::keyClick(a.Chat().messageLine, Qt::Key_Return);
  EXPECT_EQ(ChatLines(a).size(), lines);
  EXPECT_EQ(a.Chat().messageLine->toPlainText(), "");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Connect, TypingNoticeShowsAndHidesAfterTheLastOne) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort(), "Alica", "Bartolomej Veľký");
  EXPECT_TRUE(b.Chat().typingLabel->isHidden());
  Type(b.Chat().messageLine, "x");
  ASSERT_TRUE(WaitFor([&] { return a.Chat().typingLabel->isVisible(); }, 1000ms));
  // Whole words of the nick, as many as fit the label.
  const std::string notice = a.Chat().typingLabel->text().toStdString();
  const std::string pattern = Lookup("FMAIN_CAP_LABEL_WRITING");
  EXPECT_TRUE(notice == TextWithValue(pattern, "Bartolomej Veľký") ||
              notice == TextWithValue(pattern, "Bartolomej…"))
      << notice;
  // A second notice keeps it up until 1.5 s after that one: its arrival
  // starts the typing timer's wait again (told by the time left going up once some of
  // the first wait has gone by), and the notice goes when that wait ends.
  constexpr int kPartOfTheWait = 1400;
  ASSERT_TRUE(WaitFor([&] { return a.Chat().typingTimer->remainingTime() < kPartOfTheWait; }, 1500ms));
  Type(b.Chat().messageLine, "y");
  ASSERT_TRUE(WaitFor([&] { return a.Chat().typingTimer->remainingTime() >= kPartOfTheWait; }, 1000ms))
      << "the wait began again";
  EXPECT_TRUE(a.Chat().typingLabel->isVisible());
  QSignalSpy ended(a.Chat().typingTimer, &QTimer::timeout);
  EXPECT_TRUE(WaitFor([&] { return a.Chat().typingLabel->isHidden(); }, 2000ms));
  EXPECT_EQ(ended.count(), 1) << "hidden by the end of the wait";
  // Enter sends no typing notice of its own: no wait has begun again once
  // b's marker, sent after the Enter, has come (a chat line hides the
  // notice but leaves the wait running).
  QTest::keyClick(b.Chat().messageLine, Qt::Key_Return);
  Flush(b, a);
  EXPECT_FALSE(a.Chat().typingTimer->isActive());
  EXPECT_TRUE(a.Chat().typingLabel->isHidden());
}

// A received chat is one entry of the log whatever it holds: its line
// breaks become continuation lines of that entry (indented, never a new
// time stamp or speaker), and a text with right-to-left characters or
// direction controls stays in a directional isolate.
TEST_F(Connect, ReceivedChatStaysInsideItsOwnEntry) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  const QTextDocument& log = *a.Chat().log->document();
  const QString fsi(QChar(0x2068));
  const QString pdi(QChar(0x2069));
  const QString separator(QChar::LineSeparator);
  const struct {
    const char* sent;
    QString shown;  // the entry after its time stamp
  } cases[] = {
      {"hi\n[12:00:00]: x", " <Boris>: hi" + separator + "[12:00:00]: x"},
      {"a\r\n<Alica>: I resign\rb", " <Boris>: a" + separator + "<Alica>: I resign" + separator + "b"},
      {"\xE2\x80\xAE"
       "evil",
       " <Boris>: " + fsi + QString(QChar(0x202E)) + "evil" + pdi},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1", " <Boris>: " + fsi + QString::fromUtf8("שלום 1") + pdi},
      {"plain", " <Boris>: plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    const int blocks = log.blockCount();
    ASSERT_TRUE(b.Connection()->SendChat(c.sent));
    ASSERT_TRUE(WaitFor([&] { return log.blockCount() > blocks; }));
    // Nothing else of it follows: b's marker is the next entry.
    Flush(b, a);
    EXPECT_EQ(log.blockCount(), blocks + 2) << "one entry";
    const QTextBlock entry = log.lastBlock().previous();
    EXPECT_TRUE(entry.text().startsWith('[')) << entry.text().toStdString();
    EXPECT_EQ(entry.text().mid(10), c.shown);
    // The continuation lines of the entry sit to the right of its first line.
    EXPECT_LT(entry.blockFormat().textIndent(), 0);
  }
}

// A nick is the peer's text too: a paragraph or line break in it stays inside
// the entry it names, so a nick cannot start a forged entry.
TEST_F(Connect, ANickWithALineBreakForgesNoEntry) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  const QTextDocument& log = *a.Chat().log->document();
  const QString separator(QChar::LineSeparator);
  for (const char* breaks : {"\xE2\x80\xA9", "\n", "\xC2\x85"}) {
    SCOPED_TRACE(breaks);
    // As the nick arrived from the peer's program.
    a.Connection()->opponentNick = std::string("B") + breaks + "[1] <A>";
    const int blocks = log.blockCount();
    ASSERT_TRUE(b.Connection()->SendChat("x"));
    ASSERT_TRUE(WaitFor([&] { return log.blockCount() > blocks; }));
    // The entry is written whole when it shows: a forged one would be there now.
    EXPECT_EQ(log.blockCount(), blocks + 1) << "one entry";
    EXPECT_EQ(log.lastBlock().text().mid(10), " <B" + separator + "[1] <A>>: x");
  }
}

// A flood of long chats: each entry is held to 600 characters, the log to
// its last 2,000 entries, and the chats of one read sound once.
TEST_F(Connect, FloodOfLongChatsStaysBounded) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  const QTextDocument& log = *a.Chat().log->document();
  const std::string filler(1000, 'x');
  int sent = 0;
  a.Sounds().requested.clear();
  for (int round = 0; round < 21; ++round) {
    // Sent without a's loop running, so that many arrive in one read.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(b.Connection()->SendChat(std::to_string(sent++) + filler));
    const std::string last = std::to_string(sent - 1);
    ASSERT_TRUE(WaitFor([&] {
      return log.lastBlock().text().contains(QString::fromStdString(" <Boris>: " + last));
    })) << sent;
  }
  EXPECT_EQ(log.blockCount(), TChatPanel::kLogLines);
  const QString entry = log.lastBlock().text();
  EXPECT_EQ(entry.size() - entry.indexOf(": ") - 2, TChatPanel::kMessageLength)
      << "cut to what a sender may type";
  EXPECT_TRUE(
      log.firstBlock().text().contains(QString::fromStdString(" <Boris>: " + std::to_string(sent - 2000))));
  EXPECT_LT(a.Sounds().requested.size(), static_cast<std::size_t>(sent / 5)) << "one sound per read";
}

TEST_F(Connect, EitherSideDisconnects) {
  for (const bool serverLeaves : {true, false}) {
    BoxesShown(0);  // the last round's box has been answered
    boxes.clear();
    TWindowDriver& a = NewWindow("A");
    TWindowDriver& b = NewWindow("B");
    ConnectPair(a, b, FreePort());
    TWindowDriver& leaving = serverLeaves ? a : b;
    TWindowDriver& staying = serverLeaves ? b : a;
    Click(leaving.Menu().disconnect);
    EXPECT_TRUE(NotConnected(leaving));
    ASSERT_TRUE(WaitFor([&] { return NotConnected(staying); })) << serverLeaves;
    ASSERT_EQ(BoxesShown(1).size(), 1u) << "only the side that stays is told";
    EXPECT_EQ(boxes[0].window, &staying.Window());
    EXPECT_EQ(boxes[0].title, Lookup("GLOBAL_MSG_TITLE_WARINING"));
    EXPECT_EQ(boxes[0].text,
              TextWithValue(Lookup("FMAIN_MSG_OPPONENT_DISCONNECTED"), leaving.Connection()->nick));
    EXPECT_EQ(boxes[0].icon, TMsgIcon::Warning);
    EXPECT_FALSE(staying.Chat().open);
    EXPECT_TRUE(WaitFor([&] {
      return staying.Chat().Shown() == 0 &&
             !staying.Window().rect().intersects(staying.Chat().log->geometry());
    })) << "the chat area shuts";
    // Both can connect again, the other way round.
    ConnectPair(b, a, FreePort());
    EXPECT_TRUE(Connected(a) && Connected(b));
    // The chat of the first connection stays; one line marks the new one and
    // names the opponent on it.
    for (TWindowDriver* w : {&a, &b}) {
      SCOPED_TRACE(w->LogName());
      const std::vector<std::string> lines = ChatSince(*w, 0);
      const std::string separator =
          ": " + TextWithValue(Lookup("FMAIN_SEPARATOR_LINK_WITH"), w->Connection()->opponentNick);
      EXPECT_EQ(lines.front(),
                ": " + Lookup(w == &a ? "FCREATE_CHAT_CONNECTION_OK" : "FJOIN_CHAT_CONNECTION_OK"));
      const auto at = std::find(lines.begin(), lines.end(), separator);
      ASSERT_NE(at, lines.end());
      EXPECT_EQ(std::count(lines.begin(), lines.end(), separator), 1);
      ASSERT_NE(at + 1, lines.end());
      EXPECT_EQ(*(at + 1),
                ": " + Lookup(w == &a ? "FJOIN_CHAT_CONNECTION_OK" : "FCREATE_CHAT_CONNECTION_OK"));
    }
    Click(a.Menu().disconnect);
    ASSERT_TRUE(WaitFor([&] { return NotConnected(b); }));
  }
}

TEST_F(Connect, BrokenLinkIsReported) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  // The line goes dead under the client: no "/odp/" reaches the server.
  ::shutdown(b.Connection()->DataHandle(), SHUT_RDWR);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  ASSERT_EQ(BoxesShown(2).size(), 2u);
  for (const TBox& box : boxes) {
    EXPECT_EQ(box.title, Lookup("GLOBAL_MSG_TITLE_ERROR"));
    EXPECT_EQ(box.text, Lookup("FMAIN_MSG_CONNECTION_BROKE_DOWN"));
    EXPECT_EQ(box.icon, TMsgIcon::Error);
  }
}

TEST_F(Connect, PeerWithAnotherPassphraseCannotBeUnderstood) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  const TTestLog log("diag.log", {&a});
  // The server's key is wrapped under another passphrase than the client's.
  qputenv("MORVANE_NET_PASSPHRASE", "ours is another one");
  WhenModal([&] {
    std::uint16_t port = FreePort();
    for (int attempt = 0; !CreateServer(a, "Alica", port); ++attempt) {
      ASSERT_LT(attempt, 20);
      port = FreePort();
    }
    qunsetenv("MORVANE_NET_PASSPHRASE");
    WhenModal([&] {
      Retype(b.JoinDialog()->nickEdit, "Boris");
      Retype(b.JoinDialog()->addressEdit, "127.0.0.1");
      Retype(b.JoinDialog()->portEdit, QString::number(port));
      Click(b.JoinDialog()->joinButton);
    });
    Click(b.Menu().join);
    // The client cannot read the key and says so. The server never hears a
    // nick: it goes on waiting for a player, without a box.
    ASSERT_TRUE(WaitFor([&] { return NotConnected(b) && !boxes.empty(); }));
    // The server has let the connector go (its log says so) and waits on.
    EXPECT_TRUE(WaitFor([&] { return log.Holds(" A connector dropped "); }));
    EXPECT_TRUE(a.CreateServerDialog()->isVisible());
    ASSERT_NE(a.CreateServerDialog()->Attempt(), nullptr);
    EXPECT_FALSE(a.CreateServerDialog()->Attempt()->connected.load());
    EXPECT_TRUE(a.CreateServerDialog()->Attempt()->listening.load());
    QTest::keyClick(a.CreateServerDialog()->cancelButton, Qt::Key_Escape);
  });
  Click(a.Menu().createServer);
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty() && !a.CreateServerDialog()->isVisible(); }));
  EXPECT_TRUE(NotConnected(a));
  ASSERT_EQ(BoxesShown(1).size(), 1u);
  EXPECT_EQ(boxes[0].window, &b.Window());
  EXPECT_EQ(boxes[0].text, Lookup("FMAIN_MSG_NOT_UNDERSTOOD"));
}

TEST_F(Connect, ServerThatSendsNoKeyIsGivenUp) {
  TWindowDriver& b = NewWindow("B");
  // Something listens on the port and never says a word.
  TSocket silent;
  ASSERT_TRUE(silent.Create() && silent.Bind("127.0.0.1", 0) && silent.Listen(1));
  WhenModal([&] {
    Retype(b.JoinDialog()->nickEdit, "Boris");
    Retype(b.JoinDialog()->addressEdit, "127.0.0.1");
    Retype(b.JoinDialog()->portEdit, QString::number(silent.LocalPort()));
    Click(b.JoinDialog()->joinButton);
  });
  Click(b.Menu().join);
  ASSERT_TRUE(WaitFor([&] { return Connected(b); }));
  Type(b.Chat().messageLine, "hello?");
  QTest::keyClick(b.Chat().messageLine, Qt::Key_Return);
  // The program's 10 s, shortened for the test.
  b.Connection()->times.handshakeMs = 300;
  ASSERT_TRUE(WaitFor([&] { return NotConnected(b); }));
  ASSERT_EQ(BoxesShown(1).size(), 1u);
  EXPECT_EQ(boxes[0].text, Lookup("FMAIN_MSG_SERVER_NO_ANSWER"));
  EXPECT_EQ(boxes[0].icon, TMsgIcon::Error);
}

// While a box of A is open, what arrives for A waits in the socket: chats
// and the opponent's leaving are handled once the box is closed, and the
// dispatcher is not woken by the waiting bytes meanwhile (only by its own
// 100 ms beat). A box of another window holds nothing of A.
TEST_F(Connect, MessagesArrivingWhileABoxIsOpenWaitForIt) {
  TWindowDriver& a = NewWindow("A");
  TWindowDriver& b = NewWindow("B");
  TWindowDriver& c = NewWindow("C");
  ConnectPair(a, b, FreePort());
  const std::size_t before = ChatLines(a).size();

  bool othersBoxHeldA = true;
  whileBoxOpen = [&] {
    ASSERT_TRUE(b.Connection()->SendChat("while C asks"));
    othersBoxHeldA = !WaitFor([&] { return LastChat(a) == " <Boris>: while C asks"; }, 2000ms);
  };
  c.OpenBox(&c.Window(), "Morvane", "C asks", TMsgIcon::Information);
  ASSERT_TRUE(WaitFor([&] { return boxes.size() == 1; }));
  EXPECT_FALSE(othersBoxHeldA);

  bool sawWhileOpen = false;
  int readWakes = 0;
  whileBoxOpen = [&] {
    // The read notifier wakes the dispatcher when bytes wait; the pump's beat
    // wakes it anyway.
    std::vector<std::unique_ptr<QSignalSpy>> reads;
    for (QSocketNotifier* notifier : a.Window().findChildren<QSocketNotifier*>())
      if (notifier->type() == QSocketNotifier::Read)
        reads.push_back(std::make_unique<QSignalSpy>(notifier, &QSocketNotifier::activated));
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(b.Connection()->SendChat("chat " + std::to_string(i)));
    Click(b.Menu().disconnect);
    // All of it, and b's end of the link, is in A's socket; A's dispatcher
    // has had beats since.
    EXPECT_TRUE(WaitFor([&] { return PeerClosed(a); }));
    DispatcherBeats(a);
    for (const auto& spy : reads) readWakes += static_cast<int>(spy->count());
    sawWhileOpen = !Connected(a) || ChatLines(a).size() != before + 1 || boxes.size() != 2;
  };
  a.OpenBox(&a.Window(), "Morvane", "A asks", TMsgIcon::Information);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a); }));
  EXPECT_FALSE(sawWhileOpen) << "A dispatched while its box was open";
  // The pump's beats only, not one wake for each pass of the loop while the
  // bytes wait.
  EXPECT_LE(readWakes, 3);
  EXPECT_EQ(ChatLines(a).size(), before + 1 + 300) << "every chat came once the box was closed";
  ASSERT_EQ(BoxesShown(3).size(), 3u);
  EXPECT_EQ(boxes[2].window, &a.Window());
  EXPECT_EQ(boxes[2].text, TextWithValue(Lookup("FMAIN_MSG_OPPONENT_DISCONNECTED"), "Boris"));
}

TEST_F(Connect, InputErrorsInOrderWithTheirFocus) {
  TWindowDriver& w = NewWindow("A");
  const std::string port = std::to_string(FreePort());
  struct TCase {
    bool join;
    const char* nick;
    const char* ip;
    std::string port;
    const char* message;  // "" when the input is accepted
    const char* focus;    // the edit that has the focus afterwards
  };
  const TCase cases[] = {
      {false, "", "", "7077", "FCREATE_MSG_BAD_NICK", "nick"},
      {false, "Eva", "", "1023", "FCREATE_MSG_BAD_PORT", "port"},
      {false, "Eva", "", "65536", "FCREATE_MSG_BAD_PORT", "port"},
      {false, "Eva", "", "7a", "FCREATE_MSG_BAD_PORT", "nick"},  // not a number: the focus stays
      {false, "Eva", "", port, "", ""},
      {true, "", "300.1.1.1", "99", "FJOIN_MSG_BAD_NICK", "nick"},  // the nick comes first
      {true, "Eva", "256.0.0.1", "7077", "FJOIN_MSG_BAD_IP", "ip"},
      {true, "Eva", "1.2.3", "7077", "FJOIN_MSG_BAD_IP", "ip"},
      {true, "Eva", "1.2.3.4.5", "7077", "FJOIN_MSG_BAD_IP", "ip"},
      {true, "Eva", "host name", "7077", "FJOIN_MSG_BAD_ADDRESS", "ip"},
      {true, "Eva", "127.0.0.1", "1023", "FJOIN_MSG_BAD_PORT", "port"},
      {true, "Eva", "127.0.0.1", "65536", "FJOIN_MSG_BAD_PORT", "port"},
      {true, "Eva", "127.000.0.01", port, "", ""},  // leading zeros are fine; nobody listens
  };
  for (const TCase& c : cases) {
    boxes.clear();
    const std::string row = std::string(c.join ? "join " : "create ") + c.nick + " " + c.ip + " " + c.port;
    QLineEdit* focused = nullptr;
    bool waiting = false;
    WhenModal([&] {
      QDialog* dialog = c.join ? static_cast<QDialog*>(w.JoinDialog()) : w.CreateServerDialog();
      QLineEdit* nick = c.join ? w.JoinDialog()->nickEdit : w.CreateServerDialog()->nickEdit;
      QLineEdit* portEdit = c.join ? w.JoinDialog()->portEdit : w.CreateServerDialog()->portEdit;
      Retype(nick, c.nick);
      if (c.join) Retype(w.JoinDialog()->addressEdit, c.ip);
      Retype(portEdit, QString::fromStdString(c.port));
      // Focus somewhere else first, so that the check's focus shows.
      QLineEdit* other = c.join ? w.JoinDialog()->addressEdit : w.CreateServerDialog()->nickEdit;
      other->setFocus();
      QTest::keyClick(portEdit, Qt::Key_Return);
      focused = qobject_cast<QLineEdit*>(dialog->focusWidget());
      if (*c.message == '\0') {
        waiting = !w.Pump().Timer()->isActive() && w.CurrentConnection() != nullptr;
        if (c.join) {
          EXPECT_TRUE(WaitFor([&] { return boxes.size() == 1; })) << row;
          EXPECT_EQ(w.JoinDialog()->height(), TJoinDialog::kShrunkHeight) << row;
        } else {
          EXPECT_EQ(w.CreateServerDialog()->height(), TCreateServerDialog::kExtendedHeight);
          QTest::keyClick(portEdit, Qt::Key_Return);  // Enter now cancels the waiting server
          EXPECT_EQ(w.CreateServerDialog()->height(), TCreateServerDialog::kCancelledHeight);
          EXPECT_TRUE(w.CreateServerDialog()->createButton->isEnabled());
        }
      }
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ClickThroughDialog(c.join ? w.Menu().join : w.Menu().createServer);
    if (*c.message != '\0') {
      ASSERT_EQ(BoxesShown(1).size(), 1u) << row;
      EXPECT_EQ(boxes[0].title, Lookup("GLOBAL_MSG_TITLE_WARINING")) << row;
      EXPECT_EQ(boxes[0].text, Lookup(c.message)) << row;
      EXPECT_EQ(boxes[0].icon, TMsgIcon::Warning) << row;
      const std::string f = c.focus;
      QLineEdit* expected =
          f == "nick" ? (c.join ? w.JoinDialog()->nickEdit : w.CreateServerDialog()->nickEdit)
          : f == "ip" ? w.JoinDialog()->addressEdit
                      : (c.join ? w.JoinDialog()->portEdit : w.CreateServerDialog()->portEdit);
      EXPECT_EQ(focused, expected) << row;
      if (focused != nullptr) {
        EXPECT_EQ(focused->cursorPosition(), focused->text().size()) << row;
      }
    } else {
      EXPECT_TRUE(waiting) << row;
      if (c.join) {
        EXPECT_EQ(boxes[0].title, Lookup("GLOBAL_MSG_TITLE_ERROR")) << row;
        EXPECT_EQ(boxes[0].text, Lookup("FJOIN_MSG_NO_CONNECTION")) << row;
        EXPECT_EQ(boxes[0].icon, TMsgIcon::Error) << row;
      }
    }
    EXPECT_TRUE(NotConnected(w)) << row;
  }
  // The texts typed are remembered for the next opening and the settings file.
  EXPECT_EQ(w.Settings().nick, "Eva");
  EXPECT_EQ(w.Settings().joinIpAddress, "127.000.0.01");
  EXPECT_EQ(w.Settings().joinPort, port);
  EXPECT_EQ(w.Settings().createPort, port);
  WhenModal([&] {
    EXPECT_EQ(w.JoinDialog()->addressEdit->text(), "127.000.0.01");
    EXPECT_EQ(w.JoinDialog()->focusWidget(), w.JoinDialog()->addressEdit)
        << "with a nick remembered the address comes next";
    EXPECT_EQ(w.JoinDialog()->height(), TJoinDialog::kShrunkHeight);
    QTest::keyClick(w.JoinDialog()->nickEdit, Qt::Key_Escape);
  });
  ClickThroughDialog(w.Menu().join);
}

TEST_F(Connect, ClosingAWaitingDialogReleasesItsConnection) {
  TWindowDriver& w = NewWindow("A");
  const std::uint16_t port = FreePort();
  // A server closed while it waits: the port is free again, the object gone.
  WhenModal([&] {
    Retype(w.CreateServerDialog()->nickEdit, "Eva");
    Retype(w.CreateServerDialog()->portEdit, QString::number(port));
    Click(w.CreateServerDialog()->createButton);
    EXPECT_NE(w.CurrentConnection(), nullptr);
    EXPECT_FALSE(w.CreateServerDialog()->statusLabel->visibleRegion().isEmpty());
    QTest::keyClick(w.CreateServerDialog()->cancelButton, Qt::Key_Escape);
  });
  ClickThroughDialog(w.Menu().createServer);
  EXPECT_EQ(w.CurrentConnection(), nullptr);
  TSocket probe;
  probe.Create();
  EXPECT_FALSE(probe.Connect("127.0.0.1", port, 1000)) << "nobody listens any more";

  // A join closed while its connect is pending: a listener that never
  // accepts leaves the connect pending until the dialog is closed.
  TSocket listener;
  ASSERT_TRUE(listener.Create() && listener.Bind("127.0.0.1", 0) && listener.Listen(1));
  WhenModal([&] {
    Retype(w.JoinDialog()->addressEdit, "127.0.0.1");
    Retype(w.JoinDialog()->portEdit, QString::number(listener.LocalPort()));
    Click(w.JoinDialog()->joinButton);
    EXPECT_EQ(w.JoinDialog()->height(), TJoinDialog::kExtendedHeight);
    EXPECT_FALSE(w.JoinDialog()->joinButton->isEnabled());
    EXPECT_TRUE(w.JoinDialog()->addressEdit->isReadOnly());
    QTest::keyClick(w.JoinDialog()->addressEdit, Qt::Key_Return);  // does nothing while pending
    QTest::keyClick(w.JoinDialog()->addressEdit, Qt::Key_Escape);
  });
  ClickThroughDialog(w.Menu().join);
  // The connect got through to the backlog (a listening socket completes it
  // before any accept); closing the dialog closed it again.
  EXPECT_EQ(w.CurrentConnection(), nullptr);
  EXPECT_TRUE(NotConnected(w));
  TSocket accepted;
  if (listener.Accept(accepted, 1000)) {
    ASSERT_TRUE(accepted.CanRead(2000));
    EXPECT_EQ(accepted.ReadWaiting(100), "");
    EXPECT_NE(accepted.LastError(), 0) << "the abandoned connection is closed";
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Connect, CreateDialogListsThisComputersAddresses) {
  TWindowDriver& w = NewWindow("A");
  WhenModal([&] {
    const std::vector<std::string> addresses = LocalIPv4Addresses();
    const QString shown = w.CreateServerDialog()->addressesLabel->text();
    for (const std::string& address : addresses) {
      EXPECT_TRUE(
          w.CreateServerDialog()->addressesLabel->toolTip().contains(QString::fromStdString(address)));
      EXPECT_NE(address, "127.0.0.1");
    }
    if (!addresses.empty()) {
      EXPECT_TRUE(shown.startsWith(QString::fromStdString(addresses[0])));
    }
    EXPECT_EQ(w.CreateServerDialog()->addressesTitleLabel->text().toStdString(),
              Lookup("FCREATE_CAP_LABEL_ADDRESSES"));
    EXPECT_EQ(w.CreateServerDialog()->windowTitle().toStdString(), Lookup("FCREATE_CAP_FORM"));
    QTest::keyClick(w.CreateServerDialog(), Qt::Key_Escape);
  });
  ClickThroughDialog(w.Menu().createServer);
}

// What the join dialog takes for an address: a dotted IPv4 address with
// the checks it always had, an IPv6 address with or without brackets, or a
// host name.
TEST(JoinAddress, CheckedAndPassedOnAsTheConnectionTakesThem) {
  using Check = TJoinDialog::TAddressCheck;
  const struct {
    const char* typed;
    Check check;
    const char* address;
  } cases[] = {
      {"127.000.0.01", Check::Ok, "127.0.0.1"},
      {"256.0.0.1", Check::BadIPv4, ""},
      {"1.2.3", Check::BadIPv4, ""},
      {"1.2.3.4.", Check::BadIPv4, ""},
      {"", Check::BadAddress, ""},
      {"::1", Check::Ok, "::1"},
      {"[::1]", Check::Ok, "::1"},
      {"[2001:db8::7]", Check::Ok, "2001:db8::7"},
      {"[::1", Check::BadAddress, ""},
      {"fe80::1%eth0", Check::BadAddress, ""},
      {"localhost", Check::Ok, "localhost"},
      {"chess.example.org.", Check::Ok, "chess.example.org."},
      {"1.2.3.4.example", Check::Ok, "1.2.3.4.example"},
      {"xn--bcher-kva.sk", Check::Ok, "xn--bcher-kva.sk"},
      {"-bad.example", Check::BadAddress, ""},
      {"bad-.example", Check::BadAddress, ""},
      {"two..dots", Check::BadAddress, ""},
      {"under_score", Check::BadAddress, ""},
      {"host name", Check::BadAddress, ""},
  };
  for (const auto& c : cases) {
    std::string address;
    EXPECT_EQ(TJoinDialog::CheckAddress(c.typed, address), c.check) << c.typed;
    if (c.check == Check::Ok) EXPECT_EQ(address, c.address) << c.typed;
  }
  std::string address;
  EXPECT_EQ(TJoinDialog::CheckAddress(std::string(63, 'a') + ".sk", address), Check::Ok);
  EXPECT_EQ(TJoinDialog::CheckAddress(std::string(64, 'a') + ".sk", address), Check::BadAddress);
}

// The server listens on both families: a player joins by an IPv6 address,
// with or without brackets, and by host name, and the two can talk.
TEST_F(Connect, JoinByIPv6AddressAndByHostName) {
  for (const char* address : {"::1", "[::1]", "localhost"}) {
    TWindowDriver& a = NewWindow("A");
    TWindowDriver& b = NewWindow("B");
    ConnectPair(a, b, FreePort(), "Alica", "Boris", address);
    EXPECT_EQ(a.OpponentNickLabel()->text(), "Boris") << address;
    EXPECT_EQ(b.OpponentNickLabel()->text(), "Alica") << address;
    EXPECT_EQ(b.Settings().joinIpAddress, address) << "remembered as typed";
    Click(b.Menu().disconnect);
    ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); })) << address;
    boxes.clear();
  }
}

// A name that does not resolve: the join fails within the lookup's limit
// with a box that names it.
TEST_F(Connect, UnknownHostNameIsReported) {
  TWindowDriver& w = NewWindow("A");
  WhenModal([&] {
    Retype(w.JoinDialog()->nickEdit, "Eva");
    Retype(w.JoinDialog()->addressEdit, "nosuch.invalid");
    Retype(w.JoinDialog()->portEdit, "7077");
    Click(w.JoinDialog()->joinButton);
    EXPECT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    QTest::keyClick(w.JoinDialog(), Qt::Key_Escape);
  });
  ClickThroughDialog(w.Menu().join);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, Lookup("GLOBAL_MSG_TITLE_ERROR"));
  EXPECT_EQ(boxes[0].text, TextWithValue(Lookup("FJOIN_MSG_UNKNOWN_HOST"), "nosuch.invalid"));
  EXPECT_EQ(boxes[0].icon, TMsgIcon::Error);
  EXPECT_TRUE(NotConnected(w));
}

// With the switch off, as in every other test here, the waiting server asks
// no router and its dialog says nothing about one: these tests talk to this
// computer only. (What the dialog shows of a router's answer is tested
// behind the router of the namespace lab, in RouterWindowTest.cpp.)
TEST_F(Connect, CreateDialogWithMappingOffAsksNoRouter) {
  TWindowDriver& w = NewWindow("A");
  ASSERT_FALSE(w.Settings().portMapping);
  WhenModal([&] {
    for (int attempt = 0; !CreateServer(w, "Alica", FreePort()); ++attempt)
      ASSERT_LT(attempt, 20) << "no server could be created";
    // The dialog would ask the router on a tick that finds the server
    // listening: two ticks after it listens, it has had its chance.
    QSignalSpy ticks(w.CreateServerDialog()->dispatchTimer, &QTimer::timeout);
    EXPECT_TRUE(WaitFor([&] { return ticks.count() >= 2; }));
    const TConnection* server = w.CreateServerDialog()->Attempt();
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(server->portMapper) << "the server asked the router with the switch off";
    EXPECT_TRUE(w.CreateServerDialog()->routerLabel->text().isEmpty())
        << w.CreateServerDialog()->routerLabel->text().toStdString();
    Click(w.CreateServerDialog()->cancelButton);
    QTest::keyClick(w.CreateServerDialog(), Qt::Key_Escape);
  });
  ClickThroughDialog(w.Menu().createServer);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Connect, ConnectorsThatBringNoPlayerAreToldToTheWaitingHost) {
  // A scan of the port: five connectors that say nothing and go. The host
  // learns of them in the dialog it waits in, and in the chat it keeps.
  TWindowDriver& w = NewWindow("A");
  const std::string told = Lookup("FMAIN_CHAT_CONNECTORS_DROPPED");
  const QString tail = QString::fromStdString(told.substr(told.find("%s") + 2));
  WhenModal([&] {
    std::uint16_t port = FreePort();
    for (int attempt = 0; !CreateServer(w, "Alica", port); ++attempt) {
      ASSERT_LT(attempt, 20) << "no server could be created";
      port = FreePort();
    }
    for (int i = 0; i < 5; ++i) {
      TSocket scanner;
      ASSERT_TRUE(scanner.Create());
      ASSERT_TRUE(scanner.Connect("127.0.0.1", port, 2000));
    }
    EXPECT_TRUE(WaitFor([&] { return w.CreateServerDialog()->routerLabel->text().contains(tail); }));
    EXPECT_TRUE(w.Chat().log->toPlainText().contains(tail));
    Click(w.CreateServerDialog()->cancelButton);
    QTest::keyClick(w.CreateServerDialog(), Qt::Key_Escape);
  });
  ClickThroughDialog(w.Menu().createServer);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
