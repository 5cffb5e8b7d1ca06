// The game-settings dialog driven by mouse clicks and typed keys: it shows
// the stored settings and each limit's range, OK stores what it shows or
// refuses a limit out of range with a message, and Cancel, Escape and the
// close box leave the pending settings alone.
#include "play/GameSettingsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/GameTerms.h"

namespace {

class TRecordingHost : public TGameSettingsHost {
 public:
  explicit TRecordingHost(TGameTerms* terms) : terms_(terms) {}
  TGameTerms* NextGameTerms() override { return terms_; }
  bool IsServerConnection() const override { return server; }
  void ShowColourCheckBox(bool visible) override { colourBox.push_back(visible); }
  void ShowLimitWarning(QWidget* over, std::string_view key) override {
    warnings.emplace_back(key);
    warnedOver = over;
  }

  bool server = true;
  std::vector<bool> colourBox;  // every show (true) or hide (false)
  std::vector<std::string> warnings;
  QWidget* warnedOver = nullptr;

 private:
  TGameTerms* terms_;
};

// The terms the dialog may change, the limit as the dialog shows it.
struct TPending {
  uint8_t mode, minutes, seconds;
  bool threats, serverChooses;
  friend bool operator==(const TPending&, const TPending&) = default;
};

class GameSettingsDialogTest : public ::testing::Test {
 protected:
  GameSettingsDialogTest() { dialog.SetHost(&host); }
  ~GameSettingsDialogTest() override { dialog.hide(); }

  void Open(uint8_t mode, uint8_t minutes, uint8_t seconds) {
    terms.timeMode = mode;
    terms.limitSeconds = TTimeLimit{minutes, seconds}.TotalSeconds();
    dialog.show();
    ASSERT_TRUE(dialog.isVisible());
  }
  TPending Pending() const {
    const TTimeLimit limit = TTimeLimit::Of(terms.limitSeconds);
    return {terms.timeMode, limit.minutes, limit.seconds, terms.threatsForbidden, terms.serverChoosesColours};
  }
  // Clicks a check box or radio button on its indicator, as a user does.
  static void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  static void Press(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  // Replaces an edit's text by typing.
  static void Type(QLineEdit* edit, const char* text) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  void ExpectShown(const char* minutes, const char* seconds) {
    EXPECT_EQ(dialog.limitMinutesEdit->text().toStdString(), minutes);
    EXPECT_EQ(dialog.limitSecondsEdit->text().toStdString(), seconds);
  }

  TGameTerms terms;
  TRecordingHost host{&terms};
  TGameSettingsDialog dialog;
};

// Opening shows the stored settings as they are, and both ranges.
TEST_F(GameSettingsDialogTest, OpeningShowsTheStoredSettingsAndTheRanges) {
  const struct { uint8_t mode, minutes, seconds; } cases[] = {{0, 5, 0}, {1, 0, 45}, {2, 119, 59}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << int{c.minutes} << ":" << int{c.seconds});
    Open(c.mode, c.minutes, c.seconds);
    EXPECT_EQ(dialog.moveLimitCheck->isChecked(), c.mode == 1);
    EXPECT_EQ(dialog.gameLimitCheck->isChecked(), c.mode == 2);
    EXPECT_EQ(dialog.limitMinutesEdit->isEnabled(), c.mode != 0);
    EXPECT_EQ(dialog.limitSecondsEdit->isEnabled(), c.mode != 0);
    ExpectShown(std::to_string(c.minutes).c_str(), std::to_string(c.seconds).c_str());
    dialog.hide();
  }
  EXPECT_EQ(dialog.moveRangeLabel->text().toStdString(), "0:30 \u2013 119:59");
  EXPECT_EQ(dialog.gameRangeLabel->text().toStdString(), "5:00 \u2013 119:59");
  EXPECT_FALSE(dialog.okButton->isHidden());
  EXPECT_FALSE(dialog.cancelButton->isHidden());
}

// OK takes a limit in range and refuses one outside it, with the message of
// its kind; a refused limit changes nothing and the dialog stays open.
TEST_F(GameSettingsDialogTest, OkTakesALimitInRangeAndRefusesTheRest) {
  const struct {
    uint8_t mode;
    const char* minutes;
    const char* seconds;
    std::string_view warning;  // empty: taken
    uint8_t takenMinutes, takenSeconds;
  } cases[] = {
      {1, "0", "30", "", 0, 30},
      {1, "2", "", "", 2, 0},
      {1, "0", "10", TGameSettingsDialog::kBadMoveLimit, 0, 0},
      {1, "120", "0", TGameSettingsDialog::kBadMoveLimit, 0, 0},
      {1, "1", "75", TGameSettingsDialog::kBadMoveLimit, 0, 0},
      {2, "10", "0", "", 10, 0},
      {2, "1", "0", TGameSettingsDialog::kBadGameLimit, 0, 0},  // a minute for the whole game
      {2, "3", "30", TGameSettingsDialog::kBadGameLimit, 0, 0},
      {2, "ab", "0", TGameSettingsDialog::kBadGameLimit, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << c.minutes << ":" << c.seconds);
    host.warnings.clear();
    Open(0, 7, 0);
    Click(c.mode == 1 ? dialog.moveLimitCheck : dialog.gameLimitCheck);
    Type(dialog.limitMinutesEdit, c.minutes);
    Type(dialog.limitSecondsEdit, c.seconds);
    Press(dialog.okButton);
    if (c.warning.empty()) {
      EXPECT_TRUE(host.warnings.empty());
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(Pending(), (TPending{c.mode, c.takenMinutes, c.takenSeconds, false, true}));
    } else {
      EXPECT_EQ(host.warnings, std::vector<std::string>{std::string(c.warning)});
      EXPECT_EQ(host.warnedOver, &dialog);
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(Pending(), (TPending{0, 7, 0, false, true}));
      ExpectShown(c.minutes, c.seconds);  // as typed, to be corrected
    }
    dialog.hide();
  }
}

// Nothing is stored before OK: Cancel, Escape and the close box leave the
// settings as they were, and the next opening shows them again.
TEST_F(GameSettingsDialogTest, CancelEscapeAndCloseChangeNothing) {
  enum Way { CancelButton, EscapeKey, CloseBox };
  for (const Way way : {CancelButton, EscapeKey, CloseBox}) {
    SCOPED_TRACE(way);
    Open(2, 10, 0);
    Type(dialog.limitMinutesEdit, "1");
    Click(dialog.forbidThreatsCheck);
    Click(dialog.randomColoursRadio);
    if (way == CancelButton) Press(dialog.cancelButton);
    if (way == EscapeKey) QTest::keyClick(dialog.limitMinutesEdit, Qt::Key_Escape);
    if (way == CloseBox) dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Pending(), (TPending{2, 10, 0, false, true}));
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_TRUE(host.colourBox.empty());
    dialog.show();
    ExpectShown("10", "0");
    EXPECT_FALSE(dialog.forbidThreatsCheck->isChecked());
    EXPECT_TRUE(dialog.serverColoursRadio->isChecked());
    dialog.hide();
  }
}

