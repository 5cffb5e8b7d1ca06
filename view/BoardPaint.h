// Drawing helpers shared by the board image and the move list panel: the
// program's fonts at fixed pixel sizes, board colours, and canvas text.
#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

// Tahoma at the sizes the board uses, in pixels so that the result does not
// depend on the screen's resolution (size 11 is 15 px high, size 10 is 13 px).
struct TBoardFonts {
  QFont size11Bold;
  QFont size10Bold;
  QFont size10;
};
const TBoardFonts& BoardFonts();

// A board colour (0x00BBGGRR) as a QColor.
QColor BoardColour(uint32_t colour);

// Writes `text` with the painter's font so that the top-left corner of its
// cell is at (x, y), over an opaque `background` the size of the cell.
void DrawCanvasText(QPainter& painter, int x, int y, const QString& text, const QColor& colour,
                    const QColor& background);

class TImage;

// Makes the image's canvas as large as the control, keeping what is drawn.
// A control that has been resized while hidden has not been told yet.
void FitCanvas(TImage& image);
