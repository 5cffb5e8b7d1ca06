// The main window on the screen it runs on (MORVANE_TEST_SCREEN names one of
// tests/app/screens: a 1366 x 768 laptop, a 1920 x 1080 screen, a screen at
// 200 %): placed on it, laid out at every size it can take without a control
// leaving the window or covering another, the board played by clicks at each
// of those sizes, drawn for the screen's pixels, and a kept place that lies
// off the screen brought back onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QScreen>
#include <QTest>

#include "core/SettingsFile.h"
#include "tests/WaitFor.h"
#include "tests/TextFit.h"
#include "tests/app/TwoWindows.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WorkingFolder.h"
#include "view/BoardPaint.h"
#include "view/BoardView.h"
#include "view/Image.h"
#include "view/MoveList.h"

using namespace two_windows;
using test_ports::FreePort;
using test_wait::WaitFor;

namespace {

QRect ScreenArea(const QWidget& window) { return window.screen()->availableGeometry(); }

// When MORVANE_TEST_ARTIFACTS names a folder, saves a picture of the window
// there for a person to look at.
void SaveWindowPicture(QWidget& window, const std::string& name) {
  const QString folder = qEnvironmentVariable("MORVANE_TEST_ARTIFACTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  window.grab().save(folder + "/layout-" + window.screen()->name() + "-" + QString::fromStdString(name) +
                     ".png");
}

// The window's visible controls that show at least in part. The board
// image is left out: it is the canvas under the board area, and the move
// list, the labels and the menu lie on it by design.
std::vector<QWidget*> ShownControls(QWidget& window, const QWidget* canvas) {
  std::vector<QWidget*> shown;
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow() && child->isVisible() && child != canvas &&
        child->geometry().intersects(window.rect()))
      shown.push_back(child);
  return shown;
}

using TPairs = std::set<std::pair<QWidget*, QWidget*>>;

TPairs Overlapping(const std::vector<QWidget*>& controls) {
  TPairs pairs;
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      if (controls[i]->geometry().intersects(controls[j]->geometry()))
        pairs.insert(std::minmax(controls[i], controls[j]));
  return pairs;
}

std::string Name(const QWidget* control) {
  return std::string(control->metaObject()->className()) + " " + control->objectName().toStdString() +
         " at " + std::to_string(control->x()) + "," + std::to_string(control->y()) + " " +
         std::to_string(control->width()) + "x" + std::to_string(control->height());
}

class WindowLayout : public TwoWindows {
 protected:
  // Every control that shows lies wholly inside the window, and no two of
  // them cover each other unless they do in the designed window too
  // (`designed`: the header's labels, whose boxes overlap where their texts
  // do not).
  void ExpectLaidOut(TWindowDriver& w, const TPairs& designed, const std::string& size,
                     bool boardShown = true) {
    SCOPED_TRACE(size);
    const std::vector<QWidget*> shown = ShownControls(w.Window(), w.BoardImage());
    for (QWidget* control : shown)
      EXPECT_TRUE(w.Window().rect().contains(control->geometry())) << Name(control) << " leaves the window";
    for (const auto& [a, b] : Overlapping(shown))
      EXPECT_TRUE(designed.count({a, b}) == 1) << Name(a) << " covers " << Name(b);
    // The board canvas has a pixel for each of the screen's (at least one
    // for each designed one), and the squares of the board as drawn fit the
    // image the window shows.
    const QImage& canvas = w.BoardImage()->picture();
    const double ratio = std::max(1.0, w.BoardImage()->Scale() * w.Window().devicePixelRatioF());
    EXPECT_DOUBLE_EQ(canvas.devicePixelRatio(), ratio);
    EXPECT_EQ(canvas.size(), (QSizeF(w.BoardImage()->size()) / w.BoardImage()->Scale() * ratio).toSize());
    // The pieces come from their pictures of twice the pixels where the
    // canvas has more pixels than designed.
    EXPECT_DOUBLE_EQ(w.View().DrawnPicture(kKing, kWhite).devicePixelRatio(), ratio > 1 ? 2.0 : 1.0);
    // The board is drawn at the scale of the window: squares that stay
    // empty in the game played show their colour where the window shows
    // them.
    const QImage shownBoard = w.BoardImage()->grab().toImage();
    for (const char* name : {"a3", "b4", "h4", "h6"}) {
      if (!boardShown) break;
      const TSquare square = Square(name);
      const TPoint corner = w.View().geometry.SquareCorner(square.column, square.row, w.Board().ownColour);
      const int half = w.View().geometry.squareSize / 2;
      const QPoint at =
          w.OnImage(w.BoardImage(), corner.x + half, corner.y + half) * shownBoard.devicePixelRatio();
      const bool light = square.row % 2 == square.column % 2;
      const QColor colour = BoardColour(light ? w.View().display.color2 : w.View().display.color1);
      EXPECT_EQ(QColor(shownBoard.pixel(at)), colour) << name;
    }
    SaveWindowPicture(w.Window(), size);
  }
};

