// The generator's checks must pass what it makes and catch the faults that
// would break the program: a key shadowed by a longer one, a lost "%s", a
// piece picture with a coloured fringe, a sound that clips or clicks.
#include "assets/Assets.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using assets::CheckTranslationFile;

// Matches a part of a fault's text, so a case can quote the words that matter and ignore other
// faults in the list. An empty list gives false: a check that lets a broken input through fails
// its test.
bool Mentions(const std::vector<std::string>& faults, const std::string& words) {
  return std::any_of(faults.begin(), faults.end(),
                     [&](const std::string& fault) { return fault.find(words) != std::string::npos; });
}

// One fault to a line, for the message of a failed expectation.
std::string Joined(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  return all;
}

// The line of a key in a file text, with its line break.
std::string LineOf(const std::string& text, const std::string& key) {
  // The break before the key and the "=" after it make this an exact match: FMAIN_CHAT_DRAW does
  // not stop at FMAIN_CHAT_DRAW_OFFER. The + 1 steps over the break. With no match, npos + 1 wraps
  // to 0, which is right for a key on the first line; an absent key would give that first line
  // too, so the key must exist.
  const size_t at = text.find("\n" + key + "=") + 1;
  // The + 1 takes in the line break, so the result can be removed or inserted as a whole line:
  // A="x" has its break at index 5 and gives 6 characters.
  return text.substr(at, text.find('\n', at) - at + 1);
}

// Works on a copy and erases the first occurrence. The line must be there: erasing at npos throws
// std::out_of_range, so a stale case fails loudly instead of testing an unbroken file.
std::string Without(std::string text, const std::string& line) {
  text.erase(text.find(line), line.size());
  return text;
}

// Changes the first occurrence in a copy. As in Without, a `from` that is not found throws rather
// than giving the text back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(TranslationFiles, BothLanguagesPassTheirChecks) {
  for (const char* code : {"en", "sk"}) {
    const auto faults = CheckTranslationFile(assets::TranslationFileText(code));
    EXPECT_TRUE(faults.empty()) << code << ":\n" << Joined(faults);
  }
}

// Reads each key with the program's own kind of search, so a key placed after a longer one that
// begins with it would give the wrong text here.
TEST(TranslationFiles, EveryKeyReadsBackItsOwnText) {
  const std::string text = assets::TranslationFileText("sk");
  for (const assets::TranslationEntry& entry : assets::TranslationTable())
    EXPECT_EQ(assets::LookUpLikeProgram(text, entry.key), entry.slovak) << entry.key;
  // The 136 designed keys come first; keys added later follow them.
  ASSERT_GE(assets::LoaderKeys().size(), 136u);
  // Index 135 is the 136th key. A key inserted among the designed ones would push this one along
  // and fail the line; the ASSERT before it stops the test when the list is too short to index.
  EXPECT_EQ(assets::LoaderKeys()[135], "FMAIN_CHAT_MY_TIME_RUN_OUT");
}

