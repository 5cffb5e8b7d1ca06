// The board's painting: frame, coordinates, squares with their highlights,
// pieces and the captured pieces, all on the board image's canvas.
//
// Rectangles follow the classic canvas rule: a rectangle (x1, y1)-(x2, y2)
// covers the pixels x1..x2-1 and y1..y2-1. Text at (x, y) puts the top-left
// corner of its cell there, on an opaque button-face background.
#include <cmath>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>

#include "view/BoardPaint.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/Image.h"

namespace {

constexpr QRgb kSelectedColour = qRgb(255, 240, 0);
constexpr QRgb kCaptureLight = qRgb(255, 100, 120);
constexpr QRgb kCaptureDark = qRgb(220, 65, 80);
constexpr QRgb kMoveLight = qRgb(160, 230, 134);
constexpr QRgb kMoveDark = qRgb(120, 220, 70);
constexpr QRgb kThreatLight = qRgb(255, 170, 170);
constexpr QRgb kThreatDark = qRgb(240, 130, 130);
constexpr QRgb kLastMoveColour = qRgb(110, 175, 255);
constexpr QRgb kCursorOuter = qRgb(20, 20, 20);
constexpr QRgb kCursorInner = qRgb(255, 150, 0);

// The fill of the classic rectangle (x1, y1)-(x2, y2).
QRect CanvasRect(int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1, y2 - y1); }

}  // namespace

QColor BoardColour(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

namespace {

uint16_t BigEndian16(const QByteArray& table, int offset) {
  return static_cast<uint16_t>((static_cast<uint8_t>(table[offset]) << 8) |
                               static_cast<uint8_t>(table[offset + 1]));
}

// Tahoma at a pixel size. The text cell is measured the way the classic
// Windows canvas measures it, from the font's Windows ascent and descent:
// for Tahoma these are larger than the typographic ones Qt uses, and they put
// the baseline 15 pixels below the top of a size 11 cell (13 for size 10).
TCanvasFont MakeFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  const QFontMetrics metrics(font);
  int ascent = metrics.ascent();
  int descent = metrics.descent();
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.fontTable("OS/2");
  const QByteArray head = raw.fontTable("head");
  if (os2.size() >= 78 && head.size() >= 20) {
    const int unitsPerEm = BigEndian16(head, 18);
    if (unitsPerEm > 0) {
      ascent = static_cast<int>(std::lround(double(pixelSize) * BigEndian16(os2, 74) / unitsPerEm));
      descent = static_cast<int>(std::lround(double(pixelSize) * BigEndian16(os2, 76) / unitsPerEm));
    }
  }
  return TCanvasFont{font, metrics, ascent, ascent + descent};
}

}  // namespace

const TBoardFonts& BoardFonts() {
  static const TBoardFonts fonts = [] {
    LoadProgramFonts();
    return TBoardFonts{MakeFont(15, true), MakeFont(13, true), MakeFont(13, false)};
  }();
  return fonts;
}

void DrawCanvasText(QPainter& painter, const TCanvasFont& font, int x, int y, const QString& text,
                    const QColor& colour, const QColor& background) {
  painter.fillRect(QRect(x, y, font.metrics.horizontalAdvance(text), font.height), background);
  painter.setFont(font.font);
  painter.setPen(colour);
  painter.drawText(x, y + font.ascent, text);
}

void FitCanvas(TImage& image) { image.FitCanvas(); }

