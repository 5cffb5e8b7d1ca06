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
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/MainUnit.h"
#include "tests/app/TwoWindows.h"
#include "app/Sounds.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "net/NetUnit.h"
#include "net/Socket.h"
#include "play/PripojitUnit.h"
#include "play/VytvoritUnit.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace two_windows;

namespace {

class Connect : public TwoWindows {};

TEST_F(Connect, CreateJoinAndChatBothWays) {
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  EXPECT_TRUE(boxes.empty());

  for (TForm1* w : {&a, &b}) {
    EXPECT_TRUE(Connected(*w));
    EXPECT_FALSE(w->Image_hra->isHidden());
    EXPECT_FALSE(w->Image_nacitat_hru->isHidden());
    EXPECT_FALSE(w->Image_ulozit_hru->isHidden());
    EXPECT_TRUE(w->Image_remiza->isHidden());
    EXPECT_EQ(w->Label_skore->text(), "0 : 0");
    EXPECT_TRUE(w->chatArea);
  }
  EXPECT_FALSE(a.Image_nastavenia_partie->isHidden()) << "the server's game settings";
  EXPECT_TRUE(b.Image_nastavenia_partie->isHidden());
  EXPECT_FALSE(a.CheckBox_farba_kamenov->isHidden());
  EXPECT_TRUE(b.CheckBox_farba_kamenov->isHidden());
  EXPECT_EQ(a.Label_nick_moj->text(), "Alica");
  EXPECT_EQ(a.Label_nick_protihrac->text(), "Boris");
  EXPECT_EQ(b.Label_nick_protihrac->text(), "Alica");
  EXPECT_TRUE(WaitFor([&] { return a.height() == TForm1::kDesignedHeight; })) << "the chat area opens";

  // The chat log: the connection line, the opponent's nick, the link code,
  // the same code on both sides.
  const std::vector<std::string> aLines = ChatLines(a), bLines = ChatLines(b);
  ASSERT_EQ(aLines.size(), 3u);
  ASSERT_EQ(bLines.size(), 3u);
  EXPECT_EQ(Untimed(aLines[0]), ": " + Lookup("FCREATE_CHAT_CONNECTION_OK"));
  EXPECT_EQ(Untimed(bLines[0]), ": " + Lookup("FJOIN_CHAT_CONNECTION_OK"));
  EXPECT_EQ(Untimed(aLines[1]), ": " + TextWithValue(Lookup("FMAIN_CHAT_OPPONENT_NICK"), "Boris"));
  const std::string code = a.connection->LinkCode();
  ASSERT_EQ(code.size(), 19u);
  EXPECT_EQ(Untimed(aLines[2]), ": " + TextWithValue(Lookup("FMAIN_CHAT_LINK_CODE"), code));
  EXPECT_EQ(Untimed(bLines[2]), Untimed(aLines[2]));
  EXPECT_EQ(aLines[0].substr(0, 1), "[");
  EXPECT_EQ(aLines[0][3], ':');

  // Enter sends; the message line is left empty, without a stray break.
  a.sounds->requested.clear();
  b.sounds->requested.clear();
  Type(a.Memo_sprava, QString::fromUtf8("Ahoj <b>Boris</b>"));
  QTest::keyClick(a.Memo_sprava, Qt::Key_Return);
  EXPECT_EQ(a.Memo_sprava->toPlainText(), "");
  EXPECT_EQ(LastChat(a), " <Alica>: Ahoj <b>Boris</b>");
  ASSERT_TRUE(WaitFor([&] { return LastChat(b) == " <Alica>: Ahoj <b>Boris</b>"; }));
  EXPECT_EQ(a.sounds->requested, std::vector<std::string>{"snd/odoslat.wav"});
  EXPECT_EQ(b.sounds->requested, std::vector<std::string>{"snd/chat.wav"});
  EXPECT_TRUE(b.Label_pise->isHidden()) << "a received chat line hides the typing notice";

  // Shift+Enter breaks the line; the button sends it.
  Type(b.Memo_sprava, QString::fromUtf8("prvý"));
  QTest::keyClick(b.Memo_sprava, Qt::Key_Return, Qt::ShiftModifier);
  Type(b.Memo_sprava, QString::fromUtf8("druhý"));
  EXPECT_EQ(b.Memo_sprava->toPlainText(), QString::fromUtf8("prvý\ndruhý"));
  Click(b.Button_odoslat);
  EXPECT_EQ(b.Memo_sprava->toPlainText(), "");
  ASSERT_TRUE(WaitFor([&] { return a.Memo_kom->toPlainText().endsWith(QString::fromUtf8("prvý\ndruhý")); }));
  EXPECT_EQ(Untimed(ChatLines(a)[ChatLines(a).size() - 2]), " <Boris>: prvý");

  // A chat text that reads like a disconnect stays chat.
  Type(b.Memo_sprava, "/odp/");
  QTest::keyClick(b.Memo_sprava, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return LastChat(a) == " <Boris>: /odp/"; }));
  QTest::qWait(150);
  EXPECT_TRUE(Connected(a));
  EXPECT_TRUE(Connected(b));

  // An empty line sends nothing.
  const std::size_t lines = ChatLines(a).size();
  Click(a.Button_odoslat);
  QTest::keyClick(a.Memo_sprava, Qt::Key_Return);
  EXPECT_EQ(ChatLines(a).size(), lines);
  EXPECT_EQ(a.Memo_sprava->toPlainText(), "");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Connect, TypingNoticeShowsAndHidesAfterTheLastOne) {
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  ConnectPair(a, b, FreePort(), "Alica", "Bartolomej Veľký");
  EXPECT_TRUE(b.Label_pise->isHidden());
  Type(b.Memo_sprava, "x");
  ASSERT_TRUE(WaitFor([&] { return a.Label_pise->isVisible(); }, 1000ms));
  // Whole words of the nick, as many as fit the label.
  const std::string notice = a.Label_pise->text().toStdString();
  const std::string pattern = Lookup("FMAIN_CAP_LABEL_WRITING");
  EXPECT_TRUE(notice == TextWithValue(pattern, "Bartolomej Veľký") ||
              notice == TextWithValue(pattern, "Bartolomej…"))
      << notice;
  // A second notice a second later keeps it up until 1.5 s after that one.
  QTest::qWait(1000);
  EXPECT_TRUE(a.Label_pise->isVisible());
  Type(b.Memo_sprava, "y");
  QTest::qWait(1000);
  EXPECT_TRUE(a.Label_pise->isVisible()) << "2 s after the first notice, 1 s after the second";
  EXPECT_TRUE(WaitFor([&] { return a.Label_pise->isHidden(); }, 1500ms));
  // Enter sends no typing notice of its own.
  QTest::keyClick(b.Memo_sprava, Qt::Key_Return);
  QTest::qWait(300);
  EXPECT_TRUE(a.Label_pise->isHidden());
}

