// The game-settings dialog driven by mouse clicks and typed keys: the limit
// boxes, the corrections of the typed limit, the threats ban and the colour
// method, each going at once into the board's pending settings.
#include "play/NastaveniaHryUnit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <vector>

#include "rules/SachUnit.h"

namespace {

class TRecordingHost : public TForm6Host {
 public:
  explicit TRecordingHost(TSachovnica* board) : board_(board) {}
  TSachovnica* PendingSettingsBoard() override { return board_; }
  bool IsServerConnection() const override { return server; }
  void ShowColourCheckBox(bool visible) override { colourBox.push_back(visible); }

  bool server = true;
  std::vector<bool> colourBox;  // every show (true) or hide (false)

 private:
  TSachovnica* board_;
};

class GameSettingsDialogTest : public ::testing::Test {
 protected:
  GameSettingsDialogTest() { dialog.SetHost(&host); }
  ~GameSettingsDialogTest() override { dialog.hide(); }

  void Open(uint8_t mode, uint8_t minutes, uint8_t seconds) {
    board.pendingTimeMode = mode;
    board.pendingLimitMinutes = minutes;
    board.pendingLimitSeconds = seconds;
    dialog.show();
  }
  // Clicks a check box or radio button on its indicator, as a user does.
  static void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  // Replaces an edit's text by typing, without finishing the typing.
  static void Type(QLineEdit* edit, const char* text) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  static void Enter(QLineEdit* edit, const char* text) {
    Type(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  void ExpectLimit(const char* minutes, const char* seconds) {
    EXPECT_EQ(dialog.Edit_limit_min->text().toStdString(), minutes);
    EXPECT_EQ(dialog.Edit_limit_sek->text().toStdString(), seconds);
    EXPECT_EQ(std::to_string(board.pendingLimitMinutes), minutes);
    EXPECT_EQ(std::to_string(board.pendingLimitSeconds), seconds);
  }

  TSachovnica board;
  TRecordingHost host{&board};
  TForm6 dialog;
};

// Opening shows the stored settings; both numbers are in place before the
// one check, so a stored move limit of 0:45 stays 0:45.
TEST_F(GameSettingsDialogTest, OpeningShowsTheStoredSettings) {
  const struct {
    uint8_t mode, minutes, seconds;
    const char* shownMinutes;
    const char* shownSeconds;
  } cases[] = {
      {0, 5, 0, "5", "0"}, {1, 0, 45, "0", "45"},     {1, 0, 30, "0", "30"}, {1, 2, 5, "2", "5"},
      {2, 5, 0, "5", "0"}, {2, 119, 59, "119", "59"}, {2, 3, 20, "5", "0"},  // a limit below the minimum is
                                                                             // corrected at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << int{c.minutes} << ":" << int{c.seconds});
    Open(c.mode, c.minutes, c.seconds);
    EXPECT_EQ(dialog.CheckBox_cas_limit->isChecked(), c.mode == 1);
    EXPECT_EQ(dialog.CheckBox_cas_limit_spolu->isChecked(), c.mode == 2);
    EXPECT_EQ(dialog.Edit_limit_min->isEnabled(), c.mode != 0);
    EXPECT_EQ(dialog.Edit_limit_sek->isEnabled(), c.mode != 0);
    ExpectLimit(c.shownMinutes, c.shownSeconds);
    EXPECT_EQ(board.pendingTimeMode, c.mode);
    dialog.hide();
  }
}

TEST_F(GameSettingsDialogTest, TypedLimitIsCorrectedForItsKind) {
  enum Field { Minutes, Seconds };
  const struct {
    uint8_t mode, minutes, seconds;
    Field field;
    const char* typed;
    const char* expectMinutes;
    const char* expectSeconds;
  } cases[] = {
      {1, 0, 45, Seconds, "10", "0", "30"},    // a move limit is at least 0:30
      {1, 1, 0, Minutes, "0", "0", "30"},      //
      {1, 0, 30, Seconds, "45", "0", "45"},    // 45 typed with 0 minutes stays 45
      {1, 0, 30, Seconds, "75", "0", "59"},    //
      {1, 5, 0, Minutes, "200", "119", "0"},   //
      {1, 5, 0, Minutes, "-5", "0", "30"},     // negative minutes count as 0
      {1, 0, 40, Minutes, "-5", "0", "40"},    //
      {1, 3, 0, Seconds, "ab", "3", "0"},      //
      {2, 10, 0, Minutes, "3", "5", "0"},      // a game limit is at least 5:00
      {2, 10, 30, Minutes, "3", "5", "0"},     //
      {2, 10, 0, Minutes, "200", "119", "0"},  //
      {2, 5, 0, Minutes, "10", "10", "0"},     // typed as "1", "0": not "50"
      {2, 5, 0, Seconds, "75", "5", "59"},     //
      {2, 7, 0, Minutes, "", "5", "0"},        //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << int{c.minutes} << ":" << int{c.seconds}
                                    << " typed " << c.typed);
    Open(c.mode, c.minutes, c.seconds);
    Enter(c.field == Minutes ? dialog.Edit_limit_min : dialog.Edit_limit_sek, c.typed);
    ExpectLimit(c.expectMinutes, c.expectSeconds);
    dialog.hide();
  }
}

// While typing, the pending limit follows every key, corrected; the edit
// keeps what is typed until the typing is done, here by closing the dialog.
TEST_F(GameSettingsDialogTest, PendingLimitFollowsTheTypingAndClosingSettlesTheText) {
  Open(2, 5, 0);
  Type(dialog.Edit_limit_min, "1");
  EXPECT_EQ(dialog.Edit_limit_min->text(), "1");
  EXPECT_EQ(board.pendingLimitMinutes, 5);
  QTest::keyClicks(dialog.Edit_limit_min, "2");
  EXPECT_EQ(dialog.Edit_limit_min->text(), "12");
  EXPECT_EQ(board.pendingLimitMinutes, 12);
  Type(dialog.Edit_limit_min, "4");
  EXPECT_EQ(board.pendingLimitMinutes, 5);
  dialog.hide();
  EXPECT_EQ(dialog.Edit_limit_min->text(), "5");
}

TEST_F(GameSettingsDialogTest, LimitBoxesExcludeEachOtherAndSetTheModeAtOnce) {
  Open(1, 0, 45);
  Click(dialog.CheckBox_cas_limit_spolu);
  EXPECT_TRUE(dialog.CheckBox_cas_limit_spolu->isChecked());
  EXPECT_FALSE(dialog.CheckBox_cas_limit->isChecked());
  EXPECT_EQ(board.pendingTimeMode, 2);
  ExpectLimit("5", "0");  // the game limit's minimum applies at once

  Click(dialog.CheckBox_cas_limit);
  EXPECT_FALSE(dialog.CheckBox_cas_limit_spolu->isChecked());
  EXPECT_EQ(board.pendingTimeMode, 1);
  ExpectLimit("5", "0");

  // Clearing the ticked box: no limit, the edits disabled with their numbers.
  Click(dialog.CheckBox_cas_limit);
  EXPECT_FALSE(dialog.CheckBox_cas_limit->isChecked());
  EXPECT_EQ(board.pendingTimeMode, 0);
  EXPECT_FALSE(dialog.Edit_limit_min->isEnabled());
  EXPECT_FALSE(dialog.Edit_limit_sek->isEnabled());
  ExpectLimit("5", "0");

  Click(dialog.CheckBox_cas_limit);
  EXPECT_EQ(board.pendingTimeMode, 1);
  EXPECT_TRUE(dialog.Edit_limit_min->isEnabled());
}

TEST_F(GameSettingsDialogTest, ThreatsBanFollowsItsBox) {
  board.pendingThreatsForbidden = true;
  Open(0, 5, 0);
  EXPECT_TRUE(dialog.CheckBox_zakazat_ohrozenia->isChecked());
  Click(dialog.CheckBox_zakazat_ohrozenia);
  EXPECT_FALSE(board.pendingThreatsForbidden);
  Click(dialog.CheckBox_zakazat_ohrozenia);
  EXPECT_TRUE(board.pendingThreatsForbidden);
}

// The colour method shows or hides the main window's colour box at once,
// but only on the server's side of a connection.
TEST_F(GameSettingsDialogTest, ColourMethodShowsOrHidesTheColourBoxOnTheServer) {
  for (const bool server : {true, false}) {
    SCOPED_TRACE(server ? "server" : "not server");
    host.server = server;
    host.colourBox.clear();
    board.serverChoosesColours = true;
    Open(0, 5, 0);
    EXPECT_TRUE(dialog.RadioButton_farba_server->isChecked());
    EXPECT_TRUE(host.colourBox.empty());  // opening changes nothing

    Click(dialog.RadioButton_farba_auto);
    EXPECT_FALSE(board.serverChoosesColours);
    Click(dialog.RadioButton_farba_server);
    EXPECT_TRUE(board.serverChoosesColours);
    EXPECT_EQ(host.colourBox, server ? (std::vector<bool>{false, true}) : (std::vector<bool>{}));
    dialog.hide();
  }
}

TEST(GameSettingsDialogWithoutBoardTest, OpensAndTakesInputSafely) {
  TRecordingHost host(nullptr);
  TForm6 dialog;
  dialog.SetHost(&host);
  dialog.show();
  QTest::mouseClick(dialog.CheckBox_cas_limit, Qt::LeftButton, {}, QPoint(6, 8));
  QTest::keyClicks(dialog.Edit_limit_min, "7");
  QTest::mouseClick(dialog.RadioButton_farba_auto, Qt::LeftButton, {}, QPoint(6, 8));
  dialog.hide();
  EXPECT_EQ(host.colourBox, std::vector<bool>{false});
}

}  // namespace
