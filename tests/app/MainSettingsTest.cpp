// The settings dialog inside the real main window: opened from the menu's
// settings button, changed by clicks and keys, its changes reaching the
// board, the move list panel, every caption and the settings file at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/app/WindowDriver.h"
#include "play/CreateServerDialog.h"
#include "rules/Board.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "tests/app/WorkingFolder.h"
#include "tests/view/ComboInput.h"
#include "view/SettingsDialog.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The main window started in a working folder with the program's
// translation files and piece pictures.
class MainSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Enter({"lng", "gfx"}));
    folder_.HandleBoxes([](const TMessageBox&) { return TMsgResult::Ok; });
    folder_.ThrowOnHalt();
    window = std::make_unique<TWindowDriver>();
    window->Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Window()));
    ASSERT_TRUE(window->Started());
    dialog = window->SettingsDialog();
  }

  void TearDown() override {
    window.reset();
    folder_.Leave();
  }

  // Opens the dialog with a click on the menu's settings button and runs
  // `steps` while it is open (window-modal), then closes it.
  void WithDialog(const std::function<void()>& steps) {
    bool ran = false;
    QTimer::singleShot(0, dialog, [&] {
      EXPECT_TRUE(dialog->isVisible());
      steps();
      ran = true;
      dialog->close();
    });
    QTest::mouseClick(window->Menu().settings, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
    EXPECT_FALSE(dialog->isVisible());
  }

  // When MORVANE_TEST_ARTIFACTS names a folder, saves a picture of the
  // dialog there for a person to look at.
  void SaveDialogPicture(const char* name) const {
    const QString folder = qEnvironmentVariable("MORVANE_TEST_ARTIFACTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    dialog->grab().save(folder + "/settings-" + name + ".png");
  }

  TWorkingFolder folder_;
  std::unique_ptr<TWindowDriver> window;
  TSettingsDialog* dialog = nullptr;
};

TEST_F(MainSettings, TheLanguageSwitchChangesEveryCaptionAndKeepsTheListSelections) {
  ASSERT_EQ(window->Language(), "en");
  WithDialog([&] {
    EXPECT_EQ(dialog->soundsGroup->title(), " Sounds ");
    SaveDialogPicture("en");
    ChooseItem(dialog->promotionCombo, 2);
    ChooseItem(dialog->notationCombo, 2);
    ChooseItem(dialog->colourPresetCombo, 7);
    ChooseItem(dialog->languageCombo, 1);
    EXPECT_EQ(window->Language(), "sk");
    // The dialog itself, the main window and another dialog, at once.
    EXPECT_EQ(dialog->soundsGroup->title(), " Zvuky ");
    EXPECT_EQ(dialog->windowTitle(), "Nastavenia");
    EXPECT_EQ(dialog->applyColoursButton->text(), QString::fromUtf8("Nastaviť"));
    EXPECT_EQ(window->Chat().sendButton->text(), QString::fromUtf8("Odoslať"));
    EXPECT_EQ(window->CreateServerDialog()->createButton->text(), QString::fromUtf8("Vytvoriť"));
    // The refilled lists keep what was chosen, now in Slovak.
    EXPECT_EQ(dialog->promotionCombo->currentText(), QString::fromUtf8("Vežu"));
    EXPECT_EQ(dialog->notationCombo->currentText(), QString::fromUtf8("Dlhú algebraickú"));
    EXPECT_EQ(dialog->colourPresetCombo->currentText(), QString::fromUtf8("Pieskové"));
    EXPECT_EQ(dialog->languageCombo->currentIndex(), 1);
    // The refill chose nothing on the player's behalf.
    EXPECT_EQ(window->Board().promotionPiece, 3);
    EXPECT_EQ(window->View().display.notation, 2);
    // A preset named in the new language is still found.
    ChooseItem(dialog->colourPresetCombo, 1);
    EXPECT_EQ(dialog->pendingColor1, RGB(0, 0, 0));
    QTest::mouseClick(dialog->colour2Swatch, Qt::LeftButton, {}, QPoint(12, 12));
    SaveDialogPicture("sk-editing");
  });
  // Shown again, the dialog is in Slovak with the language list on it.
  WithDialog([&] {
    EXPECT_EQ(dialog->languageCombo->currentIndex(), 1);
    EXPECT_EQ(dialog->colourPresetCombo->currentText(), QString::fromUtf8("(Momentálne nastavené)"));
    ChooseItem(dialog->languageCombo, 0);
    EXPECT_EQ(dialog->soundsGroup->title(), " Sounds ");
  });
  EXPECT_EQ(window->Language(), "en");
}

TEST_F(MainSettings, ChangesReachTheBoardAndTheSettingsFileAtExit) {
  WithDialog([&] {
    ChooseItem(dialog->colourPresetCombo, 5);  // blue and white
    QTest::mouseClick(dialog->applyColoursButton, Qt::LeftButton);
    QTest::mouseClick(dialog->hintsCheck, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(dialog->chatSoundsCheck, Qt::LeftButton, {}, QPoint(8, 8));
    ChooseItem(dialog->promotionCombo, 1);
    ChooseItem(dialog->notationCombo, 0);
    ChooseItem(dialog->languageCombo, 1);
  });
  EXPECT_EQ(window->View().display.color1, RGB(77, 109, 146));
  EXPECT_FALSE(window->View().display.showHints);
  window.reset();  // the program closes and writes its settings
  const std::string written = ReadFile(folder_.Path() / "settings.cfg");
  for (const char* line : {"color1 = 9596237;", "color2 = 14150892;", "hints = 0;", "sounds_chat = 0;",
                           "threats = 1;", "promotion = 2;", "notation = 0;", "language = sk;"})
    EXPECT_NE(written.find(line), std::string::npos) << line;
}

// A program killed after a change has it in its file: each change is written
// at once, while the dialog is still open.
TEST_F(MainSettings, EachChangeIsInTheSettingsFileAtOnce) {
  const fs::path file = folder_.Path() / "settings.cfg";
  ASSERT_FALSE(fs::exists(file)) << "nothing is written at start";
  const struct {
    const char* what;
    std::function<void()> change;
    const char* line;
  } cases[] = {
      {"colours",
       [&] {
         ChooseItem(dialog->colourPresetCombo, 5);
         QTest::mouseClick(dialog->applyColoursButton, Qt::LeftButton);
       },
       "color1 = 9596237;"},
      {"a switch", [&] { QTest::mouseClick(dialog->hintsCheck, Qt::LeftButton, {}, QPoint(8, 8)); },
       "hints = 0;"},
      {"the promotion piece", [&] { ChooseItem(dialog->promotionCombo, 0); }, "promotion = 1;"},
      {"the notation", [&] { ChooseItem(dialog->notationCombo, 2); }, "notation = 2;"},
      {"the language", [&] { ChooseItem(dialog->languageCombo, 1); }, "language = sk;"},
  };
  WithDialog([&] {
    for (const auto& c : cases) {
      c.change();
      EXPECT_NE(ReadFile(file).find(c.line), std::string::npos) << c.what;
    }
  });

  // The nick typed in a connection dialog, once the dialog has closed.
  QTimer::singleShot(0, window->CreateServerDialog(), [&] {
    window->CreateServerDialog()->nickEdit->setText(QStringLiteral("Zora"));
    window->CreateServerDialog()->close();
  });
  QTest::mouseClick(window->Menu().createServer, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return ReadFile(file).find("nick = Zora;") != std::string::npos; }, 5000));
}

