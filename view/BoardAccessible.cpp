/*
 * Presents the board canvas to screen readers as a table. Qt asks BoardFactory for an interface,
 * which makes a TBoardTable if the canvas has its reader; the table makes each TBoardCell on first
 * request. Table and cells keep no board data: they ask the reader, which turns rows and columns
 * as seen into squares and calls its board, cursor and squareRect functions. In the other
 * direction, CursorMoved and PositionChanged send Qt events that name a cell by row * 8 + column,
 * the numbering shared by the whole file.
 */
#include "view/BoardAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include "rules/SquareName.h"
#include "view/BoardCursor.h"

namespace {

// The translation keys of the twelve pieces, [colour][kind]: each names its
// colour in the piece's own grammatical gender.
constexpr const char* kPieceKeys[2][6] = {
    {"FACCESS_BLACK_PAWN", "FACCESS_BLACK_KNIGHT", "FACCESS_BLACK_BISHOP", "FACCESS_BLACK_ROOK",
     "FACCESS_BLACK_QUEEN", "FACCESS_BLACK_KING"},
    {"FACCESS_WHITE_PAWN", "FACCESS_WHITE_KNIGHT", "FACCESS_WHITE_BISHOP", "FACCESS_WHITE_ROOK",
     "FACCESS_WHITE_QUEEN", "FACCESS_WHITE_KING"},
};

constexpr int kCells = 64;

// One square of the board table. Cells are no objects of their own: the
// table makes them, registers them with Qt and deletes them with itself.
class TBoardCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  // The index is a place in the table as seen, not a square: when the board turns, the same cell
  // reads another square.
  TBoardCell(TBoardAccessible& reader, int index) : reader_(&reader), index_(index) {}

