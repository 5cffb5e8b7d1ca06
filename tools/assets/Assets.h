// The asset generator's parts. Each Write* function draws or builds its files
// and writes them below the repository folder it is given; each returns false
// (after printing why to stderr) when a file could not be written.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// One palette for every picture: aubergine and violet from the default board
// colours, ivory from its light squares, gold from the bishop of the icon.
namespace palette {
inline const QColor kNight{0x1d, 0x12, 0x2b};      // deepest background
inline const QColor kAubergine{0x2e, 0x1d, 0x45};  // button body, menu panel
inline const QColor kPlum{0x4b, 0x35, 0x6e};       // lighter violet
inline const QColor kViolet{136, 117, 183};        // the board's dark squares
inline const QColor kIvory{239, 239, 239};         // the board's light squares
inline const QColor kCream{0xf6, 0xef, 0xdc};      // warm ivory for lettering
inline const QColor kGold{0xd8, 0xb0, 0x4c};
inline const QColor kGoldLight{0xf7, 0xe0, 0x8f};
inline const QColor kGoldDark{0x8a, 0x62, 0x1c};
}  // namespace palette

// The fonts we draw with, registered once with the font database.
struct Fonts {
  QString dejavuSansBold;  // menu lettering
  QString dejavuSerifBold;
};
// Registers the fonts; false when one is missing.
bool LoadFonts(Fonts& fonts);

// Translations -------------------------------------------------------------

struct TranslationEntry {
  std::string key;
  std::string english;
  std::string slovak;
};
// Every key in the order the files list it, with both texts.
const std::vector<TranslationEntry>& TranslationTable();
// The keys whose text carries a value in place of "%s".
bool KeyTakesValue(const std::string& key);
// The keys the program reads, in the order it reads them.
const std::vector<std::string>& LoaderKeys();
// The file text of one language ("en" or "sk").
std::string TranslationFileText(const std::string& code);
bool WriteTranslations(const QString& root);

// Pictures and sounds -------------------------------------------------------

// The piece picture of kind 0..5 (pawn..king) and colour 0 black / 1 white,
// `size` pixels square, on the key-colour background, as it goes into the
// BMP file. Each piece has a picture of kPieceSize (gfx/<colour>_<kind>.bmp)
// and one of twice that for screens of twice the pixels
// (gfx/<colour>_<kind>@2x.bmp).
inline constexpr int kPieceSize = 46;
QImage PiecePicture(int kind, int colour, int size = kPieceSize);
inline const QRgb kPieceKey = qRgb(255, 0, 255);
extern const char* const kKindNames[6];
extern const char* const kColourNames[2];
bool WritePieces(const QString& root);
// A 24-bit uncompressed Windows bitmap of the picture.
std::string BmpBytes(const QImage& image);

struct Sound {
  const char* file;             // relative to the repository
  std::vector<double> samples;  // -1..1, mono
};
inline constexpr int kSampleRate = 44100;
std::vector<Sound> SynthesiseSounds();
// A 16-bit mono PCM WAVE file of the samples.
std::string WavBytes(const std::vector<double>& samples);
bool WriteSounds(const QString& root);

// The golden bishop of the window icon, size x size, transparent background.
QImage IconPicture(const Fonts& fonts, int size);
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};

struct ButtonSet {
  const char* name;  // the picture set, as in the resource name
  const char* english;
  const char* slovak;
};
extern const ButtonSet kButtonSets[14];
// The 165 x 90 picture: normal above, highlighted below.
QImage ButtonPicture(const Fonts& fonts, const QString& lettering);
QImage MenuBackground(const Fonts& fonts);
QImage AboutBoxPicture(const Fonts& fonts);
bool WriteArtwork(const Fonts& fonts, const QString& root);

// Checks ----------------------------------------------------------------------

// Looks a key up in a translation file's text the way the program does: the
// lines joined without separators, the first occurrence of the key, then the
// next "=", then the text between the next two double quotes.
std::string LookUpLikeProgram(const std::string& fileText, const std::string& key);
// Every fault found in a translation file's text, one line each; empty when
// the file is sound: each key once, on a line of its own, found by the
// program's look-up, "%s" exactly where a value goes in, no text too long.
std::vector<std::string> CheckTranslationFile(const std::string& fileText);
// Every fault of a piece picture file: not a 24-bit BMP of at most `most` x
// `most` (50, a board square), key colour (the bottom-left pixel's) inside
// the piece, pixels blended with the key colour, no piece at all.
std::vector<std::string> CheckPieceFile(const std::string& bytes, int most = 50);
// Every fault of a sound file: not 16-bit mono PCM, too short or long,
// clipping, silence, a click at either end.
std::vector<std::string> CheckSoundFile(const std::string& bytes);
// Every fault of the committed files below root (pictures, sounds, resources,
// translations).
std::vector<std::string> CheckRepository(const QString& root);

// The contact sheet of everything, for looking at.
QImage ContactSheet(const Fonts& fonts, const QString& root);

// Helpers shared by the parts.
bool SaveImage(const QImage& image, const QString& path, const char* format, int quality = -1);
bool WriteFile(const QString& path, const std::string& bytes);
// Appends a number in little-endian byte order, as BMP and WAV headers hold them.
void PutLittleEndian16(std::string& bytes, uint16_t value);
void PutLittleEndian32(std::string& bytes, uint32_t value);

}  // namespace assets