TEST_F(WindowLayout, AGameFitsAndPlaysAtEverySize) {
  TWindowDriver& a = NewWindow("a");
  TWindowDriver& b = NewWindow("b");
  const QRect screen = ScreenArea(a.Window());
  // A first start: the designed size fits each of these screens, centred.
  EXPECT_EQ(a.Window().size(), QSize(TMainWindow::kWidth, TMainWindow::kClosedHeight));
  EXPECT_TRUE(screen.contains(a.Window().frameGeometry()));
  EXPECT_LE(std::abs((a.Window().frameGeometry().center() - screen.center()).x()), 1);

  ConnectPair(a, b, FreePort());
  ASSERT_TRUE(WaitFor([&] { return a.Chat().Shown() == TChatPanel::kHeight; })) << "the chat area opens";
  // The window grew with the chat area, moving up where the screen ends
  // below it.
  EXPECT_EQ(a.Window().height(), TMainWindow::kDesignedHeight);
  EXPECT_TRUE(screen.contains(a.Window().frameGeometry()));
  // Between games the server's colour box shows its whole text at any scale.
  for (const QSize size : {QSize(900, 760), a.Window().minimumSize()}) {
    a.Window().resize(size.boundedTo(screen.size()));
    EXPECT_GE(a.ColourBox()->width(), a.ColourBox()->sizeHint().width()) << a.Window().width();
  }
  a.Window().resize(TMainWindow::kWidth, TMainWindow::kDesignedHeight);
  StartGame(a, b, true);
  // Captured pieces beside the board, the move list, the clocks.
  PlayLine(a, b, "e2e4 d7d5 e4d5 d8d5");

  const TPairs designed = Overlapping(ShownControls(a.Window(), a.BoardImage()));
  for (const auto& [first, second] : designed)
    EXPECT_TRUE(first->inherits("QLabel") && second->inherits("QLabel"))
        << Name(first) << " covers " << Name(second);
  ExpectLaidOut(a, designed, "designed");

  // The smallest window, chat line included, fits a 1366 x 768 screen with
  // a panel of 40 pixels and a title bar of 30.
  const QSize smallest = a.Window().minimumSize();
  EXPECT_LE(smallest.width(), 1366);
  EXPECT_LE(smallest.height() + 30, 728);

  // Sizes the player may give it, and a move played by clicks at each: the
  // board's squares are found at every scale.
  const struct {
    const char* name;
    QSize size;
    const char* white;
    const char* black;
  } sizes[] = {
      {"smallest", smallest, "b1c3", "d5a5"},
      {"wide", QSize(screen.width() - 10, 700), "g1f3", "c8g4"},
      {"narrow and tall", QSize(smallest.width(), screen.height() - 40), "f1e2", "b8c6"},
      {"the screen's height", QSize(1000, screen.height() - 40), "e1g1", "e8c8"},
  };
  for (const auto& s : sizes) {
    a.Window().resize(s.size.boundedTo(screen.size()));
    ExpectLaidOut(a, designed, s.name);
    const double scale = a.BoardImage()->Scale();
    EXPECT_LE(std::lround(TMainWindow::kWidth * scale), a.Window().width()) << s.name;
    // White's move in the list's first row shows its position; a click on
    // the board brings the game back.
    QTest::mouseClick(a.MoveListImage(), Qt::LeftButton, {},
                      a.OnImage(a.MoveListImage(), TMoveList::kWhiteX + 10, TMoveList::kRowHeight + 12));
    EXPECT_TRUE(a.View().reviewing) << s.name;
    EXPECT_EQ(a.MoveList().viewedHalf, 1) << s.name;
    ClickSquare(a, "a3");
    EXPECT_FALSE(a.View().reviewing) << s.name;
    PlayLine(a, b, std::string(s.white) + " " + s.black);
  }
  EXPECT_EQ(a.Board().moveTexts.size(), 6u) << "every move was taken by clicks";
  EXPECT_EQ(a.Board().moveTexts.back()[kBlack], "O-O-O");

  // Maximised: the board area as large as the screen's height allows.
  a.Window().showMaximized();
  ASSERT_TRUE(WaitFor([&] { return a.Window().isMaximized() && a.Window().frameGeometry() == screen; }));
  const QSize maximised = a.Window().size();
  ExpectLaidOut(a, designed, "maximised");

  // A disconnect (leaving the game) shuts the chat area: the board area
  // (the menu background now) takes the height back where the window could
  // not shrink.
  answer = [](const TBox&) { return TMsgResult::Yes; };
  Click(a.Menu().disconnect);
  ASSERT_TRUE(WaitFor([&] { return a.Chat().Shown() == 0 && b.Chat().Shown() == 0; }));
  AnswerOpenBoxes();
  EXPECT_FALSE(a.Window().rect().intersects(a.Chat().messageLine->geometry()));
  EXPECT_EQ(a.Window().size(), maximised) << "a maximised window keeps its size";
  ExpectLaidOut(a, designed, "maximised-shut", false);
  EXPECT_EQ(b.Window().height(), TMainWindow::kClosedHeight) << "the window shrinks by what it grew";
}

