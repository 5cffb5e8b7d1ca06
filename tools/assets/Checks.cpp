// Checks of the files the program reads. The generator runs them on what it
// writes, and "morvane-assets check" runs them on the committed files, so a
// hand edit that breaks a file is caught before the program meets it.
#include "assets/Assets.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace assets {
namespace {

// Reads a whole file into a string. The result alone can't tell an unreadable file from an empty
// one, so callers must look at `ok`: an empty file gives true and goes on to the checks.
std::string ReadBytes(const QString& path, bool& ok) {
  QFile file(path);
  ok = file.open(QIODevice::ReadOnly);
  if (!ok) return {};
  const QByteArray data = file.readAll();
  // The length is passed along so that zero bytes, common in BMP and WAV data, don't end the
  // string early.
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

// Walks the text one character at a time: the lead byte tells how many continuation bytes follow,
// and those must have the form 10xxxxxx. For "č" (C4 8D), C4 gives one extra byte and 8D & C0 is
// 80, so it passes.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    if (c < 0x80)
      extra = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
      extra = 1;
    else if ((c & 0xF0) == 0xE0)
      extra = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
      extra = 3;
    else
      return false;
    // The last continuation byte sits at i + extra, so that index must lie inside the text; this
    // also keeps the loop below within bounds.
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

size_t Count(const std::string& text, const std::string& pattern) {
  size_t n = 0;
  // The search resumes one character after the last hit, not after the whole pattern, so
  // overlapping matches would count too. For the patterns used here, a quote and "%s", that makes
  // no difference.
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) ++n;
  return n;
}

// Builds the number from the highest byte down: 2C 01 00 00 gives 0x012C, or 300. Neither this nor
// Le16 checks the range, so callers must first make sure the bytes exist.
uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}
uint16_t Le16(const std::string& b, size_t at) {
  // The bytes go through unsigned char because a plain char may be signed, and a byte from 0x80 up
  // would then spill ones into the upper bits.
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The board colour presets: the program finds a preset by its name, in either
// language, so these names are fixed.
const char* const kPresetNames[11][2] = {
    {"(Currently set)", "(Momentálne nastavené)"}, {"Black & white", "Čierna a biela"},
    {"Shades of red", "Červené odtiene"},          {"Violet & white", "Fialová a biela"},
    {"Shades of brown", "Hnedé odtiene"},          {"Blue & white", "Modrá a biela"},
    {"Shades of orange", "Oranžové odtiene"},      {"Sand colors", "Pieskové"},
    {"Shades of silver", "Sivé odtiene"},          {"Dark red & silver", "Tmavočervená a sivá"},
    {"Shades of green", "Zelené odtiene"},
};

}  // namespace

