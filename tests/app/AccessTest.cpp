// The main window as a screen reader meets it, between two windows in one
// process: the board canvas is a table of 64 named cells in the order each
// player sees them, in the player's language; the opponent's move, the check
// it gives, the end of the game and a draw offer are spoken through the
// alert; the keys speak the last move, the clocks and the material.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <QAccessible>
#include <QCoreApplication>
#include <QShortcut>

#include "tests/app/WindowDriver.h"
#include "rules/Board.h"
#include "tests/app/TwoWindows.h"
#include "view/Announcement.h"
#include "rules/SquareName.h"
#include "view/BoardAccessible.h"

using namespace two_windows;

namespace {

class Access : public TwoWindows {
 protected:
  // Alica's server (a) plays White against Boris's client (b).
  void SetUp() override {
    TwoWindows::SetUp();
    std::tie(a, b) = QuietPair();
    StartGame(*a, *b, true);
  }

  static QAccessibleInterface* BoardOf(const TWindowDriver& w) {
    return QAccessible::queryAccessibleInterface(w.BoardImage());
  }
  static std::string CellName(const TWindowDriver& w, int row, int column) {
    QAccessibleInterface* cell = BoardOf(w)->tableInterface()->cellAt(row, column);
    return cell != nullptr ? cell->text(QAccessible::Name).toStdString() : "(none)";
  }
  static std::string Said(const TWindowDriver& w) { return w.Access().announcement->text().toStdString(); }
  // Presses one of the window's speaking keys, as its shortcut does, in a
  // turn of the event loop of its own.
  static void PressKeys(const TWindowDriver& w, const char* keys) {
    QCoreApplication::processEvents();
    for (QShortcut* shortcut : w.Window().findChildren<QShortcut*>())
      if (shortcut->key() == QKeySequence(QString::fromLatin1(keys))) emit shortcut->activated();
  }

  TWindowDriver* a = nullptr;
  TWindowDriver* b = nullptr;
};

TEST_F(Access, BoardIsATableOfSquaresAsEachPlayerSeesIt) {
  Play(*a, *b, "e2", "e4");
  for (const TWindowDriver* w : {a, b}) {
    QAccessibleInterface* board = BoardOf(*w);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->role(), QAccessible::Table);
    EXPECT_EQ(board->text(QAccessible::Name).toStdString(), Lookup("FACCESS_BOARD"));
    ASSERT_NE(board->tableInterface(), nullptr);
    EXPECT_EQ(board->tableInterface()->rowCount(), 8);
    EXPECT_EQ(board->tableInterface()->columnCount(), 8);
    ASSERT_EQ(board->childCount(), 64);
    // Every cell is the table's child at its own place.
    for (int index = 0; index < 64; ++index) {
      QAccessibleInterface* cell = board->child(index);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->role(), QAccessible::Cell);
      EXPECT_EQ(cell->parent(), board);
      EXPECT_EQ(board->indexOfChild(cell), index);
      EXPECT_EQ(cell->tableCellInterface()->rowIndex() * 8 + cell->tableCellInterface()->columnIndex(),
                index);
    }
  }
  // White sees rank 8 at the top and the a-file on the left; Black the
  // board turned round.
  const struct {
    const TWindowDriver* window;
    int row;
    int column;
    const char* name;
  } cells[] = {
      {a, 4, 4, "e4, white pawn"},  {a, 3, 4, "e5, empty"},      {a, 0, 0, "a8, black rook"},
      {a, 7, 3, "d1, white queen"}, {b, 3, 3, "e4, white pawn"}, {b, 0, 0, "h1, white rook"},
      {b, 7, 4, "d8, black queen"}, {b, 6, 3, "e7, black pawn"},
  };
  for (const auto& cell : cells)
    EXPECT_EQ(CellName(*cell.window, cell.row, cell.column), cell.name)
        << (cell.window == a ? "White" : "Black") << " row " << cell.row << " column " << cell.column;
  EXPECT_EQ(BoardOf(*b)->tableInterface()->rowDescription(0).toStdString(), "1");
  EXPECT_EQ(BoardOf(*b)->tableInterface()->columnDescription(0).toStdString(), "h");

  // The player's language, with each piece's colour in its own gender.
  ASSERT_TRUE(b->LoadLanguage("sk"));
  EXPECT_EQ(CellName(*b, 3, 3), "e4, biely pešiak");
  EXPECT_EQ(CellName(*b, 3, 4), "d4, prázdne");
  EXPECT_EQ(CellName(*b, 7, 4), "d8, čierna dáma");
  EXPECT_EQ(CellName(*b, 7, 3), "e8, čierny kráľ");
  EXPECT_EQ(CellName(*b, 0, 7), "a1, biela veža");
}

