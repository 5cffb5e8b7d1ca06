// Drawing helpers shared by the board image and the move list panel: the
// program's fonts at fixed pixel sizes, board colours, and canvas text.
#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>

class QPainter;

// A font with the cell its texts occupy: the baseline lies `ascent` pixels
// below the top of the cell, which is `height` pixels high.
struct TCanvasFont {
  QFont font;
  QFontMetrics metrics;
  int ascent;
  int height;
};

// Tahoma at the sizes the board uses, in pixels so that the result does not
// depend on the screen's resolution (size 11 is 15 px, size 10 is 13 px).
struct TBoardFonts {
  TCanvasFont size11Bold;
  TCanvasFont size10Bold;
  TCanvasFont size10;
};
const TBoardFonts& BoardFonts();

// A board colour (0x00BBGGRR) as a QColor.
QColor BoardColour(uint32_t colour);

// Writes `text` in `font` so that the top-left corner of its cell is at
// (x, y), over an opaque `background` the size of the cell.
void DrawCanvasText(QPainter& painter, const TCanvasFont& font, int x, int y, const QString& text,
                    const QColor& colour, const QColor& background);

class TImage;

// Makes the image's canvas as large as the control, keeping what is drawn.
// A control that has been resized while hidden has not been told yet.
void FitCanvas(TImage& image);