// Because the first occurrence wins, a key also matches inside a longer key or inside an earlier
// text: looking up AB in a file that starts with ABC="x" returns x. A key that isn't found returns
// an empty string, the same as a key with an empty text.
std::string LookUpLikeProgram(const std::string& fileText, const std::string& key) {
  std::string joined;
  for (char c : fileText)
    if (c != '\n' && c != '\r') joined.push_back(c);
  const size_t at = joined.find(key);
  if (at == std::string::npos) return {};
  const size_t equals = joined.find('=', at + key.size());
  if (equals == std::string::npos) return {};
  const size_t open = joined.find('"', equals + 1);
  if (open == std::string::npos) return {};
  const size_t close = joined.find('"', open + 1);
  // Without a closing quote everything up to the end of the joined text is returned.
  return joined.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// Works in stages: split the text into entries, compare their keys with LoaderKeys(), test the
// order of keys, then test the texts. Faults are collected rather than ending the check, so one
// run shows them together.
std::vector<std::string> CheckTranslationFile(const std::string& fileText) {
  std::vector<std::string> faults;
  if (!IsUtf8(fileText)) faults.push_back("the file is not valid UTF-8");

  // Split into lines and parse each as KEY="text".
  std::vector<std::pair<std::string, std::string>> entries;
  size_t start = 0;
  int lineNumber = 0;
  while (start < fileText.size()) {
    size_t end = fileText.find('\n', start);
    if (end == std::string::npos) end = fileText.size();
    std::string line = fileText.substr(start, end - start);
    start = end + 1;
    // Blank lines are counted before they are skipped, so the number in a message matches the one
    // an editor shows.
    ++lineNumber;
    // Files with CRLF line ends are accepted; left in place, the carriage return would make the
    // test for a closing quote fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const size_t equals = line.find('=');
    const bool keyOk = equals != std::string::npos && equals > 0 &&
                       std::all_of(line.begin(), line.begin() + static_cast<long>(equals), [](char c) {
                         return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                       });
    // The length test comes first so that line[equals + 1] exists. Exactly two quotes means that a
    // text can't hold a quote itself, which would end it early in the program's look-up.
    if (!keyOk || equals + 2 > line.size() || line[equals + 1] != '"' || line.back() != '"' ||
        Count(line, "\"") != 2) {
      faults.push_back(where + "not of the form KEY=\"text\" with the quotes balanced");
      continue;
    }
    // Drops the equals sign and both quotes: for KEY="ab", 8 characters with equals at 3, the text
    // starts at 5 and is 8 - 3 - 3 = 2 long.
    entries.emplace_back(line.substr(0, equals), line.substr(equals + 2, line.size() - equals - 3));
  }

  const std::vector<std::string>& keys = LoaderKeys();
  // Maps a key to the index of its first entry. A repeated key doesn't overwrite it, since the
  // look-up also stops at the first occurrence.
  std::map<std::string, size_t> position;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& key = entries[i].first;
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      faults.push_back(key + ": not a key the program reads");
    if (position.count(key) != 0)
      faults.push_back(key + ": listed more than once");
    else
      position[key] = i;
  }
  for (const std::string& key : keys)
    if (position.count(key) == 0) faults.push_back(key + ": missing");

  // A key that is the beginning of another must stand before it, or the
  // program's first-occurrence look-up finds the longer one.
  for (const auto& [a, at] : position)
    for (const auto& [b, bt] : position)
      if (a != b && b.compare(0, a.size(), a) == 0 && bt < at)
        faults.push_back(a + ": must stand before " + b);

  for (const auto& [key, text] : entries) {
    // A repeated key whose text differs from the first listing is skipped; it is already reported
    // as a duplicate, and the look-up comparison below would only add a second message for it.
    if (position.count(key) == 0 || entries[position[key]].second != text) continue;
    if (text.empty()) faults.push_back(key + ": the text is empty");
    // The limit is in bytes, not letters: an accented Slovak letter takes two bytes in UTF-8.
    if (text.size() > 255) faults.push_back(key + ": longer than 255 bytes");
    const size_t values = Count(text, "%s");
    if (KeyTakesValue(key) && values != 1)
      faults.push_back(key + ": needs \"%s\" exactly once for its value");
    if (!KeyTakesValue(key) && values != 0) faults.push_back(key + ": takes no value but holds \"%s\"");
    if (key.find("_GROUPBOX_") != std::string::npos &&
        (text.size() < 3 || text.front() != ' ' || text.back() != ' '))
      faults.push_back(key + ": a group caption keeps a space on either side");
    // Catches what the order test above can't, such as a key that appears in the middle of an
    // earlier key or within an earlier text.
    if (LookUpLikeProgram(fileText, key) != text)
      faults.push_back(key + ": the program's look-up finds another text");
  }

  // The preset names are how the program recognises a preset.
  for (int i = 0; i <= 10; ++i) {
    // The number at the end of the key is the row of kPresetNames, so the loop bound and the table
    // must change together. A missing key was already reported above.
    const std::string key = "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS" + std::to_string(i);
    if (position.count(key) == 0) continue;
    const std::string& text = entries[position[key]].second;
    if (text != kPresetNames[i][0] && text != kPresetNames[i][1])
      faults.push_back(key + ": must be the preset's name \"" + kPresetNames[i][0] + "\" or \"" +
                       kPresetNames[i][1] + "\"");
  }
  return faults;
}