TEST_F(Connect, EitherSideDisconnects) {
  for (const bool serverLeaves : {true, false}) {
    boxes.clear();
    TForm1& a = NewWindow("A");
    TForm1& b = NewWindow("B");
    ConnectPair(a, b, FreePort());
    TForm1& leaving = serverLeaves ? a : b;
    TForm1& staying = serverLeaves ? b : a;
    Click(leaving.Image_odpojit);
    EXPECT_TRUE(NotConnected(leaving));
    ASSERT_TRUE(WaitFor([&] { return NotConnected(staying); })) << serverLeaves;
    ASSERT_EQ(boxes.size(), 1u) << "only the side that stays is told";
    EXPECT_EQ(boxes[0].window, &staying);
    EXPECT_EQ(boxes[0].title, Lookup("GLOBAL_MSG_TITLE_WARINING"));
    EXPECT_EQ(boxes[0].text,
              TextWithValue(Lookup("FMAIN_MSG_OPPONENT_DISCONNECTED"), leaving.connection->nick));
    EXPECT_EQ(boxes[0].icon, TMsgIcon::Warning);
    EXPECT_FALSE(staying.chatArea);
    EXPECT_TRUE(WaitFor([&] { return staying.height() == TForm1::kClosedHeight; })) << "the chat area shuts";
    // Both can connect again, the other way round.
    ConnectPair(b, a, FreePort());
    EXPECT_TRUE(Connected(a) && Connected(b));
    Click(a.Image_odpojit);
    ASSERT_TRUE(WaitFor([&] { return NotConnected(b); }));
  }
}

TEST_F(Connect, BrokenLinkIsReported) {
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  ConnectPair(a, b, FreePort());
  // The line goes dead under the client: no "/odp/" reaches the server.
  ::shutdown(b.connection->DataHandle(), SHUT_RDWR);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  ASSERT_EQ(boxes.size(), 2u);
  for (const TBox& box : boxes) {
    EXPECT_EQ(box.title, Lookup("GLOBAL_MSG_TITLE_ERROR"));
    EXPECT_EQ(box.text, Lookup("FMAIN_MSG_CONNECTION_BROKE_DOWN"));
    EXPECT_EQ(box.icon, TMsgIcon::Error);
  }
}

