// The move list panel: paging, arrows, the blue mark of the move on the board
// and the light-blue mark under the pointer, clicks that show past positions,
// and the state resets around games.
#include <string>

#include <gtest/gtest.h>

#include "tests/view/ViewTestSupport.h"
#include "view/MoveList.h"

namespace {

const QColor kBlue(0, 0, 255);
const QColor kLightBlue(110, 175, 255);

std::string Numbered(const char* prefix, int n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

class MoveList : public ::testing::Test, public TBoardFixture {
 protected:
  MoveList() : list(*board, view, panel, TestText) {
    list.SetCapacity(false);
    board->ownColour = kWhite;
    game.running = true;
    board->StartHistory();
    list.OnConnected();
    list.OnGameStart();
  }

  // Plays `count` half-moves the way the game does: the texts, the history,
  // then the move list's bookkeeping. White's move of move n is "Wn",
  // black's "Bn"; the long texts are "LWn" and "LBn".
  void Play(int count) {
    for (int i = 0; i < count; ++i) {
      const int ply = static_cast<int>(board->moves.size()) + 1;
      const int n = (ply + 1) / 2;
      const bool white = ply % 2 == 1;
      if (white) {
        board->moveTexts.push_back({"", Numbered("W", n)});
        board->longMoveTexts.push_back({"", Numbered("LW", n)});
      } else {
        board->moveTexts.back()[kBlack] = Numbered("B", n);
        board->longMoveTexts.back()[kBlack] = Numbered("LB", n);
      }
      board->moves.push_back(TMove{{1, 2}, {1, 3}});
      board->RecordPosition();
      list.AfterHalfMove(white);
    }
  }

  const QImage& Panel() const { return panel.picture(); }
  // Whether the panel shows `text` at (x, y) in `colour`.
  bool Shows(int x, int y, const QString& text, QColor colour = Qt::black, bool bold = false) const {
    return ShowsAt(Panel(), x, y, ReferenceText(text, 13, bold, colour, Face()));
  }
  bool ShowsRow(int r, int n, QColor number = Qt::black, QColor white = Qt::black,
                QColor black = Qt::black) const {
    return Shows(0, 25 * r, QString::number(n) + ".", number) &&
           Shows(25, 25 * r, QString("W%1").arg(n), white) &&
           Shows(100, 25 * r, QString("B%1").arg(n), black);
  }
  bool Blank(const QRect& area) const {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if ((Panel().pixel(x, y) | 0xFF000000u) != (Face().rgb() | 0xFF000000u)) return false;
    return true;
  }

  TImage panel;
  TMoveList list;
};

TEST_F(MoveList, ThirteenRowsPageThroughTwelveWithTheArrows) {
  Play(25);  // 13 rows, black's 13th move not yet made
  EXPECT_EQ(list.moveRows, 13);
  EXPECT_EQ(list.lastPageFirst, 2);
  EXPECT_EQ(list.firstShown, 2);
  EXPECT_EQ(list.lastShown, 13);
  EXPECT_EQ(list.viewedMove, 13);
  EXPECT_EQ(list.viewedHalf, 1);
  EXPECT_EQ(Panel().size(), QSize(175, 343));
  SaveArtifact(Panel(), "movelist_last_page");
  EXPECT_TRUE(Shows(25, 0, "White", Qt::black, true));
  EXPECT_TRUE(Shows(100, 0, "Black", Qt::black, true));
  EXPECT_TRUE(ShowsRow(1, 2));
  EXPECT_TRUE(Shows(0, 300, "13.") && Shows(25, 300, "W13", kBlue));
  EXPECT_TRUE(Blank(QRect(100, 300, 60, 25)));
  EXPECT_TRUE(Shows(50, 325, "<") && Shows(125, 325, ">"));

  struct Click {
    int x;
    int first;
    const char* arrow;  // the arrow marked afterwards
  };
  const Click clicks[] = {
      {60, 1, "<"},  {60, 1, "<"},   // back one row; at the first row it stays
      {130, 2, ">"}, {130, 2, ">"},  // forward again; at the last row it stays
      {60, 1, "<"},
  };
  for (const Click& click : clicks) {
    list.MoveListMouseDown(click.x, 330);
    EXPECT_EQ(list.firstShown, click.first);
    EXPECT_EQ(list.lastShown, click.first + 11);
    EXPECT_TRUE(ShowsRow(1, click.first));
    const bool back = click.arrow[0] == '<';
    EXPECT_TRUE(Shows(50, 325, "<", back ? kLightBlue : Qt::black));
    EXPECT_TRUE(Shows(125, 325, ">", back ? Qt::black : kLightBlue));
  }
  SaveArtifact(Panel(), "movelist_first_page");
  EXPECT_TRUE(ShowsRow(12, 12));
}

TEST_F(MoveList, ArrowsOnlyForAListLongerThanAPage) {
  for (const auto& [halfMoves, arrows] : {std::pair{24, false}, std::pair{25, true}}) {
    list.OnGameStart();
    board->moveTexts.clear();
    board->longMoveTexts.clear();
    board->moves.clear();
    board->StartHistory();
    Play(halfMoves);
    EXPECT_EQ(Shows(50, 325, "<"), arrows) << halfMoves;
    EXPECT_EQ(Blank(QRect(0, 325, 175, 18)), !arrows) << halfMoves;
  }
}

TEST_F(MoveList, ClickShowsThePositionAndBothMarksCanBeOnScreen) {
  Play(10);
  list.MoveListMouseDown(50, 80);  // white's move of row 3
  EXPECT_EQ(list.viewedMove, 3);
  EXPECT_EQ(list.viewedHalf, 1);
  EXPECT_EQ(list.ViewedPly(), 5);
  EXPECT_TRUE(view.reviewing);
  list.MoveListMouseMove(120, 130);  // over black's move of row 5
  SaveArtifact(Panel(), "movelist_marks");
  EXPECT_TRUE(ShowsRow(3, 3, Qt::black, kBlue, Qt::black));
  EXPECT_TRUE(ShowsRow(5, 5, Qt::black, Qt::black, kLightBlue));

  list.MoveListMouseDown(120, 105);  // black's move of row 4
  EXPECT_EQ(list.ViewedPly(), 8);
  EXPECT_TRUE(ShowsRow(4, 4, Qt::black, Qt::black, kBlue));
  EXPECT_TRUE(ShowsRow(3, 3));

  // The last half-move of a running game is the live board again.
  list.MoveListMouseDown(120, 130);
  EXPECT_EQ(list.ViewedPly(), 10);
  EXPECT_FALSE(view.reviewing);
}

TEST_F(MoveList, ClicksThatNameNoHalfMoveChangeNothing) {
  Play(9);  // black's 5th move not yet made
  list.MoveListMouseDown(50, 30);
  ASSERT_EQ(list.ViewedPly(), 1);
  const QImage before = Panel().copy();
  struct Point {
    const char* name;
    int x, y;
  };
  const Point points[] = {
      {"black_of_the_last_row", 120, 130},
      {"row_below_the_list", 50, 180},
      {"move_number", 10, 55},
      {"header", 50, 10},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    list.MoveListMouseDown(p.x, p.y);
    EXPECT_EQ(list.ViewedPly(), 1);
    EXPECT_TRUE(view.reviewing);
    EXPECT_EQ(Panel(), before);
  }
}

TEST_F(MoveList, EmptyListShowsNoHeaderAndIgnoresTheMouse) {
  list.DrawMoveList(0, 0);
  EXPECT_TRUE(Blank(QRect(0, 0, 175, 343)));
  panel.picture().fill(Qt::red);
  list.MoveListMouseDown(50, 30);
  list.MoveListMouseMove(50, 30);
  list.MoveListMouseDown(60, 330);
  EXPECT_EQ(Panel().pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(list.firstShown, 1);
}

TEST_F(MoveList, HoverFollowsThePointerWithinItsBand) {
  Play(26);  // 13 rows, on the page 2..13
  struct Case {
    const char* name;
    int x, y;
    int row;  // panel row marked, 0 none
    bool blackSide;
  };
  const Case cases[] = {
      {"white_move", 60, 55, 2, false},           {"black_move", 140, 55, 2, true},
      {"move_number", 10, 55, 0, false},          {"header", 60, 20, 0, false},
      {"last_row_above_315", 60, 310, 12, false}, {"last_row_below_315", 60, 318, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.MoveListMouseMove(c.x, c.y);
    for (int r = 1; r <= 12; ++r) {
      const int n = r + 1;
      const bool marked = r == c.row;
      // Black's 13th move is the viewed one.
      const QColor black = n == 13 ? kBlue : (marked && c.blackSide ? kLightBlue : QColor(Qt::black));
      EXPECT_TRUE(ShowsRow(r, n, Qt::black, marked && !c.blackSide ? kLightBlue : Qt::black, black)) << r;
    }
  }
}

TEST_F(MoveList, LeavingThePanelClearsTheHoverDuringAGame) {
  Play(6);
  for (const bool running : {true, false}) {
    list.MoveListMouseMove(60, 55);
    ASSERT_TRUE(Shows(25, 50, "W2", kLightBlue));
    game.running = running;
    list.MoveListMouseLeave();
    EXPECT_EQ(Shows(25, 50, "W2", Qt::black), running);
  }
}

TEST_F(MoveList, LongNotationShowsTheLongTexts) {
  Play(3);
  view.display.notation = 2;
  list.DrawMoveList(0, 0);
  EXPECT_TRUE(Shows(25, 25, "LW1") && Shows(100, 25, "LB1") && Shows(25, 50, "LW2", kBlue));
}

TEST_F(MoveList, ViewLatestPlyNamesMoveAndHalf) {
  struct Case {
    int halfMoves, offset;
    int move, half;
  };
  const Case cases[] = {{0, 0, 0, 2}, {1, 0, 1, 1}, {2, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 2, 2}, {4, 1, 3, 1}};
  for (const Case& c : cases) {
    board->StartHistory();
    for (int ply = 1; ply <= c.halfMoves; ++ply) board->RecordPosition();
    list.ViewLatestPly(c.offset);
    EXPECT_EQ(list.viewedMove, c.move) << c.halfMoves << "+" << c.offset;
    EXPECT_EQ(list.viewedHalf, c.half) << c.halfMoves << "+" << c.offset;
    EXPECT_EQ(list.ViewedPly(), c.halfMoves + c.offset);
  }
}

TEST_F(MoveList, CapturedPiecesShortenThePanelToFourRows) {
  Play(25);
  view.display.showCaptured = true;
  list.SetCapacity(true);
  EXPECT_EQ(list.rowCapacity, 4);
  EXPECT_EQ(panel.size(), QSize(175, 140));
  EXPECT_EQ(list.lastPageFirst, 10);
  EXPECT_EQ(list.firstShown, 10);
  EXPECT_EQ(list.lastShown, 13);
  list.DrawMoveList(0, 0);
  EXPECT_EQ(Panel().size(), QSize(175, 140));
  SaveArtifact(Panel(), "movelist_four_rows");
  EXPECT_TRUE(ShowsRow(1, 10));
  // The arrow row is cut by the panel's lower edge.
  EXPECT_TRUE(Shows(50, 125, "<") && Shows(125, 125, ">"));
  // Within the short panel the arrows light up under the pointer.
  list.MoveListMouseMove(60, 130);
  EXPECT_TRUE(Shows(50, 125, "<", kLightBlue));

  list.SetCapacity(false);
  EXPECT_EQ(panel.size(), QSize(175, 343));
  EXPECT_EQ(list.firstShown, 2);
}

TEST_F(MoveList, ResetsAroundGamesAndReplays) {
  Play(25);
  list.AfterResultRow(false);  // the result in black's column of row 13
  EXPECT_EQ(list.moveRows, 13);
  EXPECT_EQ(list.viewedMove, 13);
  EXPECT_EQ(list.viewedHalf, 2);

  list.OnGameStart();
  EXPECT_EQ(list.viewedMove, 0);
  EXPECT_EQ(list.viewedHalf, 0);
  EXPECT_EQ(list.moveRows, 0);
  EXPECT_EQ(list.lastPageFirst, 1);
  EXPECT_EQ(list.firstShown, 1);
  EXPECT_EQ(list.lastShown, 12);

  // A replayed saved game of 25 half-moves lands on its last page.
  list.BeforeReplay();
  EXPECT_EQ(list.viewedMove, 0);
  list.AfterReplay(25);
  EXPECT_EQ(list.moveRows, 13);
  EXPECT_EQ(list.lastPageFirst, 2);
  EXPECT_EQ(list.firstShown, 2);
  EXPECT_EQ(list.lastShown, 13);
  EXPECT_EQ(list.viewedMove, 13);
  EXPECT_EQ(list.viewedHalf, 1);

  // A result in white's column opens a row of its own.
  list.AfterResultRow(true);
  EXPECT_EQ(list.moveRows, 14);
  EXPECT_EQ(list.lastPageFirst, 3);
  EXPECT_EQ(list.firstShown, 3);
  EXPECT_EQ(list.lastShown, 14);
}

TEST_F(MoveList, ConnectionShowsThePanelOnlyWithANotation) {
  for (const auto& [notation, visible] : {std::pair{uint8_t{0}, false}, std::pair{uint8_t{1}, true}}) {
    TImage hidden;
    TMoveList other(*board, view, hidden, TestText);
    view.display.notation = notation;
    other.OnConnected();
    EXPECT_EQ(!hidden.isHidden(), visible) << int(notation);
    EXPECT_EQ(other.lastShown, other.rowCapacity);
  }
}

}  // namespace