std::vector<std::string> CheckPieceFile(const std::string& bytes, int most) {
  std::vector<std::string> faults;
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the header fields read
  // below all lie inside the file.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0 || Le32(bytes, 14) < 40)
    return {"not a Windows bitmap"};
  const auto width = static_cast<int32_t>(Le32(bytes, 18));
  const auto height = static_cast<int32_t>(Le32(bytes, 22));
  const uint16_t bits = Le16(bytes, 28);
  const uint32_t compression = Le32(bytes, 30);
  const uint32_t offset = Le32(bytes, 10);
  if (bits != 24 || compression != 0) faults.push_back("not an uncompressed 24-bit bitmap");
  // A negative height, which marks a bitmap stored top-down, is refused here too; the pixel
  // arithmetic below relies on bottom-up rows.
  if (width <= 0 || height <= 0 || width > most || height > most)
    faults.push_back("size " + std::to_string(width) + " x " + std::to_string(height) + " is not within " +
                     std::to_string(most) + " x " + std::to_string(most));
  // The row length and the pixel positions below hold only for 24-bit data of a sane size, so the
  // check stops here.
  if (!faults.empty()) return faults;
  // BMP rows are padded to a multiple of four bytes: 46 pixels take 138 bytes, and (138 + 3) & ~3
  // gives 140.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (bytes.size() < offset + rowBytes * static_cast<size_t>(height)) return {"the pixel data is cut short"};

  // Rows are stored bottom-up; pixel (x, y) with y = 0 at the top.
  auto pixel = [&](int x, int y) {
    const size_t at = offset + rowBytes * static_cast<size_t>(height - 1 - y) + static_cast<size_t>(x) * 3;
    return qRgb(static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
                static_cast<unsigned char>(bytes[at]));
  };
  const QRgb key = pixel(0, height - 1);
  // Every key-colour pixel must belong to the background around the piece.
  std::vector<char> outside(static_cast<size_t>(width * height), 0);
  // A flood fill from the picture's edges through key-colour pixels, with an explicit stack
  // instead of recursion. Corners are put on the stack twice, which the `seen` test makes
  // harmless.
  std::vector<std::pair<int, int>> stack;
  for (int x = 0; x < width; ++x) stack.insert(stack.end(), {{x, 0}, {x, height - 1}});
  for (int y = 0; y < height; ++y) stack.insert(stack.end(), {{0, y}, {width - 1, y}});
  while (!stack.empty()) {
    // Taken as a copy, because pop_back and the insert below would leave a reference dangling.
    const auto [x, y] = stack.back();
    stack.pop_back();
    if (x < 0 || y < 0 || x >= width || y >= height) continue;
    char& seen = outside[static_cast<size_t>(y * width + x)];
    if (seen || pixel(x, y) != key) continue;
    seen = 1;
    // Only the four direct neighbours are followed, so a key-colour pixel that touches the
    // background just at a corner counts as enclosed.
    stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  int piecePixels = 0, enclosed = 0, fringe = 0;
  const int kr = qRed(key), kg = qGreen(key), kb = qBlue(key);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb p = pixel(x, y);
      if (p == key) {
        if (!outside[static_cast<size_t>(y * width + x)]) ++enclosed;
        continue;
      }
      ++piecePixels;
      // A pixel blended with the key colour leans towards it: it is drawn
      // opaque and would show as a coloured fringe on the board.
      const int dr = qRed(p) - kr, dg = qGreen(p) - kg, db = qBlue(p) - kb;
      const double distance = std::sqrt(double(dr * dr + dg * dg + db * db));
      const int lean = std::min(qRed(p), qBlue(p)) - qGreen(p);
      // Both conditions are needed. With a key of (255, 0, 255), white blended half and half is
      // about (255, 128, 255): distance 127 to 128, lean 127, a fringe. The violet (136, 117, 183)
      // is also near, at about 182, but its lean is only 19, so it passes.
      if (distance < 200.0 && lean > 40) ++fringe;
    }
  }
  if (enclosed > 0) faults.push_back(std::to_string(enclosed) + " key-colour pixels inside the piece");
  if (fringe > 0) faults.push_back(std::to_string(fringe) + " pixels blended with the key colour");
  // For a 46 x 46 picture the least is 2116 / 8 = 264 pixels.
  if (piecePixels < width * height / 8) faults.push_back("the piece is missing or tiny");
  return faults;
}

std::vector<std::string> CheckSoundFile(const std::string& bytes) {
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return {"not a RIFF WAVE file"};
  std::vector<std::string> faults;
  size_t at = 12;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::string data;
  bool haveFormat = false, haveData = false;
  // Walks the chunks by their sizes instead of assuming fixed positions, so other chunks may stand
  // before, between or after the two that matter.
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = Le32(bytes, at + 4);
    // Must come before the reads below, which trust the chunk's size.
    if (at + 8 + size > bytes.size()) return {"a chunk runs past the end of the file"};
    if (id == "fmt " && size >= 16) {
      format = Le16(bytes, at + 8);
      channels = Le16(bytes, at + 10);
      rate = Le32(bytes, at + 12);
      bits = Le16(bytes, at + 22);
      haveFormat = true;
    } else if (id == "data") {
      data = bytes.substr(at + 8, size);
      haveData = true;
    }
    // RIFF pads chunks of odd length with one byte that the size doesn't include: a chunk of 5
    // bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!haveFormat || !haveData) return {"the format or the data chunk is missing"};
  // Returning here also keeps a rate of zero out of the division below.
  if (format != 1 || channels != 1 || bits != 16 || (rate != 44100 && rate != 22050))
    return {"not 16-bit mono PCM at 44100 or 22050 Hz"};
  const size_t count = data.size() / 2;
  const double seconds = double(count) / rate;
  if (seconds < 0.1 || seconds > 0.6) faults.push_back("lasts " + std::to_string(seconds) + " s");
  int peak = 0;
  // The cast turns the raw 16 bits into a signed sample, FFFF into -1. abs works on int, so the
  // lowest sample, -32768, gives 32768 without overflow.
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int16_t>(Le16(data, 2 * i))));
  if (peak >= 32000) faults.push_back("clips (peak " + std::to_string(peak) + ")");
  if (peak < 3000) faults.push_back("is nearly silent (peak " + std::to_string(peak) + ")");
  // Starting or ending away from zero makes an audible click.
  if (count > 0) {
    // Reached only with at least one sample, as count - 1 would wrap around for an empty data
    // chunk; that case is reported above as too short and nearly silent.
    const int first = std::abs(static_cast<int16_t>(Le16(data, 0)));
    const int last = std::abs(static_cast<int16_t>(Le16(data, 2 * (count - 1))));
    if (first > 300 || last > 300) faults.push_back("starts or ends with a click");
  }
  return faults;
}