TEST_F(Connect, PeerWithAnotherPassphraseCannotBeUnderstood) {
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  // The server's key is wrapped under another passphrase than the client's.
  qputenv("MORVANE_NET_PASSPHRASE", "ours is another one");
  const std::uint16_t port = FreePort();
  WhenModal([&] {
    Retype(a.Form2->Edit_nick, "Alica");
    Retype(a.Form2->Edit_port, QString::number(port));
    Click(a.Form2->Button_vytvorit);
    qunsetenv("MORVANE_NET_PASSPHRASE");
    EXPECT_TRUE(WaitFor([&] { return PortTaken(port); }));
    WhenModal([&] {
      Retype(b.Form3->Edit_nick, "Boris");
      Retype(b.Form3->Edit_ip, "127.0.0.1");
      Retype(b.Form3->Edit_port, QString::number(port));
      Click(b.Form3->Button_pripojit);
    });
    Click(b.Image_pripojit);
  });
  Click(a.Image_vytvorit);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a) && NotConnected(b); }));
  ASSERT_EQ(boxes.size(), 2u);
  for (const TBox& box : boxes) EXPECT_EQ(box.text, Lookup("FMAIN_MSG_NOT_UNDERSTOOD"));
}

TEST_F(Connect, DisconnectArrivingWhileABoxIsOpenWaitsForIt) {
  TForm1& a = NewWindow("A");
  TForm1& b = NewWindow("B");
  TForm1& c = NewWindow("C");
  ConnectPair(a, b, FreePort());
  // While a box of the third program is open (it cannot join: nobody
  // listens), the opponent leaves. A's timers keep running, but its poll
  // waits until the box is closed.
  bool sawWhileOpen = false;
  whileBoxOpen = [&] {
    Click(b.Image_odpojit);
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    sawWhileOpen = !Connected(a) || boxes.size() != 1;
  };
  WhenModal([&] {
    Retype(c.Form3->Edit_nick, "Cyril");
    Retype(c.Form3->Edit_ip, "127.0.0.1");
    Retype(c.Form3->Edit_port, QString::number(FreePort()));
    Click(c.Form3->Button_pripojit);
    ASSERT_TRUE(WaitFor([&] { return boxes.size() >= 1; }));
    QTest::keyClick(c.Form3, Qt::Key_Escape);
  });
  Click(c.Image_pripojit);
  EXPECT_FALSE(sawWhileOpen) << "A's dispatcher ran inside another handler's box";
  ASSERT_TRUE(WaitFor([&] { return NotConnected(a); }));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].window, c.Form3);
  EXPECT_EQ(boxes[0].text, Lookup("FJOIN_MSG_NO_CONNECTION"));
  EXPECT_EQ(boxes[1].window, &a);
  EXPECT_EQ(boxes[1].text, TextWithValue(Lookup("FMAIN_MSG_OPPONENT_DISCONNECTED"), "Boris"));
}