  // The reader may be destroyed before Qt drops the cell. The QPointer is then null, and the cell
  // reports itself invalid.
  bool isValid() const override { return !reader_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return reader_ ? reader_->Canvas().window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return table(); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name && reader_ ? reader_->CellName(rowIndex(), columnIndex()) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  // squareRect answers in canvas coordinates and Qt wants screen coordinates. Moving the corner is
  // enough, as the size stays the same. Without squareRect the rectangle is empty, so childAt
  // finds no cell.
  QRect rect() const override {
    if (!reader_ || !reader_->squareRect) return {};
    const QRect local = reader_->squareRect(reader_->SquareAt(rowIndex(), columnIndex()));
    return QRect(reader_->Canvas().mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    // The cursor's cell stays selected while the keyboard is elsewhere, but counts as focused only
    // while the canvas has the focus.
    if (isSelected()) {
      state.selected = true;
      state.focused = reader_->Canvas().hasFocus();
    }
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: with two base classes, the table cell part lies at another address than
    // the object, and the caller gets a bare void pointer.
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                   : nullptr;
  }

  // With no cursor the optional is empty and equals no index.
  bool isSelected() const override { return reader_ && reader_->CursorCell() == index_; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Index 20 is row 2, column 4.
  int columnIndex() const override { return index_ % 8; }
  int rowIndex() const override { return index_ / 8; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override {
    // Looked up each time rather than stored, because Qt may drop the canvas's interface and make
    // a new one.
    return reader_ ? QAccessible::queryAccessibleInterface(&reader_->Canvas()) : nullptr;
  }

 private:
  QPointer<TBoardAccessible> reader_;
  int index_;
};

// The canvas as a table of the 64 cells.
class TBoardTable : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  TBoardTable(QWidget* canvas, TBoardAccessible& reader)
      : QAccessibleWidget(canvas, QAccessible::Table), reader_(&reader) {}
  ~TBoardTable() override {
    // The cells were registered with Qt by this table, so it has to delete them too. An id of 0
    // marks a cell that was not made.
    for (const QAccessible::Id id : ids_)
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && reader_) return reader_->TableName();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return kCells; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= kCells || !reader_) return nullptr;
    const auto at = static_cast<std::size_t>(index);
    // Made on the first request; later requests for this index find the same interface through its
    // id.
    if (ids_[at] == 0) ids_[at] = QAccessible::registerAccessibleInterface(new TBoardCell(*reader_, index));
    return QAccessible::accessibleInterface(ids_[at]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // The const_cast is there because tableCellInterface is not a const method. An interface that
    // is no cell, or belongs to another table, gives -1.
    const auto* cell =
        child != nullptr ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    return cell != nullptr && cell->table() == this ? cell->rowIndex() * 8 + cell->columnIndex() : -1;
  }
  // Takes a point on the screen and tries the cells in turn, making those that do not exist yet.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int index = 0; index < kCells; ++index) {
      QAccessibleInterface* cell = child(index);
      if (cell != nullptr && cell->rect().contains(x, y)) return cell;
    }
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const std::optional<int> cell = reader_ ? reader_->CursorCell() : std::nullopt;
    return cell && widget()->hasFocus() ? child(*cell) : nullptr;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // Both bounds are checked before the sum, or row 0, column 8 would pass as index 8, the first
    // cell of the second row.
    return row >= 0 && row < 8 && column >= 0 && column < 8 ? child(row * 8 + column) : nullptr;
  }
  // The selection is the cursor's cell, so there is at most one; requests to select rows or
  // columns are refused below.
  int selectedCellCount() const override { return reader_ && reader_->CursorCell() ? 1 : 0; }
  QList<QAccessibleInterface*> selectedCells() const override {
    const std::optional<int> cell = reader_ ? reader_->CursorCell() : std::nullopt;
    if (!cell) return {};
    return {child(*cell)};
  }
  QString columnDescription(int column) const override {
    // Reads the file from the top row as seen: for Black, column 0 is square column 8, the h-file.
    return reader_ && column >= 0 && column < 8
               ? QString(QChar(FileLetter(reader_->SquareAt(0, column).column)))
               : QString();
  }
  QString rowDescription(int row) const override {
    return reader_ && row >= 0 && row < 8 ? QString(QChar(RankDigit(reader_->SquareAt(row, 0).row)))
                                          : QString();
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return 8; }
  int rowCount() const override { return 8; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  QPointer<TBoardAccessible> reader_;
  // Mutable because child() is const yet fills it in; it starts as zeros, meaning no cell made.
  mutable std::array<QAccessible::Id, kCells> ids_{};
};

QAccessibleInterface* BoardFactory(const QString&, QObject* object) {
  TBoardAccessible* reader = TBoardAccessible::Of(object);
  // Null for any other object leaves it to Qt's remaining factories.
  return reader != nullptr ? new TBoardTable(&reader->Canvas(), *reader) : nullptr;
}

// Sends `type` for the cell at `index` of the canvas's table.
void SendCellEvent(QWidget& canvas, int index, QAccessible::Event type) {
  QAccessibleEvent event(&canvas, type);
  // The index is the one TBoardTable::child takes, which is how the listener gets from the canvas
  // to the cell.
  event.setChild(index);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

TBoardAccessible::TBoardAccessible(QWidget& canvas, TextLookup text)
    : QObject(&canvas), canvas_(canvas), text_(std::move(text)) {
  // The name and the parent must be set before the query below, because Of recognises the canvas
  // by both.
  canvas.setObjectName(QString::fromLatin1(kCanvasName));
  static const bool installed = (QAccessible::installFactory(&BoardFactory), true);
  (void)installed;
  // An interface Qt made for the canvas before it was the board's (a screen
  // reader running while the window was built) would be kept for good.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&canvas);
  // Having no table interface tells the plain widget's interface from a TBoardTable. Once it is
  // deleted, the next query goes through the factory again.
  if (made != nullptr && made->tableInterface() == nullptr)
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void TBoardAccessible::CursorMoved() {
  const std::optional<int> cell = CursorCell();
  if (!cell) return;
  SendCellEvent(canvas_, *cell, QAccessible::Selection);
  // Not sent while the keyboard is elsewhere, or the screen reader would be told of a focus the
  // board does not have.
  if (canvas_.hasFocus()) SendCellEvent(canvas_, *cell, QAccessible::Focus);
}

void TBoardAccessible::PositionChanged() {
  // Nobody listens unless a screen reader (or a test) made Qt's
  // accessibility active: the names are not even worked out then.
  if (!QAccessible::isActive()) return;
  for (int index = 0; index < 64; ++index) {
    QString name = CellName(index / 8, index % 8);
    auto& reported = reported_[static_cast<std::size_t>(index)];
    if (name == reported) continue;
    // A null string means this cell was never reported. The first pass therefore records the names
    // silently instead of sending 64 events; after that, a pawn going from e2 to e4 sends two.
    const bool first = reported.isNull();
    reported = std::move(name);
    if (!first) SendCellEvent(canvas_, index, QAccessible::NameChanged);
  }
}

uint8_t TBoardAccessible::OwnColour() const {
  const TBoard* shown = board ? board() : nullptr;
  // With no board, the view is White's.
  return shown != nullptr && shown->ownColour == kBlack ? kBlack : kWhite;
}

// Row 6, column 4 is e2 for White (column 5, row 7) and d7 for Black (column 4, row 2). Both
// arguments must be 0 to 7; they are not checked here.
TSquare TBoardAccessible::SquareAt(int row, int column) const {
  // Row 1 is rank 8: White sees it at the top, Black at the bottom, and
  // Black's board is turned left to right as well.
  if (OwnColour() == kWhite) return TSquare{static_cast<uint8_t>(column + 1), static_cast<uint8_t>(row + 1)};
  return TSquare{static_cast<uint8_t>(8 - column), static_cast<uint8_t>(8 - row)};
}

int TBoardAccessible::RowOf(TSquare square) const {
  // For Black the same subtraction from 8 undoes SquareAt: square row 2 gives table row 6.
  return OwnColour() == kWhite ? square.row - 1 : 8 - square.row;
}

int TBoardAccessible::ColumnOf(TSquare square) const {
  return OwnColour() == kWhite ? square.column - 1 : 8 - square.column;
}

QString TBoardAccessible::CellName(int row, int column) const {
  const TSquare square = SquareAt(row, column);
  const TBoard* shown = board ? board() : nullptr;
  // Without a board the square keeps its name and has no content, so it reads as empty.
  TSquareReading reading{SquareName(square), std::nullopt};
  if (shown != nullptr) reading = ReadSquare(*shown, square);
  // The piece's kind is used directly as an index, so the order of kPieceKeys must follow the
  // numbering of the kinds.
  const std::string what =
      reading.content ? text_(kPieceKeys[reading.content->colour == kWhite ? 1 : 0][reading.content->kind])
                      : text_("FACCESS_EMPTY");
  return QString::fromStdString(reading.name + ", " + what);
}

QString TBoardAccessible::TableName() const { return QString::fromStdString(text_("FACCESS_BOARD")); }

std::optional<int> TBoardAccessible::CursorCell() const {
  const std::optional<TSquare> square = cursor ? cursor() : std::nullopt;
  // A square off the board counts as no cursor, which keeps the index within 0 to 63. For example,
  // e2 is cell 6 * 8 + 4 = 52 for White and 1 * 8 + 3 = 11 for Black.
  if (!square || square->column < 1 || square->column > 8 || square->row < 1 || square->row > 8)
    return std::nullopt;
  return RowOf(*square) * 8 + ColumnOf(*square);
}

TBoardAccessible* TBoardAccessible::Of(QObject* object) {
  auto* canvas = qobject_cast<QWidget*>(object);
  if (canvas == nullptr || canvas->objectName() != QLatin1String(kCanvasName)) return nullptr;
  // The name alone is not enough: a widget that has it but no reader as a direct child gives null.
  return canvas->findChild<TBoardAccessible*>(QString(), Qt::FindDirectChildrenOnly);
}
