// The main window: start-up in a working folder of its own, the menu at start,
// hover and clicks, the chat area's slide, languages and their fall-backs, and
// the settings file at exit.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include "tests/app/WindowDriver.h"
#include "app/AboutDialog.h"
#include "app/Resources.h"
#include "app/PictureButton.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "play/GameSettingsDialog.h"
#include "play/JoinDialog.h"
#include "play/CreateServerDialog.h"
#include "rules/Board.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/SettingsDialog.h"
#include "tests/app/WorkingFolder.h"

namespace fs = std::filesystem;

namespace {

struct TShownBox {
  std::string title;
  std::string text;
  TMsgIcon icon;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

// A working folder with the program's translation files and piece pictures,
// the six windows, and message boxes and halts that the test observes.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Enter({"lng", "gfx"}));
    folder_.HandleBoxes([this](const TMessageBox& box) {
      boxes.push_back({box.title.toStdString(), box.text.toStdString(), box.icon});
      return TMsgResult::Ok;
    });
    folder_.ThrowOnHalt();
  }

  void TearDown() override {
    DestroyForms();
    folder_.Leave();
  }

  // Creates the main window with its dialogs.
  void CreateForms() {
    window_ = std::make_unique<TWindowDriver>();
    window = window_.get();
    createServerDialog = window->CreateServerDialog();
    joinDialog = window->JoinDialog();
    settingsDialog = window->SettingsDialog();
    aboutDialog = window->AboutDialog();
    gameSettingsDialog = window->GameSettingsDialog();
  }
  // Destroys the main window, which writes the settings (when start-up went
  // through) and takes the dialogs with it.
  void DestroyForms() {
    window_.reset();
    window = nullptr;
    createServerDialog = nullptr;
    joinDialog = nullptr;
    settingsDialog = nullptr;
    aboutDialog = nullptr;
    gameSettingsDialog = nullptr;
  }

  // Creates the windows and shows the main window, which runs start-up.
  void Start() {
    CreateForms();
    window->Window().show();
  }

  // Every window: the main window and its five dialogs.
  std::vector<QWidget*> Windows() const {
    return {&window->Window(), createServerDialog, joinDialog,
            settingsDialog,    aboutDialog,        gameSettingsDialog};
  }

  static std::string Joined(const char* code) { return *ReadJoinedFile(TranslationPath(code)); }

  std::vector<TShownBox> boxes;
  TWindowDriver* window = nullptr;
  TCreateServerDialog* createServerDialog = nullptr;
  TJoinDialog* joinDialog = nullptr;
  TSettingsDialog* settingsDialog = nullptr;
  TAboutDialog* aboutDialog = nullptr;
  TGameSettingsDialog* gameSettingsDialog = nullptr;

 private:
  TWorkingFolder folder_;
  std::unique_ptr<TWindowDriver> window_;
};

