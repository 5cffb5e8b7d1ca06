// Two (or more) main windows in one process, each with its own connection
// over 127.0.0.1, driven as players drive them: clicks on the menu pictures,
// the buttons and the board, keys typed into the dialogs' edits and the
// message line. Message boxes go to the fixture's box handler, which records
// every box and answers it from the event loop (OK, or what `answer` says
// for a question).
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <linux/sockios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "tests/app/WindowDriver.h"
#include "core/DiagLog.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "net/Connection.h"
#include "net/Socket.h"
#include "play/JoinDialog.h"
#include "play/CreateServerDialog.h"
#include "view/BoardView.h"
#include "view/MoveAnimation.h"
#include "rules/Board.h"
#include "tests/TestPorts.h"
#include "tests/WaitFor.h"
#include "tests/app/WorkingFolder.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace two_windows {

using namespace std::chrono_literals;

struct TBox {
  QWidget* window;  // the main window the box belongs to
  std::string title;
  std::string text;
  TMsgIcon icon;
  TMsgButtons buttons;
};

using test_ports::FreePort;

// The English text of a translation key, as the program's file has it.
inline std::string Lookup(const char* key) { return LookupText(*ReadJoinedFile(TranslationPath("en")), key); }

// A chat line without a speaker, as the window writes it after the time.
inline std::string Notice(const char* key, const std::string& value = {}) {
  return ": " + TextWithValue(Lookup(key), value);
}

// Types `text` key by key; characters beyond ASCII come as the keyboard
// layout would send them, as text without a key code of their own.
inline void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 128)
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Types `text` into an edit in place of what it holds, as a player would.
inline void Retype(QWidget* edit, const QString& text) {
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  Type(edit, text);
}

inline void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

using test_wait::WaitFor;

// Runs `script` as soon as the next modal dialog is up (see
// ClickThroughDialog). A dialog still open after the limit is closed, so
// that a fault does not hang the test.
inline void WhenModal(std::function<void()> script) {
  QTimer::singleShot(0, [script = std::move(script)] {
    QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    script();
    if (dialog == nullptr || !dialog->isVisible()) return;
    auto* limit = new QTimer(dialog);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, dialog, [dialog] {
      ADD_FAILURE() << "dialog left open: " << dialog->windowTitle().toStdString();
      dialog->reject();
    });
    QObject::connect(dialog, &QDialog::finished, limit, &QObject::deleteLater);
    limit->start(10000);
  });
}

// Clicks `widget`, which opens a dialog (window-modal, with no event loop
// of its own), and returns once no dialog is open any more: a script given
// to WhenModal has done its work and closed it.
inline void ClickThroughDialog(QWidget* widget) {
  Click(widget);
  WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 20000ms);
}

// The column and row of a square name such as "e4" (row 1 is rank 8).
inline TSquare Square(std::string_view name) {
  return {static_cast<uint8_t>(name[0] - 'a' + 1), static_cast<uint8_t>(9 - (name[1] - '0'))};
}

// A diagnostic log of the test's own for some windows, in a file of the
// working folder, for a test to wait on a line the windows write. The
// windows go back to the program's log when it ends.
class TTestLog {
 public:
  TTestLog(std::string path, std::initializer_list<TWindowDriver*> windows)
      : path_(std::move(path)), windows_(windows) {
    EXPECT_TRUE(log_.Open(path_));
    for (TWindowDriver* window : windows_) window->SetDiagLog(&log_);
  }
  ~TTestLog() {
    for (TWindowDriver* window : windows_) window->SetDiagLog(&ProgramLog());
  }
  TTestLog(const TTestLog&) = delete;
  TTestLog& operator=(const TTestLog&) = delete;