void TBoardView::PaintBoard(const TBoard& board, int32_t ply) {
  if (surface_ == nullptr) return;
  if (painted) painted(ply);
  FitCanvas(*surface_);
  const int x0 = geometry.left;
  const int y0 = geometry.top;
  const int s = geometry.squareSize;
  const bool whiteBelow = board.ownColour == kWhite;

  // Which position to show: the live one, or one of the history.
  const bool past = ply >= 0;
  const TPosition* shown = &board.squares;
  const TMove* lastMove = nullptr;
  if (past) {
    // A ply beyond the history leaves the image as it is.
    shown = board.History().PositionAfter(ply);
    if (shown == nullptr) return;
    if (ply > 0 && static_cast<size_t>(ply) <= board.moves.size())
      lastMove = &board.moves[static_cast<size_t>(ply - 1)];
  } else if (!board.moves.empty()) {
    lastMove = &board.moves.back();
  }
  if (!display.showLastMove) lastMove = nullptr;

  QImage& canvas = surface_->picture();
  const QColor face = surface_->palette().color(QPalette::Button);
  canvas.fill(face);

  QPainter painter(&canvas);
  // The pictures are drawn at the canvas's scale and pixel ratio.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  if (display.showCoordinates) {
    const TCanvasFont& font = BoardFonts().size11Bold;
    const int letterBase = whiteBelow ? 0 : 9;
    const int digitBase = whiteBelow ? 9 : 0;
    for (int i = 1; i <= 8; ++i) {
      const QString letter(QChar(96 + std::abs(letterBase - i)));
      const QString digit = QString::number(std::abs(digitBase - i));
      const int letterX = x0 + 40 + s / 2 + (i - 1) * s;
      const int digitY = y0 + 39 + s / 2 + (i - 1) * s;
      DrawCanvasText(painter, font, letterX, y0 + 1, letter, Qt::black, face);
      DrawCanvasText(painter, font, letterX, y0 + 8 * s + 76, letter, Qt::black, face);
      DrawCanvasText(painter, font, x0 + 2, digitY, digit, Qt::black, face);
      DrawCanvasText(painter, font, x0 + 8 * s + 79, digitY, digit, Qt::black, face);
    }
  }

  // The frame: outer band, middle band, inner line.
  const QColor colour1 = BoardColour(display.color1);
  const QColor colour2 = BoardColour(display.color2);
  painter.fillRect(CanvasRect(x0 + 20, y0 + 20, x0 + 8 * s + 70, y0 + 8 * s + 70), colour1);
  painter.fillRect(CanvasRect(x0 + 30, y0 + 30, x0 + 8 * s + 60, y0 + 8 * s + 60), colour2);
  painter.fillRect(CanvasRect(x0 + 40, y0 + 40, x0 + 8 * s + 50, y0 + 8 * s + 50), colour1);

  // What the highlights need to know about the selection.
  // Square numbers beyond 64 name no square.
  const uint8_t selected = past || board.selectedSquare > 64 ? 0 : board.selectedSquare;
  const TSquareSet selectedBit = SquareBit(selected);
  const TSquareSet enPassantBit = board.enPassantSquare > 64 ? 0 : SquareBit(board.enPassantSquare);
  bool selectedIsPawn = false;
  if (selected != 0) {
    const TSquareContent& piece = board.At((selected - 1) % 8 + 1, (selected - 1) / 8 + 1);
    selectedIsPawn = piece && piece->kind == kPawn;
  }
  // A game that forbids the threats display shows none, whatever the switch.
  const TGameFacts game = GameFacts();
  const bool threats = !past && game.running && !game.threatsForbidden && display.showThreats;
  const bool hints = !past && display.showHints;

  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const int u = whiteBelow ? column - 1 : 8 - column;
      const int v = whiteBelow ? row - 1 : 8 - row;
      const int x = x0 + 45 + u * s;
      const int y = y0 + 45 + v * s;
      const TSquareContent& piece = (*shown)[column - 1][row - 1];
      const bool light = (row % 2) == (column % 2);

      int inset = 0;
      if (lastMove != nullptr && ((lastMove->from.column == column && lastMove->from.row == row) ||
                                  (lastMove->to.column == column && lastMove->to.row == row))) {
        painter.fillRect(x, y, s, s, QColor(kLastMoveColour));
        inset = 3;
      }

      QRgb colour;
      const TSquareSet moveSet = past ? 0 : board.moveSets[column - 1][row - 1];
      const bool reachable = (moveSet & selectedBit) != 0;
      if (selected != 0 && selected == (row - 1) * 8 + column) {
        colour = kSelectedColour;
        inset = 0;
      } else if (hints && reachable && (moveSet & enPassantBit) != 0 && selectedIsPawn) {
        colour = light ? kCaptureLight : kCaptureDark;
        inset = 0;
      } else if (hints && reachable && piece && piece->colour != board.ownColour) {
        colour = light ? kCaptureLight : kCaptureDark;
        inset = 0;
      } else if (hints && reachable) {
        colour = light ? kMoveLight : kMoveDark;
        inset = 0;
      } else if (threats && board.attackSets[column - 1][row - 1] != 0 && piece &&
                 piece->colour == board.ownColour) {
        colour = light ? kThreatLight : kThreatDark;
      } else {
        colour = light ? colour2.rgb() : colour1.rgb();
      }
      painter.fillRect(CanvasRect(x + inset, y + inset, x + s - inset, y + s - inset), QColor(colour));

      if (piece && piece->kind >= kPawn && piece->kind <= kKing && piece->colour <= kWhite) {
        const QImage& picture = pictures_[piece->kind][piece->colour];
        painter.drawImage(x + (s - picture.width()) / 2, y + (s - picture.height()) / 2,
                          DrawnPicture(piece->kind, piece->colour));
      }
    }
  }
  // The keyboard's cursor: a frame in two colours, so that it shows on light
  // and dark squares and over every highlight.
  if (cursor && !past && cursor->column >= 1 && cursor->column <= 8 && cursor->row >= 1 && cursor->row <= 8) {
    const TPoint corner = geometry.SquareCorner(cursor->column, cursor->row, board.ownColour);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(kCursorOuter), 4));
    painter.drawRect(corner.x + 2, corner.y + 2, s - 4, s - 4);
    painter.setPen(QPen(QColor(kCursorInner), 2));
    painter.drawRect(corner.x + 5, corner.y + 5, s - 10, s - 10);
  }
  painter.end();

  DrawCaptured(board);
  surface_->update();
}

