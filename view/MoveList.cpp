/*
 * Draws one page of the moves as text on the panel's canvas and maps mouse positions back to moves
 * by the same row height and column starts. The row counters decide which page is shown, while
 * viewedMove and viewedHalf mark the half-move on the board. DrawMoveList only reads this state,
 * so the methods that follow the game bring it up to date before they redraw. A click moves the
 * mark only when the board view could show the position.
 */
#include "view/MoveList.h"

#include <algorithm>
#include <utility>

#include <QPainter>

#include "rules/Board.h"
#include "view/BoardPaint.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"

namespace {

const QColor kViewedColour(0, 0, 255);
const QColor kHoverColour(110, 175, 255);

}  // namespace

TMoveList::TMoveList(TBoard& board, TBoardView& view, TImage& panel, TextLookup text)
    : board_(board), view_(view), panel_(panel), text_(std::move(text)) {}

int32_t TMoveList::ListRows() const { return static_cast<int32_t>(board_.moveTexts.size()); }

bool TMoveList::Empty() const { return board_.moveTexts.empty(); }

void TMoveList::DrawMoveList(int32_t hoverColumn, int32_t hoverMove) {
  FitCanvas(panel_);
  QImage& canvas = panel_.picture();
  const QColor face = panel_.palette().color(QPalette::Button);
  canvas.fill(face);

  const TBoardFonts& fonts = BoardFonts();
  QPainter painter(&canvas);
  const int32_t rows = ListRows();
  if (rows > 0) {
    // The lookup may be unset; captions are then empty.
    const auto text = [this](const char* key) { return FromUtf8(text_ ? text_(key) : std::string()); };
    DrawCanvasText(painter, fonts.size10Bold, kWhiteX, 0, text("FMAIN_CAP_WHITE_MOVES"), Qt::black, face);
    DrawCanvasText(painter, fonts.size10Bold, kBlackX, 0, text("FMAIN_CAP_BLACK_MOVES"), Qt::black, face);
  }

  const auto& list = view_.display.notation == 2 ? board_.longMoveTexts : board_.moveTexts;
  // A list that does not fill a page shows the rows counted in moveRows: 5 rows with the page
  // starting at 1 give 5 - 1 + 1 = 5.
  const int32_t shownRows = rows >= rowCapacity ? rowCapacity : moveRows - lastPageFirst + 1;
  for (int32_t r = 1; r <= shownRows; ++r) {
    const int32_t n = firstShown + r - 1;
    const int y = kRowHeight * r;
    // A row may be counted before its text exists; it then shows its number alone, and the index
    // below stays within the list.
    const bool hasTexts = n >= 1 && static_cast<size_t>(n) <= list.size();
    for (int32_t j = 0; j <= 2; ++j) {
      QColor colour = Qt::black;
      if (n == viewedMove && j == viewedHalf)
        colour = kViewedColour;
      else if (n == hoverMove && j == hoverColumn)
        colour = kHoverColour;
      if (j == 0) {
        DrawCanvasText(painter, fonts.size10, 0, y, QString::number(n) + QLatin1Char('.'), colour, face);
      } else if (hasTexts) {
        const std::string& move = list[static_cast<size_t>(n - 1)][j == 1 ? kWhite : kBlack];
        DrawCanvasText(painter, fonts.size10, j == 1 ? kWhiteX : kBlackX, y, FromUtf8(move), colour, face);
      }
    }
  }

  if (rows > rowCapacity) {
    const int y = kRowHeight * rowCapacity + kRowHeight;
    // The arrows stand one row below the page, and the mouse handlers number them so: with 4 rows
    // from 3 to 6, y = 125 gives 5 + 3 - 1 = 7, which is lastShown + 1.
    const bool onArrows = hoverMove == lastShown + 1;
    const QColor back = onArrows && hoverColumn == 1 ? kHoverColour : QColor(Qt::black);
    const QColor forward = onArrows && hoverColumn == 2 ? kHoverColour : QColor(Qt::black);
    DrawCanvasText(painter, fonts.size10, 50, y, QStringLiteral("<"), back, face);
    DrawCanvasText(painter, fonts.size10, 125, y, QStringLiteral(">"), forward, face);
  }
  painter.end();
  panel_.update();
}

void TMoveList::AddMoveRow() {
  ++moveRows;
  // With 12 rows per page, the 13th row moves the start of the last page from 1 to 2.
  if (moveRows - lastPageFirst + 1 > rowCapacity) ++lastPageFirst;
}

