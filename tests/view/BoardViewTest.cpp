// The board view's set-up: the piece pictures and their checks, finding the
// image to draw on, and peer texts shown as plain text.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTextEdit>

#include "tests/view/ViewTestSupport.h"
#include "view/Dialogs.h"
#include "view/PlainText.h"

namespace {

// Carries the halt code up the stack from the halt handler to the test's catch block or
// EXPECT_THROW.
struct Halted {
  int code;
};

// Watches message boxes and halts; a halt throws so that the test goes on.
class Watch {
 public:
  // The message box lambda captures this, so a Watch has to stay at one address while it is
  // installed; copying or moving it would leave the handler writing to the old object.
  Watch() {
    previousBox_ = SetMessageBoxHandler([this](const TMessageBox& box) {
      boxes.push_back(box);
      return TMsgResult::Ok;
    });
    // Throwing unwinds the caller at the point of the halt, so nothing after the halt call runs,
    // much as if the process had ended there.
    previousHalt_ = SetHaltHandler([](int code) { throw Halted{code}; });
  }
  // Puts back what the constructor replaced, so no handler refers to a destroyed Watch. Nested
  // watches must end in reverse order, which scoping ensures.
  ~Watch() {
    SetMessageBoxHandler(previousBox_);
    SetHaltHandler(previousHalt_);
  }
  std::vector<TMessageBox> boxes;