// Each case damages the good English text and names the fault expected for it.
TEST(TranslationFiles, ChecksCatchBrokenFiles) {
  const std::string good = assets::TranslationFileText("en");
  const std::string draw = LineOf(good, "FMAIN_CHAT_DRAW");
  const std::string offer = LineOf(good, "FMAIN_CHAT_DRAW_OFFER");
  // COLORS1 is also the beginning of COLORS10, the same trap as the two draw keys.
  const std::string colours1 = LineOf(good, "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1");
  const std::string noFile = LineOf(good, "FMAIN_MSG_NO_FILE");
  const struct {
    const char* what;
    // Runs later, in the loop below. The lambdas hold the strings above by reference, which is
    // fine as long as they are called within this test.
    std::function<std::string()> broken;
    const char* fault;
  } cases[] = {
      {"offer before draw", [&] { return Replaced(Without(good, offer), draw, offer + draw); },
       "FMAIN_CHAT_DRAW: must stand before FMAIN_CHAT_DRAW_OFFER"},
      {"colours 1 after colours 10", [&] { return Without(good, colours1) + colours1; },
       "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1: must stand before"},
      {"a key missing", [&] { return Without(good, noFile); }, "FMAIN_MSG_NO_FILE: missing"},
      {"a key twice", [&] { return good + noFile; }, "FMAIN_MSG_NO_FILE: listed more than once"},
      {"value placeholder lost", [&] { return Replaced(good, "The file %s does", "The file does"); },
       "FMAIN_MSG_NO_FILE: needs"},
      {"placeholder where no value goes", [&] { return Replaced(good, "resign this game?", "resign %s?"); },
       "FMAIN_MSG_RESIGN: takes no value"},
      {"a quote inside a text", [&] { return Replaced(good, "Your move", "Your \"move\""); },
       "quotes balanced"},
      {"a text of 300 bytes",
       [&] { return Replaced(good, "\"You are in check!\"", "\"" + std::string(300, 'x') + "\""); },
       "FCHESS_MSG_CHESS: longer than 255 bytes"},
      {"a preset renamed", [&] { return Replaced(good, "Sand colors", "Sand colours"); },
       "BOARD_COLORS7: must be the preset's name"},
      {"group caption without its spaces", [&] { return Replaced(good, "\" Sounds \"", "\"Sounds\""); },
       "FSETTINGS_CAP_GROUPBOX_SOUNDS: a group caption"},
      {"not UTF-8", [&] { return Replaced(good, "Your move", "Your \xff move"); }, "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    // The expected fault has to be among those reported, not the sole one, since one change may
    // break several rules.
    const auto faults = CheckTranslationFile(c.broken());
    EXPECT_TRUE(Mentions(faults, c.fault)) << c.what << " gave:\n" << Joined(faults);
  }
}

TEST(TranslationFiles, LookUpTakesTheFirstOccurrenceAcrossLines) {
  // The draw offer's line first: the plain draw key finds the offer's text.
  const std::string shadowed = "FMAIN_CHAT_DRAW_OFFER=\"offer\"\nFMAIN_CHAT_DRAW=\"draw\"\n";
  // The search meets the plain key at the start of FMAIN_CHAT_DRAW_OFFER and takes the next quoted
  // text. This is why the checks insist on the order of such keys.
  EXPECT_EQ(assets::LookUpLikeProgram(shadowed, "FMAIN_CHAT_DRAW"), "offer");
  // A text without its closing quote runs on into the next line.
  const std::string open = "A=\"one\nB=\"two\"\n";
  // The text runs from the first quote to the next one, which is the quote that opens "two"; the
  // line break between is dropped, leaving one and B= joined.
  EXPECT_EQ(assets::LookUpLikeProgram(open, "A"), "oneB=");
}

class PieceFiles : public ::testing::Test {
 protected:
  static QImage Picture() { return assets::PiecePicture(3, 1); }
};

TEST_F(PieceFiles, EveryGeneratedPicturePasses) {
  for (int kind = 0; kind < 6; ++kind)
    for (int colour = 0; colour < 2; ++colour) {
      const QImage picture = assets::PiecePicture(kind, colour);
      // The bottom left pixel has to be background, so no piece may reach into that corner.
      EXPECT_EQ(picture.pixel(0, picture.height() - 1), assets::kPieceKey);
      const auto faults = assets::CheckPieceFile(assets::BmpBytes(picture));
      EXPECT_TRUE(faults.empty()) << kind << "/" << colour << ":\n" << Joined(faults);
    }
}

TEST_F(PieceFiles, ChecksCatchBrokenPictures) {
  const QImage good = Picture();
  // Find a pixel on the piece's outer edge: piece, with the key to its left.
  int edgeX = -1, edgeY = good.height() / 2;
  // Walks the middle row from the left and stops at the first step from key colour to piece. It
  // starts at 1 because it reads the pixel at x - 1.
  for (int x = 1; x < good.width() && edgeX < 0; ++x)
    if (good.pixel(x, edgeY) != assets::kPieceKey && good.pixel(x - 1, edgeY) == assets::kPieceKey) edgeX = x;
  // Without an edge, edgeX is still -1 and the setPixel below would be out of range, so the test
  // ends here.
  ASSERT_GE(edgeX, 0);
  const int cx = good.width() / 2, cy = good.height() / 2;

  // The QImage copies share their pixels until setPixel detaches them, so `good` stays whole for
  // the later cases.
  QImage fringe = good;
  fringe.setPixel(edgeX, edgeY, qRgb(150, 20, 140));  // outline blended with magenta
  QImage hole = good;
  hole.setPixel(cx, cy, assets::kPieceKey);  // the background showing through the body
  // One pixel over the limit of 50 in width, while the height of 46 is within it.
  QImage wide(51, 46, QImage::Format_RGB32);
  wide.fill(assets::kPieceKey);
  // The same plain background at an allowed size, so here the missing piece is the fault to find
  // and not the width.
  const QImage empty = wide.copy(0, 0, 46, 46);

  const struct {
    const char* what;
    QImage picture;
    const char* fault;
  } cases[] = {
      {"magenta fringe", fringe, "blended with the key colour"},
      {"key colour inside", hole, "key-colour pixels inside the piece"},
      {"51 pixels wide", wide, "not within 50 x 50"},
      {"no piece", empty, "missing or tiny"},
  };
  for (const auto& c : cases) {
    const auto faults = assets::CheckPieceFile(assets::BmpBytes(c.picture));
    EXPECT_TRUE(Mentions(faults, c.fault)) << c.what << " gave:\n" << Joined(faults);
  }
  std::string truncated = assets::BmpBytes(good);
  truncated.resize(truncated.size() / 2);
  EXPECT_TRUE(Mentions(assets::CheckPieceFile(truncated), "cut short"));
}

TEST(SoundFiles, GeneratedSoundsPassAndBrokenOnesFail) {
  for (const assets::Sound& sound : assets::SynthesiseSounds()) {
    const auto faults = assets::CheckSoundFile(assets::WavBytes(sound.samples));
    EXPECT_TRUE(faults.empty()) << sound.file << ":\n" << Joined(faults);
  }
  // The first sound serves as the model for the broken ones.
  const std::vector<double> chime = assets::SynthesiseSounds().front().samples;
  std::vector<double> loud = chime;
  for (double& s : loud) s *= 3.0;
  // Cut off right at the loudest sample: the sound stops dead.
  const auto loudest = std::max_element(chime.begin(), chime.end(),
                                        [](double a, double b) { return std::abs(a) < std::abs(b); });
  // The end of the range is exclusive, so + 1 keeps the loudest sample as the last one. The
  // comparison uses absolute values, as the peak may be negative.
  std::vector<double> cut(chime.begin(), loudest + 1);
  // As many silent samples as the sample rate: one second, which is more than a sound may last.
  const std::vector<double> tooLong(assets::kSampleRate, 0.0);

  EXPECT_TRUE(Mentions(assets::CheckSoundFile(assets::WavBytes(loud)), "clips"));
  EXPECT_TRUE(Mentions(assets::CheckSoundFile(assets::WavBytes(cut)), "click"));
  EXPECT_TRUE(Mentions(assets::CheckSoundFile(assets::WavBytes(tooLong)), "lasts"));
  // Both marks are in place, with four filler bytes for the size, but nothing follows them: the
  // marks alone must not pass.
  EXPECT_TRUE(Mentions(assets::CheckSoundFile("RIFF----WAVE"), "not a RIFF WAVE"));
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing needs no screen: run on the offscreen platform unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives until the tests are over, since Qt needs the application object for drawing text. Qt
  // takes its own options out of argv first, then GoogleTest takes its own.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