// Every text of the main window shows whole in each language: connected
// with the colour choice shown, then with a game running. A picture of each
// goes to the artifacts.
TEST_F(WindowLayout, TextsShowWholeInEachLanguage) {
  auto [a, b] = QuietPair();
  for (const char* code : {"sk", "en"}) {
    ASSERT_TRUE(a->LoadLanguage(code));
    ASSERT_FALSE(a->ColourBox()->isHidden());
    EXPECT_EQ(CutTexts(&a->Window(), true), std::vector<std::string>()) << code << " between games";
    SaveWindowPicture(a->Window(), std::string("texts-idle-") + code);
  }
  StartGame(*a, *b, true);
  for (const char* code : {"sk", "en"}) {
    ASSERT_TRUE(a->LoadLanguage(code));
    EXPECT_EQ(CutTexts(&a->Window(), true), std::vector<std::string>()) << code << " in a game";
    SaveWindowPicture(a->Window(), std::string("texts-game-") + code);
  }
}

// A window started with what the settings file kept of it.
class KeptPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Enter({"lng", "gfx"}));
    folder_.HandleBoxes([](const TMessageBox&) { return TMsgResult::Ok; });
  }
  void TearDown() override {
    window.reset();
    folder_.Leave();
  }
  void Start(const std::string& settings) {
    std::ofstream(kSettingsFileName, std::ios::binary) << settings;
    window = std::make_unique<TWindowDriver>();
    window->Window().show();
    ASSERT_TRUE(window->Started());
  }

  std::unique_ptr<TWindowDriver> window;

 private:
  TWorkingFolder folder_;
};

TEST_F(KeptPlace, OffTheScreenComesBackAndIsWrittenAgain) {
  const struct {
    const char* settings;
    QSize size;
  } cases[] = {
      // Kept on a wider screen, far to the right and above: back on this one.
      {"window_x = 5000;\r\nwindow_y = -3000;\r\nwindow_width = 1000;\r\nwindow_height = 600;\r\n",
       {1000, 600}},
      // Larger than this screen: shrunk to it.
      {"window_x = 40;\r\nwindow_y = 30;\r\nwindow_width = 4000;\r\nwindow_height = 3000;\r\n", {0, 0}},
      // An older file, which keeps the corner alone: the designed size.
      {"window_x = -900;\r\nwindow_y = 20;\r\n", {TMainWindow::kWidth, TMainWindow::kClosedHeight}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    Start(std::string("language = en;\r\n") + c.settings);
    const QRect screen = ScreenArea(window->Window());
    EXPECT_TRUE(screen.contains(window->Window().frameGeometry()));
    if (!c.size.isEmpty()) EXPECT_EQ(window->Window().size(), c.size);
    const QRect placed = window->Window().geometry();
    window.reset();
    const std::string joined = *ReadJoinedFile(kSettingsFileName);
    EXPECT_EQ(SettingInt(joined, "window_width"), placed.width());
    EXPECT_EQ(SettingInt(joined, "window_height"), placed.height());
    EXPECT_EQ(SettingInt(joined, "window_maximized"), 0);
  }
}

TEST_F(KeptPlace, MaximisedStaysSoAndKeepsItsOwnSize) {
  Start(
      "window_x = 20;\r\nwindow_y = 10;\r\nwindow_width = 900;\r\nwindow_height = 560;\r\nwindow_maximized = "
      "1;\r\n");
  ASSERT_TRUE(WaitFor([&] { return window->Window().isMaximized(); }));
  window.reset();
  const std::string joined = *ReadJoinedFile(kSettingsFileName);
  EXPECT_EQ(SettingInt(joined, "window_maximized"), 1);
  EXPECT_EQ(SettingInt(joined, "window_x"), 20);
  EXPECT_EQ(SettingInt(joined, "window_width"), 900);
  EXPECT_EQ(SettingInt(joined, "window_height"), 560);
}

}  // namespace
