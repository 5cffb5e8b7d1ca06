// The settings dialog driven as a player drives it: clicks on its real
// controls, keys typed and pasted into the colour edits, items picked from
// the drop-down lists. A small host stands in for the main window and records
// what the dialog asks of it; it draws the real board when asked to redraw.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tests/view/ViewTestSupport.h"
#include "tests/view/ComboInput.h"
#include "view/SettingsDialog.h"
#include "view/SettingsHost.h"

namespace {

// The public fields are the test's side of the host: flags a test sets before or between clicks,
// and records it reads afterwards. It keeps references to the fixture's board and view, so both
// must outlive it.
class TFakeHost : public TSettingsHost {
 public:
  TFakeHost(TBoard& board, TBoardView& view) : board_(board), view_(view) {}

  TBoard* SettingsBoard() override { return &board_; }
  TDisplaySettings* SettingsDisplay() override { return &view_.display; }
  TGameFacts SettingsGame() const override { return view_.GameFacts(); }
  bool ConnectionStands() const override { return connected; }
  // Counts the request and then really draws, so a test can check both how often the dialog asked
  // and which pixels came out.
  void RedrawBoard() override {
    ++redraws;
    view_.DrawBoard(board_);
  }
  void ResizeMoveList(bool showCaptured) override { resized.push_back(showCaptured); }
  void RedrawMoveList() override { ++moveListRedraws; }
  void ShowMoveList(bool show) override { moveListShown.push_back(show); }
  void PromotionChanged(uint8_t piece) override { promotions.push_back(piece); }
  std::string LanguageCode() const override { return language; }
  // The request is recorded before it may be refused, so a failed change still shows up in
  // `requested`, while `language` keeps its old value.
  bool ChangeLanguage(const std::string& code) override {
    requested.push_back(code);
    if (!languageAvailable) return false;
    language = code;
    return true;
  }
  bool PortMapping() const override { return portMapping; }
  void SetPortMapping(bool on) override { portMapping = on; }
  bool OnlySecureLinks() const override { return onlySecureLinks; }
  void SetOnlySecureLinks(bool on) override { onlySecureLinks = on; }
  TIceServerSettings IceServers() const override { return ice; }
  void SetIceServers(const TIceServerSettings& servers) override { ice = servers; }

  // Off by default: a test that leaves it alone expects no board redraw from the dialog.
  bool connected = false;
  TIceServerSettings ice;
  bool portMapping = true;
  bool onlySecureLinks = false;
  bool languageAvailable = true;
  std::string language = "en";
  int redraws = 0;
  int moveListRedraws = 0;
  // The lists keep every argument in order of arrival, so one comparison checks the number of
  // calls as well as their values.
  std::vector<bool> resized;
  std::vector<bool> moveListShown;
  std::vector<uint8_t> promotions;
  std::vector<std::string> requested;

 private:
  TBoard& board_;
  TBoardView& view_;
};

// Forces the alpha byte to 255, as qRgb gives it, so that pixels compare equal whatever the image
// format keeps in that byte.
QRgb PixelOf(const TImage* image, int x, int y) { return image->picture().pixel(x, y) | 0xFF000000u; }

// TBoardFixture is a base class, so the board and the view are built before the host and the form
// that refer to them, and are destroyed after them.
class SettingsDialog : public ::testing::Test, public TBoardFixture {
 protected:
  SettingsDialog() : host(*board, view), form(host, &owner) {
    board->ownColour = kWhite;
    board->NewGame();
  }
  // Hides the form while the host, the view and the board still exist, so whatever hiding sets off
  // finds them alive.
  ~SettingsDialog() override { form.hide(); }