// Enter in an edit is OK.
TEST_F(GameSettingsDialogTest, EnterIsOk) {
  Open(1, 1, 0);
  Type(dialog.limitSecondsEdit, "45");
  QTest::keyClick(dialog.limitSecondsEdit, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(Pending(), (TPending{1, 1, 45, false, true}));
}

TEST_F(GameSettingsDialogTest, LimitBoxesExcludeEachOther) {
  Open(1, 0, 45);
  Click(dialog.gameLimitCheck);
  EXPECT_TRUE(dialog.gameLimitCheck->isChecked());
  EXPECT_FALSE(dialog.moveLimitCheck->isChecked());
  ExpectShown("0", "45");  // not changed in silence: OK would refuse it

  // Clearing the ticked box: no limit, the edits disabled with their numbers.
  Click(dialog.gameLimitCheck);
  EXPECT_FALSE(dialog.moveLimitCheck->isChecked() || dialog.gameLimitCheck->isChecked());
  EXPECT_FALSE(dialog.limitMinutesEdit->isEnabled());
  EXPECT_FALSE(dialog.limitSecondsEdit->isEnabled());
  // Without a limit OK stores no limit and keeps the last one for later.
  Press(dialog.okButton);
  EXPECT_TRUE(host.warnings.empty());
  EXPECT_EQ(Pending(), (TPending{0, 0, 45, false, true}));
}

// The threats ban and the colour method are stored at OK; the main window's
// colour box follows a changed method, but only on the server's side.
TEST_F(GameSettingsDialogTest, ThreatsBanAndColourMethodTakeEffectAtOk) {
  for (const bool server : {true, false}) {
    SCOPED_TRACE(server ? "server" : "not server");
    host.server = server;
    host.colourBox.clear();
    terms.serverChoosesColours = true;
    terms.threatsForbidden = false;
    Open(0, 5, 0);
    Click(dialog.forbidThreatsCheck);
    Click(dialog.randomColoursRadio);
    EXPECT_TRUE(terms.serverChoosesColours);
    EXPECT_TRUE(host.colourBox.empty());
    Press(dialog.okButton);
    EXPECT_TRUE(terms.threatsForbidden);
    EXPECT_FALSE(terms.serverChoosesColours);
    EXPECT_EQ(host.colourBox, server ? std::vector<bool>{false} : std::vector<bool>{});

    Open(0, 5, 0);
    Click(dialog.serverColoursRadio);
    Press(dialog.okButton);
    EXPECT_TRUE(terms.serverChoosesColours);
    EXPECT_EQ(host.colourBox, server ? (std::vector<bool>{false, true}) : std::vector<bool>{});
  }
}

TEST(GameSettingsDialogWithoutBoardTest, OpensAndTakesInputSafely) {
  TRecordingHost host(nullptr);
  TGameSettingsDialog dialog;
  dialog.SetHost(&host);
  dialog.show();
  QTest::mouseClick(dialog.moveLimitCheck, Qt::LeftButton, {}, QPoint(6, 8));
  QTest::keyClicks(dialog.limitMinutesEdit, "7");
  QTest::mouseClick(dialog.okButton, Qt::LeftButton, {}, dialog.okButton->rect().center());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(host.warnings.empty());
}

}  // namespace
