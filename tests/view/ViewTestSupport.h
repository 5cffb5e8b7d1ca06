// Shared pieces of the board view tests: simple piece pictures in a temporary
// working directory, a board with its view on an offscreen image, pixel
// helpers and the optional picture output for a person to look at.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include "rules/Board.h"
#include "view/BoardView.h"
#include "view/Image.h"

// The test pictures: 36 x 40, filled with the piece's own colour, except the
// leftmost column, which has the bottom-left pixel's background colour and so
// must never be drawn.
inline constexpr int kPictureWidth = 36;
inline constexpr int kPictureHeight = 40;
inline constexpr QRgb kPictureBackground = qRgb(255, 0, 255);
QRgb PieceBody(int kind, int colour);

// Writes the twelve pictures into `folder`/gfx.
void WritePiecePictures(const QString& folder);
// Writes one picture of the given size, filled with `body` but for the
// background column, to `path`.
void WritePicture(const QString& path, int width, int height, QRgb body);

// Makes a temporary folder the working directory for the life of the object.
class TWorkingFolder {
 public:
  TWorkingFolder();
  ~TWorkingFolder();
  QString path() const { return folder_.path(); }

 private:
  QTemporaryDir folder_;
  QString previous_;
};

// Texts the view looks up: each key stands for itself, except a few that
// the tests read.
std::string TestText(std::string_view key);

// A board with its view, drawing on an 896 x 544 image, in a working folder
// that holds the test pictures.
class TBoardFixture {
 public:
  TBoardFixture();
  TWorkingFolder folder;
  TImage image;
  TBoardView view;
  std::unique_ptr<TBoard> board;
  // What the match would tell the view (whether a game runs, the threats
  // ban): the view asks here.
  TGameFacts game;

  const QImage& picture() const { return image.picture(); }
  QRgb Pixel(int x, int y) const { return image.picture().pixel(x, y) | 0xFF000000u; }
  // The screen's top-left corner of a board square, computed from the
  // board's fields.
  QPoint SquareCorner(int column, int row) const;
  QRgb SquarePixel(int column, int row, int dx, int dy) const;
  QColor Face() const;
};

// Colours as the board stores them.
inline QRgb Rgb(uint32_t boardColour) {
  return qRgb(boardColour & 0xFF, (boardColour >> 8) & 0xFF, (boardColour >> 16) & 0xFF);
}

// Text drawn the plain way onto a button-face background, to compare with
// what the view draws: Tahoma at `pixelSize`, `bold` or not.
QImage ReferenceText(const QString& text, int pixelSize, bool bold, QColor colour, QColor background);
// Whether `image` shows `reference` with its top-left corner at (x, y),
// comparing the reference's rows from `firstRow` on; what would lie beyond
// the image's right or lower edge is not compared.
bool ShowsAt(const QImage& image, int x, int y, const QImage& reference, int firstRow = 0);

// Saves `image` as `name`.png in the folder MORVANE_TEST_ARTIFACTS names,
// when it names one.
void SaveArtifact(const QImage& image, const std::string& name);

// Puts a piece on a square of the live position.
inline void Put(TBoard& board, int column, int row, int kind, uint8_t colour) {
  board.At(column, row) = TPiece{kind, colour};
}
inline uint8_t Square(int column, int row) { return static_cast<uint8_t>((row - 1) * 8 + column); }