// The servers of games by invitation code go into the settings file as they
// are typed; the TURN password only into its own file, which only the player
// may read, and the next start shows them all again.
TEST_F(MainSettings, TheInvitationServersAreKeptAndThePasswordApart) {
  const fs::path file = folder_.Path() / "settings.cfg";
  const fs::path secret = folder_.Path() / kTurnPasswordFileName;
  const auto type = [](QLineEdit* edit, const char* text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  };
  WithDialog([&] {
    type(dialog->stunEdit, "stun.example.org:3478");
    type(dialog->turnServerEdit, "turn.example.org:3478");
    type(dialog->turnUserEdit, "zora");
    type(dialog->turnPasswordEdit, "tajne-heslo");
    SaveDialogPicture("invitation-servers");
  });
  const std::string written = ReadFile(file);
  for (const char* line : {"ice_stun_servers = stun.example.org:3478;",
                           "ice_turn_server = turn.example.org:3478;", "ice_turn_user = zora;"})
    EXPECT_NE(written.find(line), std::string::npos) << line;
  EXPECT_EQ(written.find("tajne-heslo"), std::string::npos);
  EXPECT_EQ(ReadFile(secret), "tajne-heslo\n");
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  window.reset();  // the next start
  window = std::make_unique<TWindowDriver>();
  window->Window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Window()));
  ASSERT_TRUE(window->Started());
  EXPECT_EQ(window->Settings().ice,
            (TIceServerSettings{"stun.example.org:3478", "turn.example.org:3478", "zora", "tajne-heslo"}));
}

TEST_F(MainSettings, TheCapturedSwitchResizesTheMoveListPanel) {
  ASSERT_TRUE(window->View().display.showCaptured);
  EXPECT_EQ(window->MoveListImage()->height(), 140);
  WithDialog([&] { QTest::mouseClick(dialog->capturedCheck, Qt::LeftButton, {}, QPoint(8, 8)); });
  EXPECT_FALSE(window->View().display.showCaptured);
  EXPECT_EQ(window->MoveListImage()->height(), 343);
}

}  // namespace