void TMoveList::ViewLatestPly(int32_t offset) {
  const int32_t n = board_.LastPly() + offset;
  // Half-move 5 is white's in move 3, half-move 6 black's in move 3. For 0 the result is half 2 of
  // move 0, which ViewedPly turns back into 0.
  viewedHalf = n % 2 == 0 ? 2 : n % 2;
  viewedMove = (n + 1) / 2;
}

void TMoveList::MoveListMouseDown(int x, int y) {
  if (Empty()) return;
  const int32_t r = y / kRowHeight;
  if (r >= 1 && r <= rowCapacity) {
    if (x <= kWhiteX) return;
    // A move of the list: show the position after it.
    const int32_t half = x < kBlackX ? 1 : 2;
    // The second row of a page starting at 3 is move 4; its white half-move is (2 + 3 - 2) * 2 + 1
    // = 7.
    const int32_t ply = (r + firstShown - 2) * 2 + half;
    if (view_.DrawPly(board_, ply)) {
      viewedHalf = half;
      viewedMove = r + firstShown - 1;
      DrawMoveList(half, viewedMove);
    }
  } else if (r >= rowCapacity + 1) {
    // The arrows page by one row.
    if (x <= kWhiteX) return;
    if (x < kBlackX) {
      if (firstShown > 1) {
        // Both ends move together, so the page keeps its length; at the first row the click only
        // redraws.
        --firstShown;
        --lastShown;
      }
      // Computed after paging, so that the arrow under the pointer stays highlighted on the moved
      // page.
      DrawMoveList(1, r + firstShown - 1);
    } else {
      if (ListRows() > lastShown && moveRows > rowCapacity) {
        ++firstShown;
        ++lastShown;
      }
      DrawMoveList(2, r + firstShown - 1);
    }
  }
}

void TMoveList::MoveListMouseMove(int x, int y) {
  if (Empty()) return;
  // The hover band ends at 315 whatever the page size.
  if (y > kRowHeight && y < 315) {
    const int32_t row = y / kRowHeight + firstShown - 1;
    if (x <= kWhiteX)
      DrawMoveList(0, 0);
    else
      DrawMoveList(x < kBlackX ? 1 : 2, row);
  } else {
    DrawMoveList(0, 0);
  }
}

void TMoveList::MoveListMouseLeave() {
  if (view_.GameFacts().running) DrawMoveList(0, 0);
}

void TMoveList::ResetPage() {
  lastPageFirst = 1;
  moveRows = 0;
  firstShown = 1;
  lastShown = rowCapacity;
}

void TMoveList::AfterHalfMove(bool white) {
  if (white) AddMoveRow();
  // Reads the last half-move from the board, so the board must have taken the move before this
  // method is called.
  ViewLatestPly(0);
  lastShown = moveRows;
  firstShown = lastPageFirst;
  if (view_.display.notation == 1 || view_.display.notation == 2) DrawMoveList(0, 0);
}

void TMoveList::OnConnected() {
  ResetPage();
  if (view_.display.notation != 0) {
    DrawMoveList(0, 0);
    panel_.setVisible(true);
  }
}

void TMoveList::OnGameStart() {
  viewedHalf = 0;
  viewedMove = 0;
  ResetPage();
}

void TMoveList::AfterResultRow(bool whiteColumn) {
  if (whiteColumn) AddMoveRow();
  lastShown = moveRows;
  firstShown = lastPageFirst;
  // The result is no half-move of the board's history, so the mark goes one place past the last
  // one.
  ViewLatestPly(1);
  if (view_.display.notation == 1 || view_.display.notation == 2) DrawMoveList(0, 0);
}

void TMoveList::BeforeReplay() {
  viewedHalf = 0;
  viewedMove = 0;
}

void TMoveList::AfterReplay(int32_t halfMoves) {
  moveRows = (halfMoves + 1) / 2;
  // 25 half-moves make 13 rows; with 12 per page the last page starts at 13 + 1 - 12 = 2.
  lastPageFirst = moveRows > rowCapacity ? moveRows + 1 - rowCapacity : 1;
  ViewLatestPly(0);
  lastShown = moveRows;
  firstShown = lastPageFirst;
}

void TMoveList::SetCapacity(bool showCaptured) {
  rowCapacity = showCaptured ? 4 : 12;
  ResizeDesigned(&panel_, QSize(kPanelWidth, showCaptured ? kShortHeight : kTallHeight));
  // A hidden panel gets its resize event later, so the canvas is fitted here at once.
  FitCanvas(panel_);
  // With 3 rows and room for 12 the difference is -8; the page still starts at row 1.
  lastPageFirst = std::max<int32_t>(1, moveRows - rowCapacity + 1);
  firstShown = lastPageFirst;
  lastShown = moveRows;
}