TEST_F(Connect, InputErrorsInOrderWithTheirFocus) {
  TForm1& w = NewWindow("A");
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
      {true, "Eva", "localhost", "7077", "FJOIN_MSG_BAD_IP", "ip"},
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
      QDialog* dialog = c.join ? static_cast<QDialog*>(w.Form3) : w.Form2;
      QLineEdit* nick = c.join ? w.Form3->Edit_nick : w.Form2->Edit_nick;
      QLineEdit* portEdit = c.join ? w.Form3->Edit_port : w.Form2->Edit_port;
      Retype(nick, c.nick);
      if (c.join) Retype(w.Form3->Edit_ip, c.ip);
      Retype(portEdit, QString::fromStdString(c.port));
      // Focus somewhere else first, so that the check's focus shows.
      QLineEdit* other = c.join ? w.Form3->Edit_ip : w.Form2->Edit_nick;
      other->setFocus();
      QTest::keyClick(portEdit, Qt::Key_Return);
      focused = qobject_cast<QLineEdit*>(dialog->focusWidget());
      if (*c.message == '\0') {
        waiting = !w.Timer1->isActive() && w.CurrentConnection() != nullptr;
        if (c.join) {
          EXPECT_TRUE(WaitFor([&] { return boxes.size() == 1; })) << row;
          EXPECT_EQ(w.Form3->height(), TForm3::kShrunkHeight) << row;
        } else {
          EXPECT_EQ(w.Form2->height(), TForm2::kExtendedHeight);
          QTest::keyClick(portEdit, Qt::Key_Return);  // Enter now cancels the waiting server
          EXPECT_EQ(w.Form2->height(), TForm2::kCancelledHeight);
          EXPECT_TRUE(w.Form2->Button_vytvorit->isEnabled());
        }
      }
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Click(c.join ? w.Image_pripojit : w.Image_vytvorit);
    if (*c.message != '\0') {
      ASSERT_EQ(boxes.size(), 1u) << row;
      EXPECT_EQ(boxes[0].title, Lookup("GLOBAL_MSG_TITLE_WARINING")) << row;
      EXPECT_EQ(boxes[0].text, Lookup(c.message)) << row;
      EXPECT_EQ(boxes[0].icon, TMsgIcon::Warning) << row;
      const std::string f = c.focus;
      QLineEdit* expected = f == "nick" ? (c.join ? w.Form3->Edit_nick : w.Form2->Edit_nick)
                            : f == "ip" ? w.Form3->Edit_ip
                                        : (c.join ? w.Form3->Edit_port : w.Form2->Edit_port);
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
  EXPECT_EQ(w.settings.nick, "Eva");
  EXPECT_EQ(w.settings.joinIpAddress, "127.000.0.01");
  EXPECT_EQ(w.settings.joinPort, port);
  EXPECT_EQ(w.settings.createPort, port);
  WhenModal([&] {
    EXPECT_EQ(w.Form3->Edit_ip->text(), "127.000.0.01");
    EXPECT_EQ(w.Form3->focusWidget(), w.Form3->Edit_ip) << "with a nick remembered the address comes next";
    EXPECT_EQ(w.Form3->height(), TForm3::kShrunkHeight);
    QTest::keyClick(w.Form3->Edit_nick, Qt::Key_Escape);
  });
  Click(w.Image_pripojit);
}

TEST_F(Connect, ClosingAWaitingDialogReleasesItsConnection) {
  TForm1& w = NewWindow("A");
  const std::uint16_t port = FreePort();
  // A server closed while it waits: the port is free again, the object gone.
  WhenModal([&] {
    Retype(w.Form2->Edit_nick, "Eva");
    Retype(w.Form2->Edit_port, QString::number(port));
    Click(w.Form2->Button_vytvorit);
    EXPECT_NE(w.CurrentConnection(), nullptr);
    EXPECT_FALSE(w.Form2->Label_hlaska->visibleRegion().isEmpty());
    QTest::keyClick(w.Form2->Button_zrusit, Qt::Key_Escape);
  });
  Click(w.Image_vytvorit);
  EXPECT_EQ(w.CurrentConnection(), nullptr);
  TSocket probe;
  probe.Create();
  EXPECT_FALSE(probe.Connect("127.0.0.1", port, 1000)) << "nobody listens any more";

  // A join closed while its connect is pending: a listener that never
  // accepts leaves the connect pending until the dialog is closed.
  TSocket listener;
  ASSERT_TRUE(listener.Create() && listener.Bind("127.0.0.1", 0) && listener.Listen(1));
  WhenModal([&] {
    Retype(w.Form3->Edit_ip, "127.0.0.1");
    Retype(w.Form3->Edit_port, QString::number(listener.LocalPort()));
    Click(w.Form3->Button_pripojit);
    EXPECT_EQ(w.Form3->height(), TForm3::kExtendedHeight);
    EXPECT_FALSE(w.Form3->Button_pripojit->isEnabled());
    EXPECT_TRUE(w.Form3->Edit_ip->isReadOnly());
    QTest::keyClick(w.Form3->Edit_ip, Qt::Key_Return);  // does nothing while pending
    QTest::keyClick(w.Form3->Edit_ip, Qt::Key_Escape);
  });
  Click(w.Image_pripojit);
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
  TForm1& w = NewWindow("A");
  WhenModal([&] {
    const std::vector<std::string> addresses = LocalIPv4Addresses();
    const QString shown = w.Form2->Label_adresy->text();
    for (const std::string& address : addresses) {
      EXPECT_TRUE(w.Form2->Label_adresy->toolTip().contains(QString::fromStdString(address)));
      EXPECT_NE(address, "127.0.0.1");
    }
    if (!addresses.empty()) {
      EXPECT_TRUE(shown.startsWith(QString::fromStdString(addresses[0])));
    }
    EXPECT_EQ(w.Form2->Label_adresy_nadpis->text().toStdString(), Lookup("FCREATE_CAP_LABEL_ADDRESSES"));
    EXPECT_EQ(w.Form2->windowTitle().toStdString(), Lookup("FCREATE_CAP_FORM"));
    QTest::keyClick(w.Form2, Qt::Key_Escape);
  });
  Click(w.Image_vytvorit);
}

}  // namespace