// When MORVANE_TEST_ARTIFACTS names a folder, saves a picture of each window
// there (as <prefix>-<class>.png) for a person to look at.
void SaveWindowPictures(const std::vector<QWidget*>& windows, const std::string& prefix) {
  const QString folder = qEnvironmentVariable("MORVANE_TEST_ARTIFACTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  for (QWidget* window : windows)
    window->grab().save(folder + "/" + QString::fromStdString(prefix) + "-" +
                        window->metaObject()->className() + ".png");
}

// The window's frame lies in the middle of its screen's free area (across,
// down or both), give or take the pixel of an odd difference.
bool CentredOnItsScreen(const QWidget& window, Qt::Orientations along = Qt::Horizontal | Qt::Vertical) {
  const QPoint off = window.frameGeometry().center() - window.screen()->availableGeometry().center();
  return (!(along & Qt::Horizontal) || std::abs(off.x()) <= 1) &&
         (!(along & Qt::Vertical) || std::abs(off.y()) <= 1);
}

bool SamePicture(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

TEST_F(MainWindow, StartState) {
  Start();
  ASSERT_TRUE(window->Started());
  EXPECT_EQ(window->Window().windowTitle(), "Morvane");
  EXPECT_EQ(window->Window().size(), QSize(896, 542));
  EXPECT_TRUE(CentredOnItsScreen(window->Window()));
  EXPECT_EQ(window->Language(), "en");

  const std::set<TImage*> shown{window->Menu().createServer, window->Menu().join, window->Menu().settings,
                                window->Menu().about, window->Menu().quit};
  for (TImage* image : window->Menu().Images()) {
    EXPECT_EQ(!image->isHidden(), shown.count(image) == 1) << image->objectName().toStdString();
    EXPECT_EQ(image->geometry().left(), 720);
    EXPECT_EQ(image->size(), QSize(165, 45));
    // Every menu image holds the normal picture of its button.
    EXPECT_TRUE(SamePicture(image->picture(), window->Menu().ButtonOf(image).Picture(1)));
  }
  EXPECT_FALSE(window->Chat().messageLine->isEnabled());
  EXPECT_TRUE(window->MoveListImage()->isHidden());
  EXPECT_EQ(window->MoveListImage()->height(), 140);  // captured pieces shown: 4 rows
  EXPECT_EQ(window->MoveList().rowCapacity, 4);
  for (QTimer* timer : {window->Pump().Timer(), window->Chat().slideTimer, window->Clocks().timer,
                        window->Chat().typingTimer})
    EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(window->Pump().Timer()->interval(), 100);
  EXPECT_EQ(window->Chat().slideTimer->interval(), 30);
  EXPECT_EQ(window->Clocks().timer->interval(), 1000);
  EXPECT_EQ(window->Chat().typingTimer->interval(), 1500);

  // The board area shows the menu background, stretched over all of it.
  const QImage background =
      QImage(ResourcePath("pozadie")).scaled(896, 544, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage& area = window->BoardImage()->picture();
  ASSERT_EQ(area.size(), QSize(896, 544));
  for (const QPoint p : {QPoint(5, 5), QPoint(448, 272), QPoint(890, 538)})
    EXPECT_LE(std::abs(qGray(area.pixel(p)) - qGray(background.pixel(p))), 8) << p.x() << "," << p.y();

  // The captions are those of the English file, set as plain text.
  const std::string en = Joined("en");
  EXPECT_EQ(window->TurnLabel()->text().toStdString(), LookupText(en, "FMAIN_CAP_LABEL_MOVE"));
  EXPECT_EQ(window->TurnLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(aboutDialog->windowTitle().toStdString(), LookupText(en, "FABOUT_CAP_FORM"));
  EXPECT_EQ(window->Text("FMAIN_MSG_RESIGN"), LookupText(en, "FMAIN_MSG_RESIGN"));
  EXPECT_TRUE(boxes.empty());
  SaveWindowPictures(Windows(), "en");
}

TEST_F(MainWindow, ButtonPicturesAreTheTwoHalvesOfTheResource) {
  const QImage source = QImage(ResourcePath("en_tlacitko_koniec")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(source.size(), QSize(165, 90));
  const TPictureButton button(QStringLiteral("en_tlacitko_koniec"));
  EXPECT_EQ(button.Picture(1).size(), QSize(165, 45));
  EXPECT_TRUE(SamePicture(button.Picture(1), source.copy(0, 0, 165, 45)));
  EXPECT_TRUE(SamePicture(button.Picture(2), source.copy(0, 45, 165, 45)));
  EXPECT_TRUE(button.Picture(0).isNull());
  EXPECT_TRUE(button.Picture(3).isNull());
  EXPECT_TRUE(TPictureButton().Picture(1).isNull());
}

TEST_F(MainWindow, HoverShowsHighlightOnlyOnShownImages) {
  Start();
  for (TImage* image : window->Menu().Images()) {
    for (const bool visible : {true, false}) {
      image->setVisible(visible);
      image->setPicture(window->Menu().ButtonOf(image).Picture(1));
      const QImage before = image->picture().copy();
      emit image->mouseEnter();
      const QImage& highlighted = window->Menu().ButtonOf(image).Picture(2);
      EXPECT_TRUE(SamePicture(image->picture(), visible ? highlighted : before)) << visible;
      emit image->mouseLeave();
      EXPECT_TRUE(SamePicture(image->picture(), visible ? window->Menu().ButtonOf(image).Picture(1) : before))
          << visible;
    }
  }
}

TEST_F(MainWindow, GameButtonFollowsTheGameStateAtTheMomentOfTheHover) {
  Start();
  const struct {
    bool local;
    bool opponent;
    TButtonSet set;
  } cases[] = {
      {false, false, TButtonSet::StartGame},
      {false, true, TButtonSet::StartGame},
      {true, false, TButtonSet::CancelGame},
      {true, true, TButtonSet::Resign},
  };
  window->Menu().game->show();
  for (const auto& c : cases) {
    // The match gets there as on a link: the opponent's request, then the
    // own click (no connection: what it sends goes nowhere).
    window->Match().Connected(true, "Alica", "Boris");
    if (c.opponent) window->Match().Receive(TMsgStartClient{});
    if (c.local) window->Match().GameClick();
    emit window->Menu().game->mouseEnter();
    const TPictureButton& expected = window->Menu().buttons[static_cast<int>(c.set)];
    EXPECT_TRUE(SamePicture(window->Menu().game->picture(), expected.Picture(2))) << c.local << c.opponent;
    emit window->Menu().game->mouseLeave();
    EXPECT_TRUE(SamePicture(window->Menu().game->picture(), expected.Picture(1))) << c.local << c.opponent;
  }
}

TEST_F(MainWindow, ClicksOpenTheirDialogOnlyWhenShown) {
  Start();
  const struct {
    TImage* image;
    QWidget* dialog;
  } cases[] = {
      {window->Menu().createServer, createServerDialog},
      {window->Menu().join, joinDialog},
      {window->Menu().settings, settingsDialog},
      {window->Menu().about, aboutDialog},
  };
  // (The game settings open only on a server between games: see the clock
  // tests of two connected windows.)
  for (const auto& c : cases) {
    for (const bool visible : {true, false}) {
      c.image->setVisible(visible);
      QWidget* opened = nullptr;
      // The dialog runs modally: note it and close it from the event loop.
      QTimer::singleShot(0, [&opened] {
        opened = QApplication::activeModalWidget();
        if (opened != nullptr) opened->close();
      });
      emit c.image->clicked();
      QApplication::processEvents();
      EXPECT_EQ(opened, visible ? c.dialog : nullptr)
          << c.dialog->metaObject()->className() << " " << visible;
    }
  }
  window->Menu().quit->hide();
  emit window->Menu().quit->clicked();
  EXPECT_TRUE(window->Window().isVisible());
  window->Menu().quit->show();
  emit window->Menu().quit->clicked();
  EXPECT_FALSE(window->Window().isVisible());
}

TEST_F(MainWindow, ChatAreaSlidesInFifteenStepsAndTurnsRound) {
  Start();
  // Runs the slide until the slide timer stops; returns the heights it went through.
  const auto slide = [this](int maxSteps) {
    std::vector<int> heights;
    window->Chat().slideTimer->start();
    for (int i = 0; i < maxSteps && window->Chat().slideTimer->isActive(); ++i) {
      window->Chat().SlideTick();
      heights.push_back(window->Window().height());
      // The screen has room: the window grows with the chat area, and the
      // board area keeps its size.
      EXPECT_EQ(window->BoardImage()->size(), QSize(896, 544));
    }
    return heights;
  };
  window->Chat().open = true;
  std::vector<int> steps = slide(100);
  ASSERT_EQ(steps.size(), 16u);  // 15 steps, then the tick that stops
  EXPECT_EQ(steps[0], 552);
  EXPECT_EQ(steps[14], 692);
  EXPECT_EQ(steps[15], 692);
  EXPECT_FALSE(window->Chat().slideTimer->isActive());

  window->Chat().open = false;
  steps = slide(100);
  ASSERT_EQ(steps.size(), 16u);
  EXPECT_EQ(steps[14], 542);
  EXPECT_EQ(window->Window().width(), 896);

  // Opening again while it shuts turns the slide round at the current height.
  window->Chat().open = true;
  slide(5);
  EXPECT_EQ(window->Window().height(), 592);
  window->Chat().open = false;
  slide(2);
  EXPECT_EQ(window->Window().height(), 572);
  window->Chat().open = true;
  steps = slide(100);
  EXPECT_EQ(steps.front(), 582);
  EXPECT_EQ(window->Window().height(), 692);
}

// Collects every text the windows show: labels, buttons, group-box captions,
// list items and window captions.
std::set<std::string> ShownTexts(const std::vector<QWidget*>& windows) {
  std::set<std::string> texts;
  for (QWidget* window : windows) {
    texts.insert(window->windowTitle().toStdString());
    for (QLabel* label : window->findChildren<QLabel*>()) texts.insert(label->text().toStdString());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
      texts.insert(button->text().replace("&&", "&").toStdString());
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
      texts.insert(box->title().replace("&&", "&").toStdString());
    for (QComboBox* list : window->findChildren<QComboBox*>())
      for (int i = 0; i < list->count(); ++i) texts.insert(list->itemText(i).toStdString());
  }
  return texts;
}

// The test text of a key: its name in angle brackets, with an ampersand that
// buttons must show as it is.
std::string Marker(std::string_view key) {
  std::string marker = "<";
  marker.append(key).append("> & ok");
  return marker;
}

TEST_F(MainWindow, EveryKeyReachesItsPlace) {
  // A translation where each text names its key; one caption and one stored
  // text are longer than a stored text may be.
  const std::string longText(300, 'L');
  // Written in sorted order, so a key stands before the longer keys it begins.
  std::vector<TTranslationKey> sorted(TranslationKeys().begin(), TranslationKeys().end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  std::string file;
  for (const TTranslationKey& key : sorted) {
    std::string text = Marker(key.key);
    if (key.key == "FMAIN_CAP_LABEL_MOVE" || key.key == "FMAIN_MSG_RESIGN") text = longText;
    file += std::string(key.key) + "=\"" + text + "\"\r\n";
  }
  Start();
  window->ApplyTranslation(JoinLines(file));

  const std::set<std::string> shown = ShownTexts(Windows());
  for (const TTranslationKey& key : TranslationKeys()) {
    const std::string marker = Marker(key.key);
    if (key.use == TTextUse::Stored) {
      if (key.key != "FMAIN_MSG_RESIGN") {
        EXPECT_EQ(window->Text(key.key), marker);
      }
      continue;
    }
    if (key.key == "FMAIN_CAP_LABEL_MOVE") continue;
    const bool found = shown.count(marker) == 1 ||
                       std::any_of(shown.begin(), shown.end(),
                                   [&](const std::string& t) { return t.rfind(marker, 0) == 0; });
    EXPECT_TRUE(found) << key.key << " is shown nowhere";
  }
  EXPECT_EQ(window->TurnLabel()->text().toStdString(), longText);        // a caption is set whole
  EXPECT_EQ(window->Text("FMAIN_MSG_RESIGN"), longText.substr(0, 255));  // a stored text is cut
  // An about line is the lead-in followed by its fixed ending.
  EXPECT_EQ(aboutDialog->webLabel->text(),
            "<FABOUT_CAP_LABEL_WEBSITE> & ok" + aboutDialog->FixedEnding(aboutDialog->webLabel));
  EXPECT_EQ(aboutDialog->titleLabel->text(), "Morvane");
  EXPECT_EQ(aboutDialog->Label1->text(), "1.0.3");
}

TEST_F(MainWindow, SwitchingLanguageAtRunTime) {
  Start();
  settingsDialog->promotionCombo->setCurrentIndex(2);
  settingsDialog->notationCombo->setCurrentIndex(0);
  settingsDialog->colourPresetCombo->setCurrentIndex(7);
  const QString aboutLine = aboutDialog->titleLabel->text();

  ASSERT_TRUE(window->LoadLanguage("sk"));
  const std::string sk = Joined("sk");
  EXPECT_EQ(window->Language(), "sk");
  EXPECT_EQ(aboutDialog->windowTitle().toStdString(), LookupText(sk, "FABOUT_CAP_FORM"));
  EXPECT_EQ(aboutDialog->backgroundCreditLabel->text(),
            QString::fromStdString(LookupText(sk, "FABOUT_CAP_LABEL_AUTHOR_BACKGROUD")) +
                aboutDialog->FixedEnding(aboutDialog->backgroundCreditLabel));
  EXPECT_EQ(aboutDialog->titleLabel->text(), aboutLine);
  // The about dialog's credit lines fit their labels in the longer language.
  for (QLabel* label :
       {aboutDialog->backgroundCreditLabel, aboutDialog->webLabel, aboutDialog->writtenInLabel,
        aboutDialog->pieceArtLabel, aboutDialog->networkLibraryLabel, aboutDialog->encryptionLabel})
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
  EXPECT_EQ(settingsDialog->languageCombo->currentIndex(), 1);
  EXPECT_EQ(settingsDialog->promotionCombo->currentIndex(), 2);
  EXPECT_EQ(settingsDialog->notationCombo->currentIndex(), 0);
  EXPECT_EQ(settingsDialog->colourPresetCombo->currentIndex(), 7);
  EXPECT_EQ(settingsDialog->promotionCombo->itemText(2).toStdString(),
            LookupText(sk, "FSETTINGS_CAP_COMBOBOX_PROMOTION_ROOK"));
  EXPECT_EQ(window->Text("FMAIN_MSG_RESIGN"), LookupText(sk, "FMAIN_MSG_RESIGN"));
  EXPECT_TRUE(SamePicture(window->Menu().quit->picture(),
                          TPictureButton(QStringLiteral("sk_tlacitko_koniec")).Picture(1)));
  SaveWindowPictures(Windows(), "sk");

  // With the English file gone, a switch back changes nothing but puts the
  // list back on the language in use.
  fs::remove("lng/en.lng");
  const std::string resign = window->Text("FMAIN_MSG_RESIGN");
  settingsDialog->languageCombo->setCurrentIndex(0);
  window->FallbackFlag() = false;
  EXPECT_FALSE(window->LoadLanguage("en"));
  // The box answers from the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Chyba");
  EXPECT_EQ(boxes[0].text, "Nie je možné nájsť súbor s anglickým prekladom!");
  EXPECT_EQ(boxes[0].icon, TMsgIcon::Error);
  EXPECT_EQ(settingsDialog->languageCombo->currentIndex(), 1);
  EXPECT_EQ(window->Language(), "sk");
  EXPECT_EQ(window->Text("FMAIN_MSG_RESIGN"), resign);
}

TEST_F(MainWindow, HeadingsAreRedrawnOnASwitchWhileTheyShow) {
  Start();
  TBoard& board = window->Board();
  board.NewGame();
  board.moveTexts.push_back({"e4", "e5"});
  board.longMoveTexts.push_back({"e2-e4", "e7-e5"});
  board.capturedCount[kPawn][kWhite] = 1;
  board.capturedValue[kWhite] = 1;
  window->MoveList().AddMoveRow();
  window->MoveList().lastShown = 1;
  window->MoveList().firstShown = 1;

  for (const bool shown : {false, true}) {
    window->MoveListImage()->setVisible(shown);
    window->Menu().disconnect->setVisible(shown);
    window->MoveList().DrawMoveList(0, 0);
    window->View().DrawCaptured(board);
    const QImage panel = window->MoveListImage()->picture().copy();
    const QImage heading = window->BoardImage()->picture().copy(555, 337, 160, 16);
    ASSERT_TRUE(window->LoadLanguage(window->Language() == "en" ? "sk" : "en"));
    EXPECT_EQ(window->MoveListImage()->picture() != panel, shown) << "move list, shown " << shown;
    EXPECT_EQ(window->BoardImage()->picture().copy(555, 337, 160, 16) != heading, shown)
        << "captured, shown " << shown;
  }
}

TEST_F(MainWindow, StartUpFallsBackToTheOtherLanguageOrEnds) {
  const char* kSkMissing =
      "Nie je možné nájsť súbor so slovenským prekladom! Skúsim nájsť a nastaviť anglický preklad.";
  const char* kEnMissing =
      "Unable to find file with english translation. I try to find slovak translation file.";
  const struct {
    const char* language;  // in settings.cfg
    std::vector<const char*> missing;
    std::vector<std::string> messages;
    const char* loaded;  // nullptr: the program ends
  } cases[] = {
      {"sk", {"sk"}, {kSkMissing}, "en"},
      {"en", {"en"}, {kEnMissing}, "sk"},
      {"sk",
       {"sk", "en"},
       {kSkMissing, "Nepodarilo sa nájsť ani anglický preklad! Program preto teraz skončí."},
       nullptr},
      {"en",
       {"en", "sk"},
       {kEnMissing, "Unable to find slovak translation file too! Application will now end."},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " missing " + std::to_string(c.missing.size()));
    const std::string settings = std::string("language = ") + c.language + ";\r\nwindow_x = 5;\r\n";
    WriteFile(kSettingsFileName, settings);
    fs::create_directories("spare");
    for (const char* code : c.missing) fs::rename(TranslationPath(code), fs::path("spare") / code);
    boxes.clear();
    Start();
    std::vector<std::string> texts;
    for (const TShownBox& box : boxes) {
      texts.push_back(box.text);
      EXPECT_EQ(box.title, "Chyba");
      EXPECT_EQ(box.icon, TMsgIcon::Error);
    }
    EXPECT_EQ(texts, c.messages);
    if (c.loaded != nullptr) {
      EXPECT_EQ(window->Language(), c.loaded);
      EXPECT_TRUE(window->Started());
      EXPECT_TRUE(window->Window().isVisible());
    } else {
      EXPECT_FALSE(window->Started());
      EXPECT_FALSE(window->Window().isVisible());
    }
    DestroyForms();
    const std::string written = ReadFile(kSettingsFileName);
    if (c.loaded != nullptr) {
      // The language actually in use is the one written at exit.
      EXPECT_EQ(SettingText(JoinLines(written), "language"), c.loaded);
    } else {
      EXPECT_EQ(written, settings);  // an ended start leaves the file alone
    }
    for (const char* code : c.missing) fs::rename(fs::path("spare") / code, TranslationPath(code));
  }
}

TEST_F(MainWindow, MissingPiecePictureEndsStartUpAndKeepsTheSettingsFile) {
  const std::string settings = "nick = Jano;\r\nlanguage = en;\r\nthreats = 0;\r\n";
  WriteFile(kSettingsFileName, settings);
  fs::remove("gfx/white_queen.bmp");
  CreateForms();
  try {
    window->FormShow();
    ADD_FAILURE() << "start-up went on without a piece picture";
  } catch (const THalt& halt) {
    EXPECT_EQ(halt.code, 0);
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, LookupText(Joined("en"), "GLOBAL_MSG_TITLE_ERROR"));
  EXPECT_NE(boxes[0].text.find("gfx/white_queen.bmp"), std::string::npos) << boxes[0].text;
  DestroyForms();
  EXPECT_EQ(ReadFile(kSettingsFileName), settings);
}

TEST_F(MainWindow, SettingsAreAppliedAtStartAndWrittenAtExit) {
  WriteFile(kSettingsFileName,
            "nick = Ján;\r\ncreate_port = 8000;\r\ncaptured_pieces = 0;\r\nnotation = 2;\r\n"
            "window_x = 300;\r\nwindow_y = -2;\r\nlanguage = sk;\r\n");
  Start();
  // The missing edge centres the window.
  EXPECT_EQ(window->Window().x(), 300);
  EXPECT_TRUE(CentredOnItsScreen(window->Window(), Qt::Vertical));
  EXPECT_EQ(window->Settings().nick, "Ján");
  EXPECT_EQ(window->Language(), "sk");
  EXPECT_FALSE(window->View().display.showCaptured);
  EXPECT_EQ(window->View().display.notation, 2);
  EXPECT_EQ(window->MoveListImage()->height(), 343);  // 12 rows without the captured pieces
  EXPECT_EQ(window->MoveList().rowCapacity, 12);
  window->Window().move(40, 50);
  DestroyForms();

  const std::string joined = *ReadJoinedFile(kSettingsFileName);
  EXPECT_EQ(SettingText(joined, "nick"), "Ján");
  EXPECT_EQ(SettingText(joined, "create_port"), "8000");
  EXPECT_EQ(SettingText(joined, "join_ip_address"), "");
  EXPECT_EQ(SettingInt(joined, "captured_pieces"), 0);
  EXPECT_EQ(SettingInt(joined, "notation"), 2);
  EXPECT_EQ(SettingText(joined, "language"), "sk");
  EXPECT_EQ(SettingInt(joined, "window_x"), 40);
  EXPECT_EQ(SettingInt(joined, "window_y"), 50);
}

TEST_F(MainWindow, UnreadableSettingsFileGivesDefaultsAndExitStillEnds) {
  fs::create_directory(kSettingsFileName);  // exists, but cannot be read or replaced
  Start();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(window->Settings().createPort, "7077");
  EXPECT_TRUE(CentredOnItsScreen(window->Window()));
  EXPECT_TRUE(window->View().display.showCaptured);
  DestroyForms();  // the failed write does not stop the exit
  EXPECT_TRUE(fs::is_directory(kSettingsFileName));
}

}  // namespace