TEST_F(Access, CursorCellHasTheSelection) {
  TBoardAccessible& reader = *b->Access().boardReader;
  QAccessibleInterface* board = BoardOf(*b);
  EXPECT_EQ(board->tableInterface()->selectedCellCount(), 0);
  TSquare square = Square("e7");
  reader.cursor = [&square] { return square; };
  reader.CursorMoved();
  // Black sees e7 in the seventh row, fourth column.
  EXPECT_TRUE(board->child(6 * 8 + 3)->state().selected);
  square = Square("f7");
  reader.CursorMoved();
  // f7 stands left of it.
  ASSERT_EQ(board->tableInterface()->selectedCellCount(), 1);
  EXPECT_EQ(board->tableInterface()->selectedCells().front(), board->child(6 * 8 + 2));
  EXPECT_EQ(board->child(6 * 8 + 2)->text(QAccessible::Name).toStdString(), "f7, black pawn");
  EXPECT_FALSE(board->child(6 * 8 + 3)->state().selected);
}

// The keyboard's cursor is the reader's cursor: the board takes the keyboard
// and its cell is selected; an arrow moves the selection with it.
TEST_F(Access, KeyboardCursorIsTheSelectedCell) {
  Activate(*b);
  QAccessibleInterface* board = BoardOf(*b);
  QTest::keyClick(&b->Window(), Qt::Key_B, Qt::ControlModifier);
  ASSERT_TRUE(b->BoardImage()->hasFocus());
  EXPECT_TRUE(board->child(6 * 8 + 3)->state().selected) << "e7 for Black";
  QTest::keyClick(b->BoardImage(), Qt::Key_Left);
  EXPECT_EQ(SquareName(b->CursorSquare()), "f7");
  ASSERT_EQ(board->tableInterface()->selectedCellCount(), 1);
  EXPECT_EQ(board->tableInterface()->selectedCells().front(), board->child(6 * 8 + 2));
}

TEST_F(Access, OpponentMoveCheckEndAndDrawOfferAreSpoken) {
  Play(*a, *b, "e2", "e4");
  EXPECT_EQ(Said(*b), "White: e4");
  EXPECT_EQ(a->MoveListImage()->accessibleDescription().toStdString(), "1. e4");
  // A draw offer is spoken on the side it comes to (and declined there).
  Click(a->Menu().draw);
  ASSERT_TRUE(WaitFor([&] { return Said(*b) == Lookup("FMAIN_MSG_DRAW_OFFER"); })) << Said(*b);

  // A mate is spoken with the end it makes.
  Play(*b, *a, "e7", "e5");
  PlayLine(*a, *b, "f1c4 b8c6 d1h5 g8f6 h5f7");
  EXPECT_EQ(Said(*b), "White: Qxf7# " + Lookup("FMAIN_CHAT_YOU_ARE_IN_CHESSMATE"));
  // The last move is the mate, not the result after it.
  PressKeys(*b, "Ctrl+Shift+M");
  EXPECT_EQ(Said(*b), "White: Qxf7#");
  EXPECT_EQ(a->MoveListImage()->accessibleDescription().toStdString(),
            "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0");
}

TEST_F(Access, KeysSpeakLastMoveClocksAndMaterialAndCheckIsSpoken) {
  PressKeys(*a, "Ctrl+Shift+M");
  EXPECT_EQ(Said(*a), Lookup("FACCESS_NO_MOVES"));
  PressKeys(*a, "Ctrl+Shift+C");
  EXPECT_EQ(Said(*a), Lookup("FMAIN_TERMS_NO_LIMIT"));
  PlayLine(*a, *b, "e2e4 d7d5 e4d5");
  PressKeys(*b, "Ctrl+Shift+M");
  EXPECT_EQ(Said(*b), "White: exd5");
  PressKeys(*b, "Ctrl+Shift+A");
  EXPECT_EQ(Said(*b), "White material: 39, Black material: 38");
  // A check is spoken with the move that gives it.
  PlayLine(*a, *b, "f7f6 d1h5");
  EXPECT_EQ(Said(*b), "White: Qh5+ " + Lookup("FCHESS_MSG_CHESS"));
}

}  // namespace
