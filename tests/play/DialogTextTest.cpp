// The program's dialogs in each language, built as the main window builds
// them and given the texts of the shipped translation files: every label,
// button and check box shows its whole text inside its window, and Qt's own
// texts (the buttons of a box) follow the language. A picture of each dialog
// in each language goes to MORVANE_TEST_ARTIFACTS, or to the working folder,
// as dialogs-<name>-<language>.png.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/AboutDialog.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "play/CreateServerDialog.h"
#include "play/GameSettingsDialog.h"
#include "play/JoinDialog.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/QtTexts.h"
#include "view/SettingsDialog.h"
#include "view/SettingsHost.h"
#include "tests/TextFit.h"

namespace {

std::string Joined(const std::string& code) {
  const std::optional<std::string> joined =
      ReadJoinedFile(std::string(MORVANE_SOURCE_DIR) + "/" + TranslationPath(code));
  return joined.value_or(std::string());
}

class TQuietConnectionHost : public TConnectionHost {
 public:
  TShellSettings& RememberedConnection() override { return remembered_; }
  std::string ConnectionText(std::string_view) const override { return {}; }
  void SetConnection(std::unique_ptr<TConnection>) override {}
  TConnection* CurrentConnection() override { return nullptr; }
  void ReleaseConnection() override {}
  void ConnectionMade(std::string_view) override {}
  void ShowBox(QWidget*, std::string_view, std::string_view, TMsgIcon) override {}
  void LogEvent(std::string_view, std::string_view) override {}
  std::function<void(std::string_view, std::string_view)> ThreadSafeLog() override {
    return [](std::string_view, std::string_view) {};
  }

 private:
  TShellSettings remembered_;
};

class TQuietSettingsHost : public TSettingsHost {
 public:
  TBoard* SettingsBoard() override { return nullptr; }
  TDisplaySettings* SettingsDisplay() override { return nullptr; }
  TGameFacts SettingsGame() const override { return {}; }
  bool ConnectionStands() const override { return false; }
  void RedrawBoard() override {}
  void ResizeMoveList(bool) override {}
  void RedrawMoveList() override {}
  void ShowMoveList(bool) override {}
  void PromotionChanged(uint8_t) override {}
  std::string LanguageCode() const override { return "en"; }
  bool ChangeLanguage(const std::string&) override { return false; }
  bool PortMapping() const override { return false; }
  void SetPortMapping(bool) override {}
  bool OnlySecureLinks() const override { return false; }
  void SetOnlySecureLinks(bool) override {}
  TIceServerSettings IceServers() const override { return {}; }
  void SetIceServers(const TIceServerSettings&) override {}
};

void SavePicture(QWidget* window, const std::string& name, const std::string& code) {
  QString folder = qEnvironmentVariable("MORVANE_TEST_ARTIFACTS");
  if (folder.isEmpty()) folder = QDir::currentPath();
  QDir().mkpath(folder);
  window->grab().save(folder + QString::fromStdString("/dialogs-" + name + "-" + code + ".png"));
}

// One dialog as the program has it, with the captions of a language.
struct TDialogCase {
  const char* name;
  std::function<QDialog*(TConnectionHost&, TSettingsHost&)> make;
  std::function<void(QDialog*, const TCaptionText&)> setCaptions;
};

template <typename D>
std::function<void(QDialog*, const TCaptionText&)> CaptionsOf() {
  return [](QDialog* dialog, const TCaptionText& text) { static_cast<D*>(dialog)->SetCaptions(text); };
}

const std::vector<TDialogCase>& DialogCases() {
  static const std::vector<TDialogCase> cases = {
      {"create-server", [](TConnectionHost& host, TSettingsHost&) { return new TCreateServerDialog(host); },
       CaptionsOf<TCreateServerDialog>()},
      {"join", [](TConnectionHost& host, TSettingsHost&) { return new TJoinDialog(host); },
       CaptionsOf<TJoinDialog>()},
      {"game-settings", [](TConnectionHost&, TSettingsHost&) { return new TGameSettingsDialog(); },
       CaptionsOf<TGameSettingsDialog>()},
      {"settings", [](TConnectionHost&, TSettingsHost& host) { return new TSettingsDialog(host, nullptr); },
       CaptionsOf<TSettingsDialog>()},
      {"about", [](TConnectionHost&, TSettingsHost&) { return new TAboutDialog(); },
       CaptionsOf<TAboutDialog>()},
  };
  return cases;
}

TCaptionText TextsOf(const std::string& joined) {
  return [joined](std::string_view key) { return FromUtf8(TranslatedText(joined, key)); };
}

class DialogTexts : public ::testing::Test {
 protected:
  void SetUp() override { LoadProgramFonts(); }