  // A line holds `text` ("A connector dropped").
  bool Holds(std::string_view text) const {
    std::ifstream file(path_);
    const std::string lines((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return lines.find(text) != std::string::npos;
  }

 private:
  std::string path_;
  std::vector<TWindowDriver*> windows_;
  TDiagLog log_;
};

class TwoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Enter({"lng", "gfx", "snd"}));
    folder_.HandleBoxes([this](const TMessageBox& box) {
      boxes.push_back({box.parent != nullptr ? box.parent->window() : nullptr, box.title.toStdString(),
                       box.text.toStdString(), box.icon, box.buttons});
      if (whileBoxOpen) std::exchange(whileBoxOpen, nullptr)();
      if (box.buttons == TMsgButtons::YesNo) return answer ? answer(boxes.back()) : TMsgResult::No;
      return TMsgResult::Ok;
    });
  }

  void TearDown() override {
    windows_.clear();
    folder_.Leave();
  }

  TWindowDriver& NewWindow(const std::string& name) {
    windows_.push_back(std::make_unique<TWindowDriver>());
    TWindowDriver& window = *windows_.back();
    window.SetLogName(name);
    // Each window is an installation of its own, with its own identity
    // and its own verified players.
    window.Trust().identityFile = name + ".identity.key";
    window.Trust().knownPlayersFile = name + ".known-players.txt";
    window.Window().show();
    // Servers made by the tests stay off the home router (a test that is
    // about that turns it on again).
    window.Settings().portMapping = false;
    return window;
  }

  // Types `port` into the open create-server dialog and clicks Create; true
  // once the server listens. A port that a parallel test took meanwhile
  // makes the dialog report that the server cannot be made: that box is
  // taken back, and false returned, for the caller to try another port.
  bool CreateServer(TWindowDriver& server, const char* nick, std::uint16_t port) {
    Retype(server.CreateServerDialog()->nickEdit, QString::fromUtf8(nick));
    Retype(server.CreateServerDialog()->portEdit, QString::number(port));
    const std::size_t boxesBefore = boxes.size();
    Click(server.CreateServerDialog()->createButton);
    EXPECT_EQ(server.CreateServerDialog()->height(), TCreateServerDialog::kExtendedHeight);
    // A person takes longer than the server's worker needs to listen; a test
    // does not.
    EXPECT_TRUE(WaitFor([&] {
      const TConnection* attempt = server.CreateServerDialog()->Attempt();
      return attempt == nullptr || attempt->listening.load();
    }));
    if (server.CreateServerDialog()->Attempt() != nullptr) return true;
    EXPECT_EQ(boxes.size(), boxesBefore + 1);
    if (boxes.size() == boxesBefore + 1 && boxes.back().text == Lookup("FCREATE_MSG_NO_SERVER"))
      boxes.pop_back();
    return false;
  }

  // The server player creates a server on a free port and the client player
  // joins it; returns once both show the other's nick.
  void ConnectPair(TWindowDriver& server, TWindowDriver& client, std::uint16_t port,
                   const char* serverNick = "Alica", const char* clientNick = "Boris",
                   const char* address = "127.0.0.1") {
    StartPair(server, client, port, serverNick, clientNick, address);
    // The labels may still show the nicks of an earlier connection: the new
    // connection objects know the nicks once they have arrived. A long nick
    // is shown elided, whole in the tool tip.
    const auto hasNick = [](const TWindowDriver& window) {
      return Connected(window) && window.Connection() && !window.Connection()->opponentNick.empty() &&
             (window.OpponentNickLabel()->text() == FromUtf8(window.Connection()->opponentNick) ||
              window.OpponentNickLabel()->toolTip() == FromUtf8(window.Connection()->opponentNick));
    };
    // A joiner whose host offered the upgrade waits for its answer as long as a
    // slow path needs: a test that stops the answer waits that long.
    ASSERT_TRUE(WaitFor([&] { return hasNick(server) && hasNick(client); }, 15000ms));
  }

  // Alica's server ("A") and Boris's client ("B"), connected, without
  // animation unless a test wants it.
  std::pair<TWindowDriver*, TWindowDriver*> QuietPair() {
    TWindowDriver* server = &NewWindow("A");
    TWindowDriver* client = &NewWindow("B");
    for (TWindowDriver* w : {server, client}) w->View().display.animateMoves = false;
    ConnectPair(*server, *client, FreePort());
    return {server, client};
  }

  // The two players' clicks of ConnectPair, without waiting for the link.
  void StartPair(TWindowDriver& server, TWindowDriver& client, std::uint16_t port,
                 const char* serverNick = "Alica", const char* clientNick = "Boris",
                 const char* address = "127.0.0.1") {
    // The scripts run from the event loop, after this function has returned:
    // they keep copies of what they use.
    WhenModal([this, &server, &client, port, serverNick, clientNick, address]() mutable {
      for (int attempt = 0; !CreateServer(server, serverNick, port); ++attempt) {
        ASSERT_LT(attempt, 20) << "no server could be created";
        port = FreePort();
      }
      // The client joins the server, or whatever sits on the path to it. The
      // join dialog's script runs after this one has returned: it keeps its
      // own copy of the port.
      const std::uint16_t joined = joinVia ? joinVia(port) : port;
      WhenModal([&client, clientNick, address, joined] {
        Retype(client.JoinDialog()->nickEdit, QString::fromUtf8(clientNick));
        Retype(client.JoinDialog()->addressEdit, address);
        Retype(client.JoinDialog()->portEdit, QString::number(joined));
        QTest::keyClick(client.JoinDialog()->portEdit, Qt::Key_Return);
      });
      Click(client.Menu().join);
    });
    Click(server.Menu().createServer);
  }

  static std::vector<std::string> ChatLines(const TWindowDriver& window) {
    std::vector<std::string> lines;
    for (const QString& line : window.Chat().log->toPlainText().split('\n'))
      lines.push_back(line.toStdString());
    return lines;
  }
  // The chat line without its time stamp "[hh:mm:ss]".
  static std::string Untimed(const std::string& line) { return line.size() > 10 ? line.substr(10) : line; }
  static std::string LastChat(const TWindowDriver& window) { return Untimed(ChatLines(window).back()); }
  // The chat lines from the `from`-th on, without their time stamps.
  static std::vector<std::string> ChatSince(const TWindowDriver& window, std::size_t from) {
    const std::vector<std::string> lines = ChatLines(window);
    std::vector<std::string> untimed;
    for (std::size_t i = from; i < lines.size(); ++i) untimed.push_back(Untimed(lines[i]));
    return untimed;
  }

  static bool Connected(const TWindowDriver& window) {
    return window.Menu().createServer->isHidden() && !window.Menu().disconnect->isHidden() &&
           window.Chat().messageLine->isEnabled() && window.Pump().Timer()->isActive();
  }
  static bool NotConnected(const TWindowDriver& window) {
    return !window.Menu().createServer->isHidden() && !window.Menu().join->isHidden() &&
           window.Menu().disconnect->isHidden() && window.Menu().game->isHidden() &&
           !window.Chat().messageLine->isEnabled() && !window.Pump().Timer()->isActive() &&
           window.ScoreLabel()->isHidden();
  }

  // ---- Games ----

  static bool Running(const TWindowDriver& window) { return window.Match().GameRunning(); }
  static bool Idle(const TWindowDriver& window) { return !window.BoardBusy() && !window.Match().Busy(); }

  // Both players click the start button, the server first, with the
  // server's colour chosen by its check box. Returns when both play.
  void StartGame(TWindowDriver& server, TWindowDriver& client, bool serverWhite) {
    if (server.ColourBox()->isChecked() != serverWhite) Click(server.ColourBox());
    ASSERT_EQ(server.ColourBox()->isChecked(), serverWhite);
    Click(server.Menu().game);
    Click(client.Menu().game);
    ASSERT_TRUE(WaitFor([&] { return Running(server) && Running(client) && Idle(server) && Idle(client); }));
  }

  // Makes `w` the active window: the keyboard and the window's keys go to
  // one window at a time, the one the player works in.
  static void Activate(TWindowDriver& w) {
    w.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.Window()));
  }

  // A left click on the middle of a square of the window's board.
  static void ClickSquare(TWindowDriver& window, std::string_view name,
                          Qt::MouseButton button = Qt::LeftButton) {
    const TSquare square = Square(name);
    const TPoint corner =
        window.View().geometry.SquareCorner(square.column, square.row, window.Board().ownColour);
    const int half = window.View().geometry.squareSize / 2;
    QTest::mouseClick(window.BoardImage(), button, {},
                      window.OnImage(window.BoardImage(), corner.x + half, corner.y + half));
  }

  // The algebraic move list of a window, row by row: "e4 e5".
  static std::vector<std::string> Moves(const TWindowDriver& window, bool algebraic = true) {
    std::vector<std::string> rows;
    for (const TMoveRow& row : algebraic ? window.Board().moveTexts : window.Board().longMoveTexts)
      rows.push_back(row[kWhite] + " " + row[kBlack]);
    return rows;
  }

  // Both boards quiet (no animation, pause or shown move), both move lists
  // the same.
  bool InStep(const TWindowDriver& a, const TWindowDriver& b) const {
    return Idle(a) && Idle(b) && Moves(a) == Moves(b) && Moves(a, false) == Moves(b, false);
  }

  // The mover plays from -> to by two clicks on its board; returns when the
  // opponent has it on its board (and has answered any end it caused).
  void Play(TWindowDriver& mover, TWindowDriver& other, std::string_view from, std::string_view to) {
    ASSERT_TRUE(mover.Board().ownTurn) << from << to;
    ClickSquare(mover, from);
    ClickSquare(mover, to);
    ASSERT_FALSE(mover.Board().ownTurn) << "the move " << from << to << " was not taken";
    ASSERT_TRUE(WaitFor([&] { return InStep(mover, other) && (other.Board().ownTurn || !Running(other)); }))
        << from << to;
  }

  // Plays "f2f3 e7e5 ..." between the two, White first; `white` is the
  // window that plays white.
  void PlayLine(TWindowDriver& white, TWindowDriver& black, std::string_view line) {
    bool whiteMoves = white.Board().ownTurn;
    for (std::size_t at = 0; at + 4 <= line.size();) {
      const std::string_view move = line.substr(at, 4);
      TWindowDriver& mover = whiteMoves ? white : black;
      TWindowDriver& other = whiteMoves ? black : white;
      Play(mover, other, move.substr(0, 2), move.substr(2, 2));
      if (HasFailure()) return;
      whiteMoves = !whiteMoves;
      at = line.find_first_not_of(' ', at + 4);
      if (at == std::string_view::npos) break;
    }
  }

  // Boxes answer from the event loop, as a player answers them: waits until
  // at least `count` have been shown, then lets the boxes already opened be
  // answered too, and returns them all.
  const std::vector<TBox>& BoxesShown(std::size_t count) {
    WaitFor([&] { return boxes.size() >= count; }, 3000ms);
    AnswerOpenBoxes();
    return boxes;
  }

  // A box is shown and answered from the event loop by a call queued when it
  // opened: a call queued now runs after those of the boxes already open.
  // Again while that brought boxes opened by the answers.
  void AnswerOpenBoxes() {
    for (std::size_t seen = boxes.size() + 1; seen != boxes.size();) {
      seen = boxes.size();
      bool ran = false;
      QTimer::singleShot(0, [&ran] { ran = true; });
      WaitFor([&] { return ran; });
    }
  }

  // Sends a chat line from `from` straight on its link and returns once `to`
  // shows it: everything `from` sent before has been handled by `to`. Returns
  // the line as `to` shows it (after its time stamp), for a test that then
  // checks that nothing else came before it.
  std::string Flush(TWindowDriver& from, TWindowDriver& to) {
    const std::string marker = "marker " + std::to_string(++markers_);
    const std::string line = " <" + from.Connection()->nick + ">: " + marker;
    EXPECT_TRUE(from.Connection()->SendChat(marker));
    EXPECT_TRUE(WaitFor([&] { return LastChat(to) == line; })) << marker;
    return line;
  }

  // ---- Messages held back ----
  // While a box or dialog is open, a window leaves what arrives in its
  // socket. These say when the peer's bytes are there, so that a test can
  // then look at whether they were (wrongly) handled.

  // Everything `from` wrote on its link has been taken by the peer's system
  // (sent and acknowledged).
  static bool Delivered(TWindowDriver& from) {
    if (!from.Connection() || from.Connection()->QueuedBytes() != 0) return false;
    const int handle = from.Connection()->DataHandle();
    int unacknowledged = 0;
    return handle >= 0 && ::ioctl(handle, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
  }
  // The peer has closed its end of `window`'s link: all it sent before is
  // in `window`'s socket.
  static bool PeerClosed(TWindowDriver& window) {
    if (!window.Connection() || window.Connection()->DataHandle() < 0) return false;
    pollfd watched{window.Connection()->DataHandle(), POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP)) != 0;
  }
  // Returns once `window`'s message pump's beat (Pump().Timer()) has fired `beats` times
  // from now: the dispatcher has looked at what waits.
  static void DispatcherBeats(TWindowDriver& window, int beats = 2) {
    QSignalSpy fired(window.Pump().Timer(), &QTimer::timeout);
    EXPECT_TRUE(WaitFor([&] { return fired.count() >= beats; }));
  }

  // Clicks `image` of `window` and returns once the boxes and dialogs that
  // the click opened (one after another) have all been answered.
  static void ClickAndSettle(TWindowDriver& window, QWidget* image) {
    Click(image);
    WaitFor([&] { return !window.Pump().BoxesOpen(); });
  }

  std::vector<TBox> boxes;
  // Runs once while the next box is open.
  std::function<void()> whileBoxOpen;
  // The answer to a Yes/No box; unset: No.
  std::function<TMsgResult(const TBox&)> answer;
  // Given the port the server listens on, the port the client joins
  // instead (a relay on the path); unset: the server's.
  std::function<std::uint16_t(std::uint16_t)> joinVia;

 private:
  int markers_ = 0;
  TWorkingFolder folder_;
  std::vector<std::unique_ptr<TWindowDriver>> windows_;
};

}  // namespace two_windows
