/*
 * Builds the surroundings in which the board view is tested and the means to check what it drew.
 * Constructing the fixture first writes the piece pictures into a temporary folder and makes it
 * the working directory, then loads them into a view, attaches the image and creates the board on
 * that view. Tests read squares back as single pixels, or compare a region with text drawn
 * separately by ReferenceText.
 */
#include "tests/view/ViewTestSupport.h"

#include <QFontMetrics>
#include <QPainter>

#include "view/Dialogs.h"

// Each piece gets its own colour, so one pixel identifies it: white's green falls from 250 for
// kind 0 to 190 for kind 5, black's red rises from 30 to 90.
QRgb PieceBody(int kind, int colour) {
  return colour == kWhite ? qRgb(255, 250 - 12 * kind, 190) : qRgb(30 + 12 * kind, 40, 70);
}

void WritePicture(const QString& path, int width, int height, QRgb body) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(body);
  for (int y = 0; y < height; ++y) picture.setPixel(0, y, kPictureBackground);
  picture.save(path, "BMP");
}

void WritePiecePictures(const QString& folder) {
  // The index is the colour's number, so names and bodies agree only while kWhite is 1.
  static const char* const colours[2] = {"black", "white"};
  static const char* const kinds[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};
  QDir(folder).mkpath(QStringLiteral("gfx"));
  for (int kind = 0; kind < 6; ++kind)
    for (int colour = 0; colour < 2; ++colour)
      WritePicture(folder + QStringLiteral("/gfx/%1_%2.bmp").arg(colours[colour], kinds[kind]), kPictureWidth,
                   kPictureHeight, PieceBody(kind, colour));
}

TWorkingFolder::TWorkingFolder() : previous_(QDir::currentPath()) {
  WritePiecePictures(folder_.path());
  QDir::setCurrent(folder_.path());
}

// Leaves the folder before the member that deletes it is destroyed.
TWorkingFolder::~TWorkingFolder() { QDir::setCurrent(previous_); }

std::string TestText(std::string_view key) {
  if (key == "FMAIN_CAP_CAPTURED_PIECES") return "Captured:";
  if (key == "FMAIN_CAP_WHITE_MOVES") return "White";
  if (key == "FMAIN_CAP_BLACK_MOVES") return "Black";
  if (key == "GLOBAL_MSG_TITLE_ERROR") return "Error";
  if (key == "FCHESS_MSG_NO_BITMAP") return "Missing picture %s!";
  if (key == "FCHESS_MSG_BAD_BITMAP") return "Picture %s is too big!";
  return std::string(key);
}

TBoardFixture::TBoardFixture() : view(&image, TestText) {
  image.resize(896, 544);
  view.LoadPieces();
  view.AttachSurface();
  board = std::make_unique<TBoard>(&view);
  // Reads `game` at each call, so tests may change it later. The captured pointer ties the view to
  // this object's address.
  view.gameFacts = [this] { return game; };
}

QPoint TBoardFixture::SquareCorner(int column, int row) const {
  // Columns and rows start at 1. With black as the own colour the board is turned, so column 1
  // becomes the eighth from the left.
  const int u = board->ownColour == kWhite ? column - 1 : 8 - column;
  const int v = board->ownColour == kWhite ? row - 1 : 8 - row;
  const TBoardGeometry& g = view.geometry;
  return {g.left + 45 + u * g.squareSize, g.top + 45 + v * g.squareSize};
}

QRgb TBoardFixture::SquarePixel(int column, int row, int dx, int dy) const {
  const QPoint corner = SquareCorner(column, row);
  return Pixel(corner.x() + dx, corner.y() + dy);
}

QColor TBoardFixture::Face() const { return image.palette().color(QPalette::Button); }

QImage ReferenceText(const QString& text, int pixelSize, bool bold, QColor colour, QColor background) {
  // Must come before the font is measured, as the metrics depend on the fonts loaded.
  LoadProgramFonts();
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  const QFontMetrics metrics(font);
  // The classic Windows canvas's cell for Tahoma: the baseline one em below
  // the top, the cell 18 pixels high for 15-pixel text and 16 for 13-pixel.
  const int ascent = pixelSize;
  const int height = pixelSize == 15 ? 18 : pixelSize == 13 ? 16 : metrics.height();
  // At least one pixel wide, so an empty text still gives a valid image.
  QImage image(std::max(1, metrics.horizontalAdvance(text)), height, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(0, ascent, text);
  return image;
}

bool ShowsAt(const QImage& image, int x, int y, const QImage& reference, int firstRow) {
  // Also refuses a first row below the image; otherwise the loops would compare nothing and report
  // a match.
  if (x < 0 || y < 0 || x >= image.width() || y + firstRow >= image.height()) return false;
  // The part that lies beyond the image's edge is cut off there.
  for (int ry = firstRow; ry < reference.height() && y + ry < image.height(); ++ry)
    for (int rx = 0; rx < reference.width() && x + rx < image.width(); ++rx)
      if ((image.pixel(x + rx, y + ry) | 0xFF000000u) != (reference.pixel(rx, ry) | 0xFF000000u))
        return false;
  return true;
}

void SaveArtifact(const QImage& image, const std::string& name) {
  const QByteArray folder = qgetenv("MORVANE_TEST_ARTIFACTS");
  // Unset or empty, the variable turns saving off.
  if (folder.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromStdString(name) +
                 QStringLiteral(".png"),
             "PNG");
}
