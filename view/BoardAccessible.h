// The board canvas as a screen reader meets it: a table of 8 x 8 cells in the
// order the player sees them (the board is drawn from the own side, so for
// Black the first row is rank 1 and the first column the h-file), each cell
// named by its square and what stands on it ("e4, white pawn", "e5, empty")
// in the player's language. The focused cell is the keyboard cursor's square.
//
// TBoardAccessible is the canvas's reader: a child of the canvas that holds
// what the cells read and tells the screen reader when the cursor moves or
// the position changes. The accessible interfaces themselves are made by Qt
// on demand, through the factory the reader installs, and find the reader
// as the canvas's child.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QRect>
#include <QString>

#include "rules/Board.h"

class QWidget;

class TBoardAccessible : public QObject {
  Q_OBJECT

 public:
  using TextLookup = std::function<std::string(std::string_view key)>;

  // The object name that marks the board canvas for the factory.
  static constexpr const char* kCanvasName = "board";

  // Makes `canvas` read as the board: names it, becomes its child and
  // installs the factory of the board's interfaces (once per program).
  TBoardAccessible(QWidget& canvas, TextLookup text);

  // The board whose live position the cells read; unset or null: every
  // square reads as empty (the menu background before the first game).
  std::function<const TBoard*()> board;
  // The keyboard cursor's square; unset or nothing: no cell has the focus.
  std::function<std::optional<TSquare>()> cursor;
  // Where a square lies on the canvas; unset: the cells have no place.
  std::function<QRect(TSquare)> squareRect;

  // The cursor stepped: its cell takes the focus and the selection, and the
  // screen reader hears of it.
  void CursorMoved();
  // The position may have changed (a move, a new game, another colour):
  // every cell whose text changed is reported renamed.
  void PositionChanged();

  // ---- What the table reads ----
  // The square in table row `row` and column `column` (0..7, from the top
  // left corner the player sees).
  TSquare SquareAt(int row, int column) const;
  // The table row and column of a square: the inverse of SquareAt.
  int RowOf(TSquare square) const;
  int ColumnOf(TSquare square) const;
  QString CellName(int row, int column) const;
  QString TableName() const;
  // The cell of the cursor, as row * 8 + column; nothing when no cursor.
  std::optional<int> CursorCell() const;
  QWidget& Canvas() const { return canvas_; }

  // The reader of a canvas; null for any other object.
  static TBoardAccessible* Of(QObject* object);

 private:
  uint8_t OwnColour() const;

  QWidget& canvas_;
  TextLookup text_;
  // The cell names last reported, by cell: a change is reported once.
  std::array<QString, 64> reported_;
};