  // A failed ASSERT_TRUE leaves only this function; the calling test goes on and its own checks
  // then fail as well.
  void Open() {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  void Close() {
    // Events that closing has queued are handled before the test looks at the results.
    form.close();
    QApplication::processEvents();
  }

  // Replaces an edit's whole text by typing `text` key by key.
  void Type(QLineEdit* edit, const QString& text) {
    // Ctrl+A selects the old text and the first key typed replaces it. With an empty `text` no key
    // follows, so the old text stays, selected.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  }
  // Replaces an edit's whole text by pasting `text` at once.
  void Paste(QLineEdit* edit, const QString& text) {
    // A paste reaches the edit as one change, so a text such as "1x" is judged whole instead of
    // letter by letter. The clipboard's earlier content is lost.
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  // The default point is the middle of the area that takes clicks, which runs from 2 to 22 both
  // ways.
  void ClickSwatch(TImage* swatch, QPoint at = {12, 12}) {
    QTest::mouseClick(swatch, Qt::LeftButton, {}, at);
  }

  // Order matters: the form is constructed with the host and the owner, so it stands last and is
  // destroyed first.
  QWidget owner;
  TFakeHost host;
  TSettingsDialog form;
};

// ---- Colours ----

struct TPresetCase {
  // The row in the preset list; row 0 stands for the board's present colours and so has no fixed
  // pair here.
  int index;
  QRgb first;
  QRgb second;
};

TEST_F(SettingsDialog, PresetsFillTheSwatchesAndThePreviewAndApplyAppliesThem) {
  const std::vector<TPresetCase> cases{
      {1, qRgb(0, 0, 0), qRgb(255, 255, 255)},      {2, qRgb(186, 85, 70), qRgb(240, 216, 191)},
      {4, qRgb(181, 136, 99), qRgb(240, 217, 181)}, {7, qRgb(209, 139, 71), qRgb(255, 206, 158)},
      {9, qRgb(80, 33, 38), qRgb(231, 231, 213)},   {10, qRgb(52, 109, 94), qRgb(222, 255, 241)},
  };
  // Apply draws the board only while connected, and the square pixels checked below need that
  // drawing.
  host.connected = true;
  Open();
  for (const TPresetCase& preset : cases) {
    SCOPED_TRACE(preset.index);
    ChooseItem(form.colourPresetCombo, preset.index);
    EXPECT_EQ(Rgb(form.pendingColor1), preset.first);
    EXPECT_EQ(Rgb(form.pendingColor2), preset.second);
    // Swatches: the colour inside a 1-pixel black frame.
    EXPECT_EQ(PixelOf(form.colour1Swatch, 12, 12), preset.first);
    EXPECT_EQ(PixelOf(form.colour1Swatch, 0, 12), qRgb(0, 0, 0));
    EXPECT_EQ(PixelOf(form.colour2Swatch, 1, 1), preset.second);
    // Preview: a 2 x 2 check framed by the first colour.
    EXPECT_EQ(PixelOf(form.colourPreview, 2, 2), preset.first);
    // The samples sit on both sides of each boundary: one check field covers pixels 4 to 35, the
    // next 36 to 67, and the frame begins again at 68.
    EXPECT_EQ(PixelOf(form.colourPreview, 4, 4), preset.second);
    EXPECT_EQ(PixelOf(form.colourPreview, 35, 35), preset.second);
    EXPECT_EQ(PixelOf(form.colourPreview, 36, 4), preset.first);
    EXPECT_EQ(PixelOf(form.colourPreview, 4, 36), preset.first);
    EXPECT_EQ(PixelOf(form.colourPreview, 67, 67), preset.second);
    EXPECT_EQ(PixelOf(form.colourPreview, 68, 68), preset.first);

    // The host's counter runs on through all the cases, so each one is measured from its own
    // starting value: exactly one redraw per Apply.
    const int redraws = host.redraws;
    QTest::mouseClick(form.applyColoursButton, Qt::LeftButton);
    EXPECT_EQ(Rgb(view.display.color1), preset.first);
    EXPECT_EQ(Rgb(view.display.color2), preset.second);
    EXPECT_EQ(host.redraws, redraws + 1);
    // Rows count from the top when white is the own colour, so row 4 is the fifth rank. Both
    // squares are empty in the starting position, so the sample shows the bare square.
    EXPECT_EQ(SquarePixel(1, 4, 25, 25), preset.first);   // a5, dark
    EXPECT_EQ(SquarePixel(1, 5, 25, 25), preset.second);  // a4, light
  }
  // "(Momentálne nastavené)" goes back to what the board has now.
  ChooseItem(form.colourPresetCombo, 3);
  // The pick of row 3 just before has changed the pending colours without applying them, so row 0
  // must bring back the pair applied last, that of preset 10.
  ChooseItem(form.colourPresetCombo, 0);
  EXPECT_EQ(Rgb(form.pendingColor1), qRgb(52, 109, 94));
  EXPECT_EQ(Rgb(form.pendingColor2), qRgb(222, 255, 241));
}

TEST_F(SettingsDialog, ApplyWithoutConnectionStoresTheColoursWithoutDrawing) {
  Open();
  ChooseItem(form.colourPresetCombo, 7);
  QTest::mouseClick(form.applyColoursButton, Qt::LeftButton);
  // Board colours keep red in the lowest byte, so they are compared with RGB here; the Rgb helper
  // turns them into Qt's order where pixels are compared.
  EXPECT_EQ(view.display.color1, RGB(209, 139, 71));
  EXPECT_EQ(view.display.color2, RGB(255, 206, 158));
  EXPECT_EQ(host.redraws, 0);
}

TEST_F(SettingsDialog, AnUnknownPresetNameLeavesThePendingColours) {
  Open();
  ChooseItem(form.colourPresetCombo, 2);
  // Renaming the row shows that a preset is found by its caption, not its position: row 5 now
  // matches no known name, and the colours of preset 2 stay.
  form.colourPresetCombo->setItemText(5, QStringLiteral("Tyrkysová"));
  ChooseItem(form.colourPresetCombo, 5);
  EXPECT_EQ(form.pendingColor1, RGB(186, 85, 70));
  EXPECT_EQ(form.pendingColor2, RGB(240, 216, 191));
}

TEST_F(SettingsDialog, ClickingASwatchLoadsItsColourIntoTheBarsAndEdits) {
  // Set before opening, because showing the form copies the display's colours into the pending
  // ones.
  view.display.color1 = RGB(10, 20, 30);
  Open();
  EXPECT_FALSE(form.redScroll->isEnabled());
  EXPECT_FALSE(form.blueEdit->isEnabled());
  EXPECT_EQ(form.editedColor, 0);

  // The outer two pixels are the frame: clicks there do nothing.
  for (const QPoint at : {QPoint(1, 12), QPoint(12, 1), QPoint(23, 12), QPoint(12, 23)}) {
    // One point on each of the four sides. Together with the click at (2, 22) below, which is
    // accepted, they fix the limits of the active area.
    ClickSwatch(form.colour1Swatch, at);
    EXPECT_EQ(form.editedColor, 0) << at.x() << "," << at.y();
  }

  ClickSwatch(form.colour1Swatch, {2, 22});
  EXPECT_EQ(form.editedColor, 1);
  EXPECT_TRUE(form.greenScroll->isEnabled());
  EXPECT_TRUE(form.redEdit->isEnabled());
  EXPECT_EQ(form.redScroll->value(), 10);
  EXPECT_EQ(form.greenScroll->value(), 20);
  EXPECT_EQ(form.blueScroll->value(), 30);
  EXPECT_EQ(form.redEdit->text(), "10");
  EXPECT_EQ(form.greenEdit->text(), "20");
  EXPECT_EQ(form.blueEdit->text(), "30");
  // Filling three bars one after another passes through mixed colours; none of them may remain in
  // the pending colour.
  EXPECT_EQ(form.pendingColor1, RGB(10, 20, 30));
  // The edited swatch is framed in red, two pixels on the control.
  EXPECT_EQ(PixelOf(form.colour1Swatch, 0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(PixelOf(form.colour1Swatch, 1, 12), qRgb(255, 0, 0));
  EXPECT_EQ(PixelOf(form.colour1Swatch, 2, 12), qRgb(10, 20, 30));
  // A swatch that is not being edited has a black frame one pixel wide, an edited one a red frame
  // two pixels wide, so the fill starts at pixel 1 or at pixel 2.
  EXPECT_EQ(PixelOf(form.colour2Swatch, 0, 0), qRgb(0, 0, 0));

  // The second swatch: the frames change places, the first colour stays.
  ClickSwatch(form.colour2Swatch);
  EXPECT_EQ(form.editedColor, 2);
  EXPECT_EQ(form.greenEdit->text(), "239");
  EXPECT_EQ(PixelOf(form.colour1Swatch, 0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(PixelOf(form.colour2Swatch, 1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(form.pendingColor1, RGB(10, 20, 30));
  EXPECT_EQ(form.pendingColor2, RGB(239, 239, 239));
}

TEST_F(SettingsDialog, ClickingASwatchThatMatchesTheBarsStillMovesTheRedFrame) {
  // Equal colours are the hard case: a scroll bar set to the value it already has sends no
  // valueChanged signal, so the frame and the edits can't depend on that signal alone.
  view.display.color1 = view.display.color2 = RGB(40, 50, 60);
  Open();
  ClickSwatch(form.colour1Swatch);
  EXPECT_EQ(PixelOf(form.colour1Swatch, 1, 1), qRgb(255, 0, 0));
  // The bars already stand on the second swatch's colour; the frame and the
  // edits follow the click all the same.
  ClickSwatch(form.colour2Swatch);
  EXPECT_EQ(form.editedColor, 2);
  EXPECT_EQ(PixelOf(form.colour1Swatch, 1, 1), qRgb(40, 50, 60));
  EXPECT_EQ(PixelOf(form.colour1Swatch, 0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(PixelOf(form.colour2Swatch, 1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(form.blueEdit->text(), "60");
  // Shows where typing goes after the switch: only the second colour moves to 61, though both
  // began as the same colour.
  Type(form.blueEdit, "61");
  EXPECT_EQ(form.pendingColor2, RGB(40, 50, 61));
  EXPECT_EQ(form.pendingColor1, RGB(40, 50, 60));
}

struct TEditCase {
  const char* entered;
  // Chooses the way in: true pastes the text in one step, false types it key by key.
  bool pasted;
  const char* shown;
  int value;
};

TEST_F(SettingsDialog, TheColourEditsCorrectWhatIsEntered) {
  // The cases share one edit and their order counts. After "300" has become 255, pasting "256"
  // leaves the bar at 255, yet the text must still be corrected; likewise "x" and "1x" follow "-4"
  // with the bar already at 0.
  const std::vector<TEditCase> cases{
      {"300", false, "255", 255}, {"256", true, "255", 255},  {"-4", true, "0", 0},
      {"x", true, "0", 0},        {"1x", true, "0", 0},       {"77", false, "77", 77},
      {"007", true, "7", 7},      {"255", false, "255", 255}, {"0", false, "0", 0},
  };
  Open();
  ClickSwatch(form.colour2Swatch);
  for (const TEditCase& entry : cases) {
    SCOPED_TRACE(entry.entered);
    if (entry.pasted)
      Paste(form.greenEdit, entry.entered);
    else
      Type(form.greenEdit, entry.entered);
    EXPECT_EQ(form.greenEdit->text(), entry.shown);
    EXPECT_EQ(form.greenScroll->value(), entry.value);
    // Red and blue keep the 239 they were loaded with, so a change in one edit must not disturb
    // the other two parts.
    EXPECT_EQ(form.pendingColor2, RGB(239, entry.value, 239));
    EXPECT_EQ(PixelOf(form.colourPreview, 10, 10), qRgb(239, entry.value, 239));
  }
  // Nothing reaches the board before "Nastaviť".
  EXPECT_EQ(view.display.color2, RGB(239, 239, 239));
}

TEST_F(SettingsDialog, TheScrollBarsWriteTheEditsAndTheEditedColour) {
  Open();
  ClickSwatch(form.colour1Swatch);
  // Two clicks on the bar's right arrow.
  QScrollBar* bar = form.blueScroll;
  // Four pixels in from the right end, at half height, which lands on the arrow. Each click there
  // adds one step: blue goes from 183 to 185 in two clicks.
  const QPoint rightArrow(bar->width() - 4, bar->height() / 2);
  QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow);
  QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow);
  EXPECT_EQ(form.blueEdit->text(), "185");
  EXPECT_EQ(form.pendingColor1, RGB(136, 117, 185));
  // The End key goes to the bar's maximum, 255, and the bar needs the focus to receive it.
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_End);
  EXPECT_EQ(form.blueEdit->text(), "255");
  EXPECT_EQ(PixelOf(form.colour1Swatch, 12, 12), qRgb(136, 117, 255));
  QTest::mouseClick(form.applyColoursButton, Qt::LeftButton);
  EXPECT_EQ(view.display.color1, RGB(136, 117, 255));
  EXPECT_EQ(view.display.color2, RGB(239, 239, 239));
}

TEST_F(SettingsDialog, ColourEditsAreDroppedWithoutApplyAndReopeningShowsTheBoard) {
  Open();
  ChooseItem(form.colourPresetCombo, 7);  // "Pieskové"
  ClickSwatch(form.colour2Swatch);
  Type(form.redEdit, "12");
  Close();
  EXPECT_EQ(view.display.color1, RGB(136, 117, 183));
  EXPECT_EQ(view.display.color2, RGB(239, 239, 239));

  // The same form object is shown again, so everything left from the first showing, the chosen
  // preset, the edited swatch and the typed text, has to be reset by the showing itself.
  Open();
  EXPECT_EQ(form.colourPresetCombo->currentIndex(), 0);
  EXPECT_EQ(form.editedColor, 0);
  EXPECT_EQ(form.pendingColor1, view.display.color1);
  EXPECT_EQ(form.pendingColor2, view.display.color2);
  EXPECT_FALSE(form.redEdit->isEnabled());
  EXPECT_TRUE(form.redEdit->text().isEmpty());
  EXPECT_FALSE(form.redScroll->isEnabled());
  EXPECT_EQ(PixelOf(form.colour2Swatch, 1, 1), Rgb(view.display.color2));
  EXPECT_EQ(PixelOf(form.colour2Swatch, 0, 0), qRgb(0, 0, 0));
}

// ---- Switches ----

enum class TRedraw { WhenConnected, WhenGameRunning, Never };

// Pointers to members let one table pair each check box with the field it writes; they are applied
// to `form` and `view.display` inside the loop.
struct TSwitchCase {
  QCheckBox* TSettingsDialog::*box;
  bool TDisplaySettings::*field;
  TRedraw redraw;
};

TEST_F(SettingsDialog, EachCheckBoxWritesItsSwitchAndRedrawsWhenItShows) {
  const std::vector<TSwitchCase> cases{
      {&TSettingsDialog::threatsCheck, &TDisplaySettings::showThreats, TRedraw::WhenConnected},
      {&TSettingsDialog::coordinatesCheck, &TDisplaySettings::showCoordinates, TRedraw::WhenConnected},
      {&TSettingsDialog::lastMoveCheck, &TDisplaySettings::showLastMove, TRedraw::WhenConnected},
      {&TSettingsDialog::hintsCheck, &TDisplaySettings::showHints, TRedraw::WhenGameRunning},
      {&TSettingsDialog::animationCheck, &TDisplaySettings::animateMoves, TRedraw::Never},
      {&TSettingsDialog::checkNoticeCheck, &TDisplaySettings::checkNotice, TRedraw::Never},
      {&TSettingsDialog::chatSoundsCheck, &TDisplaySettings::chatSounds, TRedraw::Never},
      {&TSettingsDialog::moveSoundsCheck, &TDisplaySettings::moveSounds, TRedraw::Never},
  };
  struct TState {
    bool connected;
    bool running;
  };
  // The middle state tells the two redraw rules apart: connected but with no game running, the
  // threats, coordinates and last move boxes redraw, while the hints box does not.
  for (const TState state : {TState{false, false}, TState{true, false}, TState{true, true}}) {
    host.connected = state.connected;
    game.running = state.running;
    Open();
    for (const TSwitchCase& entry : cases) {
      QCheckBox* box = form.*entry.box;
      SCOPED_TRACE(box->objectName().isEmpty() ? box->text().toStdString() : box->objectName().toStdString());
      // Numbers the state for the failure message: 0 is offline, 2 is connected, 3 is connected
      // with a game running.
      SCOPED_TRACE(state.connected * 2 + state.running);
      const bool expectRedraw = (entry.redraw == TRedraw::WhenConnected && state.connected) ||
                                (entry.redraw == TRedraw::WhenGameRunning && state.running);
      // Every switch starts on, so the first click turns it off and the second on again; the next
      // state then begins from the same settings.
      for (const bool want : {false, true}) {
        const int redraws = host.redraws;
        // Aims at the tick box near the left edge, because the widget may be wider than its
        // caption.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_EQ(box->isChecked(), want);
        EXPECT_EQ(view.display.*entry.field, want);
        EXPECT_EQ(host.redraws, redraws + (expectRedraw ? 1 : 0));
      }
    }
    Close();
  }
}

TEST_F(SettingsDialog, TheCoordinatesSwitchReachesTheDrawnBoard) {
  host.connected = true;
  view.DrawBoard(*board);
  // A strip 18 pixels high along the board's top edge. The squares begin 45 pixels down, so only
  // the column letters can colour it.
  const QRect letters(view.geometry.left + 40, view.geometry.top, 8 * view.geometry.squareSize, 18);
  const auto blank = [&] {
    // QRect's bottom and right are the last pixels inside the rectangle, hence the `<=`.
    for (int y = letters.top(); y <= letters.bottom(); ++y)
      for (int x = letters.left(); x <= letters.right(); ++x)
        if (Pixel(x, y) != (Face().rgb() | 0xFF000000u)) return false;
    return true;
  };
  // Without this check a strip that missed the letters would pass the "switched off" test for the
  // wrong reason.
  ASSERT_FALSE(blank());
  Open();
  QTest::mouseClick(form.coordinatesCheck, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(blank());
  QTest::mouseClick(form.coordinatesCheck, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(blank());
}

TEST_F(SettingsDialog, TheCapturedSwitchResizesTheMoveListAndRedrawsWhenConnected) {
  Open();
  QTest::mouseClick(form.capturedCheck, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(view.display.showCaptured);
  // The move list is resized even without a connection; only the two redraws wait for one.
  EXPECT_EQ(host.resized, std::vector<bool>{false});
  EXPECT_EQ(host.redraws, 0);
  EXPECT_EQ(host.moveListRedraws, 0);

  host.connected = true;
  QTest::mouseClick(form.capturedCheck, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(view.display.showCaptured);
  EXPECT_EQ(host.resized, (std::vector<bool>{false, true}));
  EXPECT_EQ(host.redraws, 1);
  EXPECT_EQ(host.moveListRedraws, 1);
}

// A running game that forbids the threats display greys the box out and
// shows it off, while the player's own choice stays for later games.
TEST_F(SettingsDialog, ThreatsForbiddenByTheGameKeepThePlayersChoice) {
  game = {.running = true, .threatsForbidden = true};
  Open();
  EXPECT_FALSE(form.threatsCheck->isEnabled());
  EXPECT_FALSE(form.threatsCheck->isChecked());
  EXPECT_TRUE(view.display.showThreats);
  // A click on a greyed-out box must change neither the box nor the stored choice.
  QTest::mouseClick(form.threatsCheck, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(view.display.showThreats);
  Close();

  // Only `running` is cleared and the ban itself stays set, so this also shows that the ban counts
  // only while a game runs.
  game.running = false;
  Open();
  EXPECT_TRUE(form.threatsCheck->isEnabled());
  EXPECT_TRUE(form.threatsCheck->isChecked());
  EXPECT_TRUE(view.display.showThreats);
}

// ---- Lists ----

TEST_F(SettingsDialog, ThePromotionPieceIsStoredAndReportedToTheWindow) {
  Open();
  EXPECT_EQ(form.promotionCombo->currentIndex(), 3);
  // Starts away from the row already chosen and never repeats a row, so each pick is a real
  // change. Row and piece differ by one: row 0 stores piece 1, row 3 piece 4.
  for (const int index : {0, 2, 1, 3}) {
    ChooseItem(form.promotionCombo, index);
    EXPECT_EQ(board->promotionPiece, index + 1);
  }
  EXPECT_EQ(host.promotions, (std::vector<uint8_t>{1, 3, 2, 4}));
  // Picking the piece already chosen tells nobody anything.
  ChooseItem(form.promotionCombo, 3);
  EXPECT_EQ(host.promotions.size(), 4u);
}

struct TNotationCase {
  int index;
  bool connected;
  // The expected ShowMoveList arguments; an empty list means that no call may come.
  std::vector<bool> shown;
};

TEST_F(SettingsDialog, TheNotationShowsOrHidesTheMoveListWhileConnected) {
  // Row 0 hides the move list and rows 1 and 2 show it. Going from 2 to 1 reports `true` again
  // although the list is already shown. Offline, the choice is stored but the window hears
  // nothing.
  const std::vector<TNotationCase> cases{
      {0, true, {false}}, {2, true, {true}}, {1, true, {true}}, {0, false, {}}, {2, false, {}},
  };
  Open();
  for (const TNotationCase& entry : cases) {
    SCOPED_TRACE(entry.index * 2 + entry.connected);
    host.connected = entry.connected;
    // The record grows with every call, so it is emptied to leave only this case's calls.
    host.moveListShown.clear();
    ChooseItem(form.notationCombo, entry.index);
    EXPECT_EQ(view.display.notation, entry.index);
    EXPECT_EQ(host.moveListShown, entry.shown);
  }
}

TEST_F(SettingsDialog, TheListsAreSetFromTheBoardWhenShown) {
  board->promotionPiece = 2;
  view.display.notation = 0;
  view.display.showHints = false;
  view.display.moveSounds = false;
  host.language = "sk";
  Open();
  EXPECT_EQ(form.promotionCombo->currentIndex(), 1);
  EXPECT_EQ(form.notationCombo->currentIndex(), 0);
  EXPECT_EQ(form.languageCombo->currentIndex(), 1);
  EXPECT_EQ(form.languageCombo->count(), 2);
  EXPECT_FALSE(form.hintsCheck->isChecked());
  EXPECT_FALSE(form.moveSoundsCheck->isChecked());
  // This switch was not touched above, so it guards against a form that merely shows every box as
  // off.
  EXPECT_TRUE(form.chatSoundsCheck->isChecked());
}

TEST_F(SettingsDialog, TheLanguageListLoadsTheChosenLanguage) {
  Open();
  ChooseItem(form.languageCombo, 1);
  EXPECT_EQ(host.requested, std::vector<std::string>{"sk"});
  EXPECT_EQ(host.language, "sk");
  // The language in use again: nothing to load.
  ChooseItem(form.languageCombo, 1);
  EXPECT_EQ(host.requested.size(), 1u);
  ChooseItem(form.languageCombo, 0);
  EXPECT_EQ(host.requested, (std::vector<std::string>{"sk", "en"}));
}

TEST_F(SettingsDialog, ALanguageThatCannotBeLoadedPutsTheListBack) {
  host.languageAvailable = false;
  Open();
  ChooseItem(form.languageCombo, 1);
  // One request only: putting the list back to "en" must not count as a new choice and ask the
  // host again.
  EXPECT_EQ(host.requested, std::vector<std::string>{"sk"});
  EXPECT_EQ(form.languageCombo->currentIndex(), 0);
}

// Filling the controls when the dialog opens, or refilling its lists with
// new captions, is no choice of the player's: nothing may reach the board or
// the window.
TEST_F(SettingsDialog, FillingTheControlsChangesNothing) {
  // Connected and with a game running, any handler that took the filling for a click would cause a
  // redraw and be caught by the counters.
  host.connected = true;
  game.running = true;
  board->promotionPiece = 1;
  view.display.notation = 2;
  view.display.showCoordinates = false;
  host.language = "sk";
  // Opened twice, because the second filling meets controls that already hold values.
  Open();
  Close();
  Open();
  // Refilled the way a language change refills them: cleared, then filled.
  for (QComboBox* box :
       {form.promotionCombo, form.notationCombo, form.languageCombo, form.colourPresetCombo}) {
    const int selected = box->currentIndex();
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    // Clearing and refilling moves the current row by itself. The notation list goes from row 2 to
    // none, then to row 0 with the first item added, and back to 2; none of these steps may be
    // stored.
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(selected);
  }
  // Selecting by code moves the list without asking the host for a language, and the second call
  // returns it to the one in use.
  form.SelectLanguage("en");
  form.SelectLanguage("sk");
  EXPECT_EQ(board->promotionPiece, 1);
  EXPECT_EQ(view.display.notation, 2);
  EXPECT_FALSE(view.display.showCoordinates);
  EXPECT_TRUE(view.display.showThreats);
  EXPECT_TRUE(host.requested.empty());
  EXPECT_TRUE(host.promotions.empty());
  EXPECT_TRUE(host.moveListShown.empty());
  EXPECT_TRUE(host.resized.empty());
  EXPECT_EQ(host.redraws, 0);
  EXPECT_EQ(view.display.color1, RGB(136, 117, 183));
}

TEST_F(SettingsDialog, SwitchesChangedStayAcrossShowings) {
  Open();
  QTest::mouseClick(form.animationCheck, Qt::LeftButton, {}, QPoint(8, 8));
  ChooseItem(form.notationCombo, 2);
  ChooseItem(form.promotionCombo, 0);
  Close();
  Open();
  // The second showing fills the controls from the display settings and the board, so these checks
  // fail if a click changed the control alone.
  EXPECT_FALSE(form.animationCheck->isChecked());
  EXPECT_EQ(form.notationCombo->currentIndex(), 2);
  EXPECT_EQ(form.promotionCombo->currentIndex(), 0);
  EXPECT_FALSE(view.display.animateMoves);
  EXPECT_EQ(view.display.notation, 2);
  EXPECT_EQ(board->promotionPiece, 1);
}

// The port-mapping switch belongs to the window's settings, not the board:
// shown from there, written back on a click, left alone while filling.
TEST_F(SettingsDialog, ThePortMappingSwitchIsTheWindowsSetting) {
  // The opposite of the host's default, so an unticked box can only come from the host.
  host.portMapping = false;
  Open();
  EXPECT_FALSE(form.portMappingCheck->isChecked());
  EXPECT_FALSE(host.portMapping);
  QTest::mouseClick(form.portMappingCheck, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(host.portMapping);
  QTest::mouseClick(form.portMappingCheck, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(host.portMapping);
  Close();
  // Changed while the form is closed, so the next showing has to read it afresh.
  host.portMapping = true;
  Open();
  EXPECT_TRUE(form.portMappingCheck->isChecked());
}

// The servers of games by invitation code: shown from the window's settings,
// written back as the player types (the list without stray spaces), and the
// password never shown in clear.
TEST_F(SettingsDialog, TheInvitationServersAreTheWindowsSettings) {
  host.ice = {"stun.example.org:3478", "", "", "hidden"};
  Open();
  EXPECT_EQ(form.stunEdit->text(), "stun.example.org:3478");
  EXPECT_EQ(form.turnPasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_NE(form.turnPasswordEdit->displayText(), "hidden");
  // Spaces in front, between and behind: the two outer runs are dropped and the three in the
  // middle become one.
  Type(form.stunEdit, "  a.example:1   b.example ");
  Type(form.turnServerEdit, "turn.example:3478");
  Type(form.turnUserEdit, "me");
  Type(form.turnPasswordEdit, "pw");
  EXPECT_EQ(host.ice, (TIceServerSettings{"a.example:1 b.example", "turn.example:3478", "me", "pw"}));
  Type(form.stunEdit, "");
  // Typing an empty text only selects the old one, so this key press does the removing, and the
  // host must receive the empty list.
  QTest::keyClick(form.stunEdit, Qt::Key_Delete);
  EXPECT_EQ(host.ice.stunServers, "");
  Close();
  host.ice.turnUser = "other";
  Open();
  EXPECT_EQ(form.turnUserEdit->text(), "other");
}

}  // namespace