// Runs the checks over a fixed list of files, so a stray file in these folders goes unnoticed. A
// file that can't be read becomes a fault itself and the run goes on; an empty result means that
// no check found anything.
std::vector<std::string> CheckRepository(const QString& root) {
  std::vector<std::string> faults;
  auto report = [&](const QString& file, const std::vector<std::string>& found) {
    for (const std::string& fault : found) faults.push_back(file.toStdString() + ": " + fault);
  };

  for (const char* code : {"en", "sk"}) {
    const QString file = QString("lng/%1.lng").arg(code);
    bool ok = false;
    const std::string text = ReadBytes(root + "/" + file, ok);
    report(file, ok ? CheckTranslationFile(text) : std::vector<std::string>{"cannot be read"});
  }
  for (int kind = 0; kind < 6; ++kind) {
    for (int colour = 0; colour < 2; ++colour) {
      for (const int size : {1, 2}) {
        const QString file = QString(size == 1 ? "gfx/%1_%2.bmp" : "gfx/%1_%2@2x.bmp")
                                 .arg(kColourNames[colour], kKindNames[kind]);
        bool ok = false;
        const std::string bytes = ReadBytes(root + "/" + file, ok);
        // The limit grows with the picture: 50 for the plain one, which is 46 pixels wide, and 100
        // for the @2x one at 92.
        report(file, ok ? CheckPieceFile(bytes, 50 * size) : std::vector<std::string>{"cannot be read"});
      }
    }
  }
  for (const char* name : {"chat", "odoslat", "move"}) {
    const QString file = QString("snd/%1.wav").arg(name);
    bool ok = false;
    const std::string bytes = ReadBytes(root + "/" + file, ok);
    report(file, ok ? CheckSoundFile(bytes) : std::vector<std::string>{"cannot be read"});
  }

  // Resources: each picture must load with the right size; the icon and the
  // about picture have transparent corners, the rest are opaque.
  auto checkPicture = [&](const QString& file, QSize size, bool transparentCorners) {
    QImageReader reader(root + "/" + file);
    const QImage image = reader.read();
    if (image.isNull()) {
      report(file, {"cannot be read as a picture"});
      return;
    }
    // A wrong size doesn't end the check, so the transparency is still tested and reported.
    if (image.size() != size)
      report(file, {"is " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                    ", not " + std::to_string(size.width()) + " x " + std::to_string(size.height())});
    // Only the two upper corners are sampled, as a sign that the background as a whole is
    // transparent.
    if (transparentCorners && (!image.hasAlphaChannel() || qAlpha(image.pixel(0, 0)) != 0 ||
                               qAlpha(image.pixel(image.width() - 1, 0)) != 0))
      report(file, {"needs a transparent background"});
    // An alpha channel alone is no fault, as long as its values are all 255.
    if (!transparentCorners && image.hasAlphaChannel()) {
      const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
          if (qAlpha(argb.pixel(x, y)) != 255) {
            report(file, {"must be opaque"});
            // One see-through pixel is enough; going on would repeat the message for the others.
            return;
          }
    }
  };
  for (int size : kIconSizes)
    checkPicture(QString("app/res/icon/MAINICON_%1.png").arg(size), QSize(size, size), true);
  // The names must match the files exactly, including the language code in front, so a new button
  // set needs a picture for both languages.
  for (const ButtonSet& set : kButtonSets)
    for (const char* code : {"sk", "en"})
      checkPicture(QString("app/res/buttons/%1_tlacitko_%2.png").arg(code, set.name), QSize(165, 90), false);
  checkPicture("app/res/pozadie.jpg", QSize(1080, 665), false);
  checkPicture("app/res/about_box.png", QSize(128, 128), true);
  return faults;
}

}  // namespace assets