 private:
  TMessageBoxHandler previousBox_;
  THaltHandler previousHalt_;
};

struct PictureCase {
  const char* name;
  std::vector<QString> missing;                      // files removed from gfx/
  std::optional<std::pair<QString, QSize>> resized;  // a file rewritten at that size
  QString reported;                                  // the message text, empty: accepted
};

TEST(LoadPieces, ReportsTheFirstBadPictureAndHalts) {
  // The limits are tried on both sides: 50 by 50 is accepted, while 51 in either direction is
  // refused. In the last case the white pawn is oversized and the black queen missing, yet the
  // pawn is reported. So each file is checked completely in turn, pawns ahead of queens, instead
  // of all files being checked for existence first.
  const PictureCase cases[] = {
      {"all_present", {}, {}, ""},
      {"first_missing_is_reported",
       {"gfx/white_queen.bmp", "gfx/black_pawn.bmp", "gfx/white_king.bmp"},
       {},
       "Missing picture gfx/black_pawn.bmp!"},
      {"last_missing", {"gfx/white_king.bmp"}, {}, "Missing picture gfx/white_king.bmp!"},
      {"too_wide", {}, {{"gfx/white_knight.bmp", QSize(51, 40)}}, "Picture gfx/white_knight.bmp is too big!"},
      {"too_high", {}, {{"gfx/black_rook.bmp", QSize(30, 51)}}, "Picture gfx/black_rook.bmp is too big!"},
      {"square_size_fits", {}, {{"gfx/white_knight.bmp", QSize(50, 50)}}, ""},
      {"missing_before_oversized",
       {"gfx/black_queen.bmp"},
       {{"gfx/white_pawn.bmp", QSize(60, 60)}},
       "Picture gfx/white_pawn.bmp is too big!"},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWorkingFolder folder;
    for (const QString& file : c.missing) ASSERT_TRUE(QFile::remove(file));
    if (c.resized)
      WritePicture(c.resized->first, c.resized->second.width(), c.resized->second.height(), qRgb(1, 2, 3));

    // Created anew for each case, so the count of one box below covers this case alone.
    Watch watch;
    TImage image;
    TBoardView view(&image, TestText);
    // Stays empty when nothing halts, which keeps that apart from a halt with code 0, the code
    // expected below.
    std::optional<int> halted;
    try {
      view.LoadPieces();
    } catch (const Halted& halt) {
      halted = halt.code;
    }
    if (c.reported.isEmpty()) {
      EXPECT_TRUE(watch.boxes.empty());
      EXPECT_FALSE(halted.has_value());
      EXPECT_TRUE(view.ready);
      continue;
    }
    // Must be an ASSERT, since the lines below index the first box.
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(watch.boxes[0].title, "Error");
    EXPECT_EQ(watch.boxes[0].text, c.reported);
    EXPECT_EQ(watch.boxes[0].icon, TMsgIcon::Error);
    EXPECT_EQ(halted, std::optional<int>(0));
    EXPECT_FALSE(view.ready);
  }
}

TEST(LoadPieces, BottomLeftPixelColourBecomesTransparent) {
  TWorkingFolder folder;
  // A picture whose background is green wherever it appears, not only in
  // the corner, with a blue body.
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(qRgb(0, 0, 255));
  // QImage counts rows from the top, so y = 9 is the bottom row of this 10-pixel picture and (0,
  // 9) its bottom left corner.
  for (int i = 0; i < 10; ++i) picture.setPixel(i, 9, qRgb(0, 255, 0));
  picture.setPixel(5, 2, qRgb(0, 255, 0));
  picture.save("gfx/black_bishop.bmp", "BMP");

  TImage image;
  TBoardView view(&image, TestText);
  view.LoadPieces();
  const QImage& loaded = view.Picture(kBishop, kBlack);
  EXPECT_EQ(qAlpha(loaded.pixel(0, 9)), 0);
  EXPECT_EQ(qAlpha(loaded.pixel(5, 2)), 0);
  // The OR forces the alpha byte to 255, so this compares colour only; the next line checks the
  // alpha itself.
  EXPECT_EQ(loaded.pixel(5, 3) | 0xFF000000u, qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(loaded.pixel(5, 3)), 255);
}

TEST(AttachSurface, FindsTheFormsImageOrHalts) {
  TWorkingFolder folder;
  {
    // The first image control of the program's window is taken and cleared.
    QWidget form;
    auto* first = new TImage(&form);
    new TImage(&form);
    first->resize(60, 40);
    first->picture().fill(Qt::red);
    TBoardView view(nullptr, TestText);
    view.AttachSurface();
    EXPECT_EQ(view.surface(), first);
    EXPECT_EQ(first->picture().size(), QSize(60, 40));
    EXPECT_EQ(first->picture().pixel(30, 20), form.palette().color(QPalette::Button).rgb());
    // Bound once: a second call changes nothing.
    first->picture().fill(Qt::red);
    view.AttachSurface();
    EXPECT_EQ(first->picture().pixel(30, 20), qRgb(255, 0, 0));
  }
  {
    // A window without an image control.
    QWidget form;
    Watch watch;
    TBoardView view(nullptr, TestText);
    // The form of the block above was destroyed with its child images at the closing brace, so
    // they cannot be found here.
    EXPECT_THROW(view.AttachSurface(), Halted);
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(watch.boxes[0].text, QString::fromUtf8("Chybná aplikácia - nebola nájdená grafická plocha!"));
  }
}

TEST(CheckNotice, GoesToTheWindowsNoticeWithoutABox) {
  struct Case {
    const char* name;
    bool notice;
    std::string text;
    bool shown;
  };
  const Case cases[] = {
      {"shown", true, "Check!", true},
      {"switched_off", false, "Check!", false},
      {"no_text_in_the_language", true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWorkingFolder folder;
    TImage image;
    // Answers one key only; every other lookup gets an empty string.
    TBoardView view(&image,
                    [&](std::string_view key) { return key == "FCHESS_MSG_CHESS" ? c.text : std::string(); });
    TBoard board(&view);
    // White's king on e1 is checked by a rook on e8 and can step aside.
    board.ownColour = kWhite;
    view.display.checkNotice = c.notice;
    // Columns count from a and rows from the eighth rank down, so (5, 8) is e1, (5, 1) is e8 and
    // (1, 1) is a8.
    Put(board, 5, 8, kKing, kWhite);
    Put(board, 5, 1, kRook, kBlack);
    Put(board, 1, 1, kKing, kBlack);
    board.ComputeThreats();
    std::vector<std::string> notices;
    view.checkNoticeShown = [&](std::string_view text) { notices.emplace_back(text); };
    Watch watch;
    EXPECT_EQ(board.Evaluate(), TOutcome::GoesOn);
    // Runs events already queued, so a box or notice posted for later would be seen by the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.boxes.empty());
    EXPECT_EQ(notices, c.shown ? std::vector<std::string>{"Check!"} : std::vector<std::string>{});
  }
}

TEST(PlainText, PeerTextsAreNeverMarkup) {
  const std::string nick = "<b>Eve</b> &amp; <img src=x>";
  QLabel label;
  // Starting from rich text proves that SetPlainText switches the format itself.
  label.setTextFormat(Qt::RichText);
  SetPlainText(&label, nick);
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  EXPECT_EQ(label.text().toStdString(), nick);

  QTextEdit log;
  AppendPlainText(&log, "12:00 Eve: <i>hi</i>");
  AppendPlainText(&log, "12:01 Eve: ž & <br>");
  // Markup that had been interpreted would lose its tags here; the newline separates the two
  // appended paragraphs.
  EXPECT_EQ(log.toPlainText(), QString::fromUtf8("12:00 Eve: <i>hi</i>\n12:01 Eve: ž & <br>"));
}

}  // namespace