void TBoardView::PaintCaptured(const TBoard& board) {
  if (surface_ == nullptr) return;
  FitCanvas(*surface_);
  const QColor face = surface_->palette().color(QPalette::Button);
  const TBoardFonts& fonts = BoardFonts();
  QPainter painter(&surface_->picture());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  // The trailing spaces cover the end of a longer heading of another language.
  const QString heading = FromUtf8(Text("FMAIN_CAP_CAPTURED_PIECES") + std::string(11, ' '));
  DrawCanvasText(painter, fonts.size10Bold, 555, 337, heading, Qt::black, face);

  // White's losses in the left column, black's in the right; one row per
  // kind, each further piece 10 pixels further left over the previous one.
  // Pieces drawn over each other cannot be counted by eye: each row has its
  // count ("×3") beside its first piece, and the material value of the
  // column, just under its lowest row, reads as a sum ("= 5"), not as
  // another count.
  struct Column {
    uint8_t colour;
    int right;  // right edge of the first piece's rectangle
    int valueX;
  };
  const Column columns[] = {{kWhite, 620, 560}, {kBlack, 720, 660}};
  for (const Column& column : columns) {
    if (board.capturedValue[column.colour] == 0) continue;
    int below = 360;  // under the lowest row that holds a piece
    for (int kind = kPawn; kind <= kQueen; ++kind) {
      const QImage& picture = DrawnPicture(kind, column.colour);
      for (int m = 1; m <= board.capturedCount[kind][column.colour]; ++m) {
        const int right = column.right - 10 * m;
        painter.drawImage(CanvasRect(right - 30, 360 + 30 * kind, right, 390 + 30 * kind), picture);
        below = 390 + 30 * kind;
      }
    }
    const QString value = QStringLiteral("= ") + QString::number(board.capturedValue[column.colour]);
    DrawCanvasText(painter, fonts.size11Bold, column.valueX, below + 4, value, Qt::black, face);
  }
  // The counts last, so that the other column's pieces never cover them.
  for (const Column& column : columns) {
    for (int kind = kPawn; kind <= kQueen; ++kind) {
      const int count = board.capturedCount[kind][column.colour];
      if (count == 0 || board.capturedValue[column.colour] == 0) continue;
      const QString text = QString(QChar(0x00D7)) + QString::number(count);
      DrawCanvasText(painter, fonts.size10Bold, column.right - 8, 368 + 30 * kind, text, Qt::black, face);
    }
  }
  painter.end();
  surface_->update();
}