  TQuietConnectionHost connectionHost;
  TQuietSettingsHost settingsHost;
};

TEST_F(DialogTexts, EveryTextShowsWholeInEachLanguage) {
  for (const TDialogCase& dialogCase : DialogCases()) {
    const std::unique_ptr<QDialog> dialog(dialogCase.make(connectionHost, settingsHost));
    // The built-in texts, then each language, then English again: a dialog
    // fits whatever it was given before.
    EXPECT_EQ(CutTexts(dialog.get()), std::vector<std::string>()) << dialogCase.name << " built in";
    for (const std::string code : {"en", "sk", "en"}) {
      const std::string joined = Joined(code);
      ASSERT_FALSE(joined.empty()) << TranslationPath(code) << " cannot be read";
      dialogCase.setCaptions(dialog.get(), TextsOf(joined));
      EXPECT_EQ(CutTexts(dialog.get()), std::vector<std::string>()) << dialogCase.name << " in " << code;
      SavePicture(dialog.get(), dialogCase.name, code);
    }
  }
}

TEST_F(DialogTexts, ADialogGrowsForALongerLanguageAndComesBack) {
  const std::unique_ptr<TGameSettingsDialog> dialog(new TGameSettingsDialog());
  dialog->SetCaptions(TextsOf(Joined("en")));
  const QSize english = dialog->size();
  const QRect cancelInEnglish = dialog->cancelButton->geometry();

  // A caption far longer than any translation: the box takes its text, the
  // range beside it moves along, the group and the window grow, and the
  // buttons stay at the window's right edge.
  dialog->SetCaptions([](std::string_view key) {
    return key == "FGAME_CAP_CHECKBOX_TIMELIMIT1" ? QString(60, QLatin1Char('W'))
                                                  : FromUtf8(BuiltInText(key));
  });
  EXPECT_EQ(CutTexts(dialog.get()), std::vector<std::string>());
  EXPECT_GT(dialog->width(), english.width());
  EXPECT_GT(dialog->moveRangeLabel->x(), dialog->moveLimitCheck->geometry().right());
  EXPECT_EQ(dialog->width() - dialog->cancelButton->geometry().right(),
            english.width() - cancelInEnglish.right());
  EXPECT_EQ(dialog->okButton->y(), dialog->cancelButton->y());
  EXPECT_LT(dialog->okButton->geometry().right(), dialog->cancelButton->x());

  dialog->SetCaptions(TextsOf(Joined("en")));
  EXPECT_EQ(dialog->size(), english);
  EXPECT_EQ(dialog->cancelButton->geometry(), cancelInEnglish);
}

TEST_F(DialogTexts, ADialogWhoseTextsFitKeepsItsDesignedPlaces) {
  // Short texts everywhere: the about dialog keeps its size, and its picture
  // stays in the corner it was designed into, close to the edge.
  // The dialog is designed 400 x 214 with the picture in its top right
  // corner.
  const std::unique_ptr<TAboutDialog> dialog(new TAboutDialog());
  dialog->SetCaptions([](std::string_view) { return QStringLiteral("x"); });
  EXPECT_EQ(dialog->size(), QSize(400, 214));
  EXPECT_EQ(dialog->boxPicture->geometry(), QRect(274, -8, 126, 136));
  EXPECT_EQ(dialog->webLabel->text(), "xx");
}

// The Yes and No of an open question box, without the keyboard mnemonic.
std::pair<QString, QString> QuestionButtons() {
  QWidget owner;
  OpenMessageBox({&owner, QStringLiteral("?"), QStringLiteral("?"), TMsgIcon::Warning, TMsgButtons::YesNo});
  auto* box = owner.findChild<QMessageBox*>();
  if (box == nullptr) return {};
  const auto shown = [box](QMessageBox::StandardButton which) {
    QAbstractButton* button = box->button(which);
    return button != nullptr ? button->text().remove(QLatin1Char('&')) : QString();
  };
  std::pair<QString, QString> texts{shown(QMessageBox::Yes), shown(QMessageBox::No)};
  box->done(0);
  return texts;
}

// The accept and cancel buttons of Qt's own file dialog (the one the program
// gets where the platform offers none), without the keyboard mnemonic.
std::pair<QString, QString> FileDialogButtons() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  if (buttons == nullptr) return {};
  std::pair<QString, QString> texts;
  for (QAbstractButton* button : buttons->buttons()) {
    const QString text = button->text().remove(QLatin1Char('&'));
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) texts.first = text;
    if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole) texts.second = text;
  }
  return texts;
}

TEST(QtTexts, ButtonsOfBoxesAndFileDialogsFollowTheLanguage) {
  const QString file = QtTranslationsFolder() + QStringLiteral("/qtbase_sk.qm");
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString()
                                   << " is missing: install qt6-translations-l10n (scripts/install-deps.sh)";
  ASSERT_TRUE(UseQtTranslations("sk"));
  EXPECT_EQ(QuestionButtons(), std::make_pair(QString::fromUtf8("Áno"), QStringLiteral("Nie")));
  EXPECT_EQ(FileDialogButtons(), std::make_pair(QString::fromUtf8("Uložiť"), QString::fromUtf8("Zrušiť")));
  ASSERT_TRUE(UseQtTranslations("en"));
  EXPECT_EQ(QuestionButtons(), std::make_pair(QStringLiteral("Yes"), QStringLiteral("No")));
  EXPECT_EQ(FileDialogButtons(), std::make_pair(QStringLiteral("Save"), QStringLiteral("Cancel")));
  // A language without Qt's file leaves Qt's texts in English.
  EXPECT_FALSE(UseQtTranslations("xx"));
  EXPECT_EQ(QuestionButtons(), std::make_pair(QStringLiteral("Yes"), QStringLiteral("No")));
}

}  // namespace
