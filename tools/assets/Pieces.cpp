// The twelve piece pictures: 24-bit BMP files on a key-colour background that
// the program makes transparent. The key colour (the bottom-left pixel) must
// not appear inside a piece, and since every other pixel is drawn opaque,
// edge pixels must not be blended with it either: the pieces are painted
// large, reduced with proper coverage, and each reduced pixel is then either
// key colour (mostly uncovered) or the piece's own un-blended colour.
#include "assets/Assets.h"
#include "assets/PieceShapes.h"

#include <QDir>
#include <QPainter>

#include <cstdint>
#include <cstdio>

namespace assets {

const char* const kKindNames[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};
const char* const kColourNames[2] = {"black", "white"};

namespace {

constexpr int kOversample = 8;
// A reduced pixel counts as piece when at least this much of it is covered.
constexpr int kCoverageThreshold = 118;  // of 255

PieceStyle StyleFor(int colour) {
  PieceStyle style;
  if (colour == 1) {
    style.fillTop = QColor(0xff, 0xfc, 0xf2);
    style.fillBottom = QColor(0xe6, 0xdc, 0xc6);
    style.outline = QColor(0x26, 0x1d, 0x2e);
    style.detail = style.outline;
    style.outlineWidth = 3.9;
    style.detailWidth = 3.0;
    style.sheen = QColor(255, 255, 255, 150);
  } else {
    style.fillTop = QColor(0x3a, 0x33, 0x42);
    style.fillBottom = QColor(0x17, 0x13, 0x1b);
    style.outline = QColor(0x0c, 0x09, 0x0e);
    style.detail = QColor(0xcf, 0xc6, 0xdb);
    style.outlineWidth = 3.4;
    style.detailWidth = 2.6;
    style.rim = QColor(0x9d, 0x92, 0xb0);
    style.rimWidth = 1.7;
    style.sheen = QColor(255, 255, 255, 34);
  }
  return style;
}

// Reduces an oversampled premultiplied picture by averaging each block and
// snaps the result to "piece" or "key colour".
QImage ReduceToKeyed(const QImage& big, int size, int factor) {
  QImage out(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < factor; ++sy) {
        const auto* line = reinterpret_cast<const QRgb*>(big.constScanLine(y * factor + sy));
        for (int sx = 0; sx < factor; ++sx) {
          const QRgb p = line[x * factor + sx];
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
          a += qAlpha(p);
        }
      }
      const uint64_t n = static_cast<uint64_t>(factor) * factor;
      if (a / n < kCoverageThreshold) {
        out.setPixel(x, y, kPieceKey);
        continue;
      }
      // Un-premultiply: the colour of the covered part only, so an edge
      // pixel takes the outline's colour and nothing of the background.
      QRgb colour =
          qRgb(static_cast<int>(r * 255 / a), static_cast<int>(g * 255 / a), static_cast<int>(b * 255 / a));
      // The key colour must stay unique to the background.
      if (colour == kPieceKey) colour = qRgb(254, 0, 254);
      out.setPixel(x, y, colour);
    }
  }
  return out;
}

}  // namespace

std::string BmpBytes(const QImage& image) {
  const int w = image.width(), h = image.height();
  const int rowBytes = (w * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes * h);
  std::string bytes;
  bytes += "BM";
  PutLittleEndian32(bytes, 14 + 40 + dataSize);
  PutLittleEndian32(bytes, 0);
  PutLittleEndian32(bytes, 14 + 40);
  PutLittleEndian32(bytes, 40);
  PutLittleEndian32(bytes, static_cast<uint32_t>(w));
  PutLittleEndian32(bytes, static_cast<uint32_t>(h));  // positive: rows stored bottom-up
  PutLittleEndian16(bytes, 1);
  PutLittleEndian16(bytes, 24);
  PutLittleEndian32(bytes, 0);  // no compression
  PutLittleEndian32(bytes, dataSize);
  PutLittleEndian32(bytes, 2835);  // 72 dpi
  PutLittleEndian32(bytes, 2835);
  PutLittleEndian32(bytes, 0);
  PutLittleEndian32(bytes, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const QRgb p = image.pixel(x, y);
      bytes.push_back(static_cast<char>(qBlue(p)));
      bytes.push_back(static_cast<char>(qGreen(p)));
      bytes.push_back(static_cast<char>(qRed(p)));
    }
    bytes.append(static_cast<size_t>(rowBytes - w * 3), '\0');
  }
  return bytes;
}

QImage PiecePicture(int kind, int colour, int size) {
  const int big = size * kOversample;
  QImage canvas(big, big, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    // The 100-unit design box fills 44 of every 46 pixels, centred.
    const double pixels = size / double(kPieceSize);
    const double scale = kOversample * pixels * 44.0 / 100.0;
    painter.translate(kOversample * pixels, kOversample * pixels);
    painter.scale(scale, scale);
    PaintPiece(painter, kind, StyleFor(colour));
  }
  return ReduceToKeyed(canvas, size, kOversample);
}

bool WritePieces(const QString& root) {
  QDir(root).mkpath("gfx");
  for (int kind = 0; kind < 6; ++kind) {
    for (int colour = 0; colour < 2; ++colour) {
      const QString path = QString("%1/gfx/%2_%3.bmp").arg(root, kColourNames[colour], kKindNames[kind]);
      if (!WriteFile(path, BmpBytes(PiecePicture(kind, colour)))) return false;
      const QString sharp = QString("%1/gfx/%2_%3@2x.bmp").arg(root, kColourNames[colour], kKindNames[kind]);
      if (!WriteFile(sharp, BmpBytes(PiecePicture(kind, colour, 2 * kPieceSize)))) return false;
    }
  }
  return true;
}

}  // namespace assets
