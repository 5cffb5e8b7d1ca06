/*
 * Registers the two bold DejaVu fonts with Qt, writes pictures and raw bytes to disk, and appends
 * integers to a byte string with the low byte first. Loading and writing report failure through
 * the return value, which the caller has to check. Both writers create the target's parent
 * directories before they open it.
 */
#include "assets/Assets.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QFontDatabase>
#include <QImageWriter>

#include <cstdio>

namespace assets {
namespace {

QString Register(const char* file) {
  const int id = QFontDatabase::addApplicationFont(file);
  if (id < 0) {
    std::fprintf(stderr, "cannot load the font %s\n", file);
    return {};
  }
  // An empty family list gives an empty name here, so LoadFonts treats it like a font that failed
  // to load.
  return QFontDatabase::applicationFontFamilies(id).value(0);
}

}  // namespace

bool LoadFonts(Fonts& fonts) {
  fonts.dejavuSansBold = Register("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  fonts.dejavuSerifBold = Register("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");
  return !fonts.dejavuSansBold.isEmpty() && !fonts.dejavuSerifBold.isEmpty();
}

bool SaveImage(const QImage& image, const QString& path, const char* format, int quality) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImageWriter writer(path, format);
  // A negative quality leaves the writer's default in place.
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
  }
  return true;
}

bool WriteFile(const QString& path, const std::string& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

void PutLittleEndian16(std::string& bytes, uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void PutLittleEndian32(std::string& bytes, uint32_t value) {
  // For example, 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace assets
