/*
 * Builds the settings window and carries each choice to what the host hands out: the board, its
 * display settings and the host's own setters. FormShow copies the stored values into the controls
 * under a fill guard; after that the handlers write single changes back at once and ask for a
 * redraw where it is needed. Colours take a longer way: presets, swatches, bars and edits change
 * only pendingColor1 and pendingColor2, and ApplyColoursButtonClick stores them. editedColor tells
 * which of the two the bars act on, 0 for neither.
 */
#include "view/SettingsDialog.h"

#include <array>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "core/DisplaySettings.h"
#include "core/Translation.h"
#include "rules/Board.h"
#include "view/BoardPaint.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/SettingsHost.h"

namespace {

// The colour presets of colourPresetCombo, in item order. A preset is found by
// the text of the selected item, in either language; item 0 stands for the
// board's colours as they are now.
struct TColourPreset {
  // Both names are UTF-8 and must equal the list's item texts exactly, since the lookup compares
  // whole strings.
  const char* slovak;
  const char* english;
  // Packed with red in the lowest byte, green in the next and blue in the third, the order
  // ColourOf unpacks.
  uint32_t color1;
  uint32_t color2;
};
// The zeros of the first row are no colours: ColourPresetComboChanged reads the display settings
// for that row instead.
constexpr std::array<TColourPreset, 11> kColourPresets{{
    {"(Momentálne nastavené)", "(Currently set)", 0, 0},
    {"Čierna a biela", "Black & white", RGB(0, 0, 0), RGB(255, 255, 255)},
    {"Červené odtiene", "Shades of red", RGB(186, 85, 70), RGB(240, 216, 191)},
    {"Fialová a biela", "Violet & white", RGB(136, 117, 183), RGB(239, 239, 239)},
    {"Hnedé odtiene", "Shades of brown", RGB(181, 136, 99), RGB(240, 217, 181)},
    {"Modrá a biela", "Blue & white", RGB(77, 109, 146), RGB(236, 236, 215)},
    {"Oranžové odtiene", "Shades of orange", RGB(203, 115, 21), RGB(250, 235, 210)},
    {"Pieskové", "Sand colors", RGB(209, 139, 71), RGB(255, 206, 158)},
    {"Sivé odtiene", "Shades of silver", RGB(136, 136, 136), RGB(246, 246, 246)},
    {"Tmavočervená a sivá", "Dark red & silver", RGB(80, 33, 38), RGB(231, 231, 213)},
    {"Zelené odtiene", "Shades of green", RGB(52, 109, 94), RGB(222, 255, 241)},
}};

// The items of languageCombo: each language by its own name, whatever the
// language in use.
QStringList LanguageNames() {
  // The names keep the order of Languages(), because LanguageComboChanged and SelectLanguage use
  // an item's index as an index into it.
  QStringList names;
  for (const TLanguage& language : Languages()) names << FromUtf8(language.name);
  return names;
}

// RGB(186, 85, 70) is 0x4655BA: the low byte 0xBA gives red 186, then 0x55 gives green 85 and 0x46
// gives blue 70. Qt's own packed colours have red above blue, so the number cannot be handed to
// QColor as it is.
QColor ColourOf(uint32_t colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// A colour component typed into an edit: an optional sign and decimal digits,
// nothing else.
std::optional<int> DecimalValue(const QString& text) {
  // "-5" gives -5, "+12" gives 12 and "12a" gives no value.
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  // An empty text or a lone sign has no digits and so is no number.
  if (i == text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    // The value stops growing at 1,000,000, so a long row of digits cannot overflow, yet the
    // result is still far above 255 and counts as too large.
    value = std::min<long>(value * 10 + (text[i].unicode() - '0'), 1'000'000);
  }
  return static_cast<int>(negative ? -value : value);
}

QComboBox* PlaceList(QWidget* parent, int x, int y, int width, std::initializer_list<const char*> items) {
  auto* box = Place<QComboBox>(parent, x, y, width, 21);
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
  // With no items, as for languageCombo, there is no index 0 to select and the list stays without
  // a selection until it is filled.
  box->setCurrentIndex(0);
  return box;
}

QCheckBox* PlaceCheck(QWidget* parent, const char* caption, int x, int y, int width) {
  auto* box = Place<QCheckBox>(parent, x, y, width, 17);
  box->setText(QString::fromUtf8(caption));
  return box;
}

QGroupBox* PlaceGroup(QWidget* parent, const char* caption, int x, int y, int width, int height) {
  auto* box = Place<QGroupBox>(parent, x, y, width, height);
  box->setTitle(QString::fromUtf8(caption));
  return box;
}

// One colour component: label, scroll bar 0..255 and an edit of 3 digits,
// all disabled until a swatch is picked.
void PlaceComponent(QWidget* parent, const char* caption, int y, QLabel*& label, QScrollBar*& bar,
                    QLineEdit*& edit) {
  // The pointers are references to the dialog's members, so the new controls land there directly.
  // The offsets centre the three on one line: the bar is 17 high from y and the edit 21 high from
  // y - 2, so both have their middle at y + 8.5.
  label = PlaceLabel(parent, caption, 12, y + 2, 60, 14);
  bar = Place<QScrollBar>(parent, 74, y, 140, 17);
  bar->setOrientation(Qt::Horizontal);
  bar->setRange(0, 255);
  bar->setEnabled(false);
  edit = Place<QLineEdit>(parent, 222, y - 2, 40, 21);
  // Three characters are enough for 0 to 255 but also let in 256 to 999 and "-5"; EditChange
  // corrects those.
  edit->setMaxLength(3);
  edit->setEnabled(false);
}

}  // namespace

// All controls are created and given their ranges and items before the first connect, so no
// handler can run while some member pointers are still unset.
TSettingsDialog::TSettingsDialog(TSettingsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  SetUpDialog(this, "Nastavenia", 520, 512);

  boardGroup = PlaceGroup(this, " Nastavenia šachovnice ", 8, 4, 280, 394);
  coloursLabel = PlaceLabel(boardGroup, "Farby šachovnice:", 12, 22, 250, 14);
  // These texts must match the slovak column of kColourPresets: with a text found in neither
  // column, ColourPresetComboChanged would leave the pending colours as they were.
  colourPresetCombo = PlaceList(boardGroup, 12, 38, 250,
                                {"(Momentálne nastavené)", "Čierna a biela", "Červené odtiene",
                                 "Fialová a biela", "Hnedé odtiene", "Modrá a biela", "Oranžové odtiene",
                                 "Pieskové", "Sivé odtiene", "Tmavočervená a sivá", "Zelené odtiene"});
  PlaceComponent(boardGroup, "Červená:", 72, redLabel, redScroll, redEdit);
  PlaceComponent(boardGroup, "Zelená:", 98, greenLabel, greenScroll, greenEdit);
  PlaceComponent(boardGroup, "Modrá:", 124, blueLabel, blueScroll, blueEdit);
  colourPreview = Place<TImage>(boardGroup, 12, 154, 72, 72);
  colour1Label = PlaceLabel(boardGroup, "Prvá farba:", 96, 160, 90, 14);
  colour1Swatch = Place<TImage>(boardGroup, 190, 154, 25, 25);
  colour2Label = PlaceLabel(boardGroup, "Druhá farba:", 96, 190, 90, 14);
  colour2Swatch = Place<TImage>(boardGroup, 190, 184, 25, 25);
  applyColoursButton = Place<QPushButton>(boardGroup, 96, 216, 119, 25);
  applyColoursButton->setText(QString::fromUtf8("Nastaviť"));

  displayLabel = PlaceLabel(boardGroup, "Zobrazovanie:", 12, 250, 250, 14);
  threatsCheck = PlaceCheck(boardGroup, "Zobrazovať ohrozenia mojich kameňov", 12, 268, 262);
  hintsCheck = PlaceCheck(boardGroup, "Zobrazovať možný pohyb mojich kameňov", 12, 286, 262);
  lastMoveCheck = PlaceCheck(boardGroup, "Zobrazovať posledný ťah", 12, 304, 262);
  animationCheck = PlaceCheck(boardGroup, "Animovať premiestňovanie kameňov", 12, 322, 262);
  coordinatesCheck = PlaceCheck(boardGroup, "Zobrazovať súradnice políčok", 12, 340, 262);
  capturedCheck = PlaceCheck(boardGroup, "Zobrazovať vyhodené kamene", 12, 358, 262);
  checkNoticeCheck = PlaceCheck(boardGroup, "Upozorňovať, keď sa nachádzate v šachu", 12, 376, 262);
  BoldGroupCaption(boardGroup);

  soundsGroup = PlaceGroup(this, " Zvuky ", 296, 4, 216, 66);
  moveSoundsCheck = PlaceCheck(soundsGroup, "Zvuky ťahov", 12, 22, 196);
  chatSoundsCheck = PlaceCheck(soundsGroup, "Zvuky správ v diskusii", 12, 42, 196);
  BoldGroupCaption(soundsGroup);

  promotionGroup = PlaceGroup(this, " Premena pešiakov ", 296, 78, 216, 72);
  promotionLabel = PlaceLabel(promotionGroup, "Meniť pešiakov na:", 12, 22, 196, 14);
  // The order is fixed: an item's index plus 1 is the piece number kept in promotionPiece, from 1
  // for the knight to 4 for the queen.
  promotionCombo = PlaceList(promotionGroup, 12, 40, 192, {"Jazdca", "Strelca", "Vežu", "Dámu"});
  BoldGroupCaption(promotionGroup);

  notationGroup = PlaceGroup(this, " Šachová notácia ", 296, 158, 216, 72);
  notationLabel = PlaceLabel(notationGroup, "Zobraziť šachovú notáciu:", 12, 22, 196, 14);
  // The index itself is stored as the notation, 0 meaning that no move list is shown.
  notationCombo = PlaceList(notationGroup, 12, 40, 192, {"Žiadnu", "Algebraickú", "Dlhú algebraickú"});
  BoldGroupCaption(notationGroup);

  languageGroup = PlaceGroup(this, " Jazyk ", 296, 238, 216, 72);
  languageLabel = PlaceLabel(languageGroup, "Jazyk prostredia:", 12, 22, 196, 14);
  languageCombo = PlaceList(languageGroup, 12, 40, 192, {});
  languageCombo->addItems(LanguageNames());
  BoldGroupCaption(languageGroup);

  networkGroup = PlaceGroup(this, " Sieť ", 296, 318, 216, 70);
  portMappingCheck = PlaceCheck(networkGroup, "Otvoriť port servera na routeri", 12, 22, 196);
  onlySecureCheck = PlaceCheck(networkGroup, "Hrať len so zabezpečením", 12, 44, 196);
  BoldGroupCaption(networkGroup);

  iceGroup = PlaceGroup(this, " Hry cez pozývací kód ", 8, 404, 504, 100);
  stunLabel = PlaceLabel(iceGroup, "STUN servery:", 12, 24, 100, 14);
  stunEdit = Place<QLineEdit>(iceGroup, 116, 20, 376, 21);
  turnServerLabel = PlaceLabel(iceGroup, "TURN server:", 12, 50, 100, 14);
  turnServerEdit = Place<QLineEdit>(iceGroup, 116, 46, 160, 21);
  turnUserLabel = PlaceLabel(iceGroup, "Meno:", 284, 50, 56, 14);
  turnUserEdit = Place<QLineEdit>(iceGroup, 344, 46, 148, 21);
  turnPasswordLabel = PlaceLabel(iceGroup, "Heslo:", 12, 76, 100, 14);
  turnPasswordEdit = Place<QLineEdit>(iceGroup, 116, 72, 160, 21);
  // Only the display is masked; text() still returns what was typed, and IceServersEdited passes
  // that on.
  turnPasswordEdit->setEchoMode(QLineEdit::Password);
  BoldGroupCaption(iceGroup);

  // The handlers. The lists answer the user's choice only (activated), so a
  // list that the program refills or sets never acts as if the user had
  // picked something; the other controls answer every change of their value
  // and rely on the fill guard.
  connect(colourPresetCombo, &QComboBox::activated, this, &TSettingsDialog::ColourPresetComboChanged);
  // A bar and its edit drive each other: the bar writes its value into the edit, and the edit
  // moves the bar. The circle ends because a scroll bar set to the value it already has emits
  // nothing.
  connect(redScroll, &QScrollBar::valueChanged, this, &TSettingsDialog::RedScrollChanged);
  connect(greenScroll, &QScrollBar::valueChanged, this, &TSettingsDialog::GreenScrollChanged);
  connect(blueScroll, &QScrollBar::valueChanged, this, &TSettingsDialog::BlueScrollChanged);
  connect(redEdit, &QLineEdit::textChanged, this, &TSettingsDialog::RedEditChanged);
  connect(greenEdit, &QLineEdit::textChanged, this, &TSettingsDialog::GreenEditChanged);
  connect(blueEdit, &QLineEdit::textChanged, this, &TSettingsDialog::BlueEditChanged);
  // The mouse button is dropped here, so a swatch does not distinguish which one was used.
  connect(colour1Swatch, &TImage::mouseUp, this,
          [this](Qt::MouseButton, int x, int y) { Colour1SwatchMouseUp(x, y); });
  connect(colour2Swatch, &TImage::mouseUp, this,
          [this](Qt::MouseButton, int x, int y) { Colour2SwatchMouseUp(x, y); });
  connect(applyColoursButton, &QPushButton::clicked, this, &TSettingsDialog::ApplyColoursButtonClick);
  connect(threatsCheck, &QCheckBox::toggled, this, &TSettingsDialog::ThreatsCheckChanged);
  connect(hintsCheck, &QCheckBox::toggled, this, &TSettingsDialog::HintsCheckChanged);
  connect(lastMoveCheck, &QCheckBox::toggled, this, &TSettingsDialog::LastMoveCheckChanged);
  connect(animationCheck, &QCheckBox::toggled, this, &TSettingsDialog::AnimationCheckChanged);
  connect(coordinatesCheck, &QCheckBox::toggled, this, &TSettingsDialog::CoordinatesCheckChanged);
  connect(capturedCheck, &QCheckBox::toggled, this, &TSettingsDialog::CapturedCheckChanged);
  connect(checkNoticeCheck, &QCheckBox::toggled, this, &TSettingsDialog::CheckNoticeCheckChanged);
  connect(chatSoundsCheck, &QCheckBox::toggled, this, &TSettingsDialog::ChatSoundsCheckChanged);
  connect(moveSoundsCheck, &QCheckBox::toggled, this, &TSettingsDialog::MoveSoundsCheckChanged);
  connect(promotionCombo, &QComboBox::activated, this, &TSettingsDialog::PromotionComboChanged);
  connect(notationCombo, &QComboBox::activated, this, &TSettingsDialog::NotationComboChanged);
  connect(languageCombo, &QComboBox::activated, this, &TSettingsDialog::LanguageComboChanged);
  connect(portMappingCheck, &QCheckBox::toggled, this, &TSettingsDialog::PortMappingCheckChanged);
  connect(onlySecureCheck, &QCheckBox::toggled, this, [this] {
    if (!Filling()) host_.SetOnlySecureLinks(onlySecureCheck->isChecked());
  });

  // After each handler above has taken its change, the host may keep the
  // settings it holds on disk at once.
  const auto changed = [this] { host_.SettingsChanged(); };
  // Qt calls the slots of a signal in the order they were connected, so these connections have to
  // stay below the handlers; placed above them, the host would be told before the new value is
  // stored.
  connect(applyColoursButton, &QPushButton::clicked, this, changed);
  for (QCheckBox* box :
       {threatsCheck, hintsCheck, lastMoveCheck, animationCheck, coordinatesCheck, capturedCheck,
        checkNoticeCheck, chatSoundsCheck, moveSoundsCheck, portMappingCheck, onlySecureCheck})
    connect(box, &QCheckBox::toggled, this, changed);
  // colourPresetCombo is left out because choosing a preset alters only the pending colours; the
  // apply button is what stores them.
  for (QComboBox* list : {promotionCombo, notationCombo, languageCombo})
    connect(list, &QComboBox::activated, this, changed);
  // Only what the player types: the dialog filling them is no change.
  for (QLineEdit* edit : {stunEdit, turnServerEdit, turnUserEdit, turnPasswordEdit}) {
    connect(edit, &QLineEdit::textEdited, this, &TSettingsDialog::IceServersEdited);
    connect(edit, &QLineEdit::textEdited, this, changed);
  }
}

// ---- Fill guard ----

class TSettingsDialog::TFilling {
 public:
  // A counter, not a flag, because guards nest: FormShow raises it to 1, LockComponents to 2 and
  // back to 1, and the end of the inner guard must not lift the outer one.
  explicit TFilling(TSettingsDialog& form) : form_(form) { ++form_.filling_; }
  ~TFilling() { --form_.filling_; }
  // A copy would lower the counter a second time for a single raise.
  TFilling(const TFilling&) = delete;
  TFilling& operator=(const TFilling&) = delete;

 private:
  TSettingsDialog& form_;
};

// Null when the host has no board; the handlers that need one then do nothing.
TBoard* TSettingsDialog::Board() const { return host_.SettingsBoard(); }

// Several methods check only Board() and then use this pointer unchecked, so a host that returns a
// board must return display settings too. SwitchChange checks this pointer itself.
TDisplaySettings* TSettingsDialog::Display() const { return host_.SettingsDisplay(); }

// For changes that show on the board: without a connection the setting is stored and nothing is
// redrawn.
void TSettingsDialog::RedrawIfConnected() {
  if (host_.ConnectionStands()) host_.RedrawBoard();
}

// ---- Showing the dialog ----

void TSettingsDialog::showEvent(QShowEvent* event) {
  // Filled on every show event and before the base class handles it, so a dialog opened again
  // starts from the host's current values and drops colours that were picked but not applied.
  FormShow();
  QDialog::showEvent(event);
}

void TSettingsDialog::FormShow() {
  // The server fields come from the host and not from the board, so they are filled before the
  // check that ends this method when there is no board.
  const TIceServerSettings ice = host_.IceServers();
  stunEdit->setText(QString::fromStdString(ice.stunServers));
  turnServerEdit->setText(QString::fromStdString(ice.turnServer));
  turnUserEdit->setText(QString::fromStdString(ice.turnUser));
  turnPasswordEdit->setText(QString::fromStdString(ice.turnPassword));
  TBoard* board = Board();
  if (board == nullptr) return;
  // From here to the end of the method the check boxes change by program; without the guard their
  // handlers would write back to the settings and ask for redraws while the form is half filled.
  const TFilling filling(*this);

  colourPresetCombo->setCurrentIndex(0);
  // No swatch is being edited, and the pending colours start from the stored ones. All three must
  // be set before the drawing below, which reads them.
  editedColor = 0;
  pendingColor1 = Display()->color1;
  pendingColor2 = Display()->color2;
  LockComponents();
  DrawSwatches();
  DrawPreview();

  // A running game that forbids the threats display greys the switch out
  // and shows it off; the board keeps the player's choice for later games.
  if (const TGameFacts game = host_.SettingsGame(); game.running && game.threatsForbidden) {
    // ThreatsCheckChanged ignores a disabled box as well as a guarded one, so unchecking it here
    // does not write false into showThreats.
    threatsCheck->setEnabled(false);
    threatsCheck->setChecked(false);
  } else {
    // Needed on each showing, since an earlier one may have disabled the box during a game that
    // forbade threats.
    threatsCheck->setEnabled(true);
    threatsCheck->setChecked(Display()->showThreats);
  }
  hintsCheck->setChecked(Display()->showHints);
  lastMoveCheck->setChecked(Display()->showLastMove);
  animationCheck->setChecked(Display()->animateMoves);
  coordinatesCheck->setChecked(Display()->showCoordinates);
  capturedCheck->setChecked(Display()->showCaptured);
  checkNoticeCheck->setChecked(Display()->checkNotice);
  chatSoundsCheck->setChecked(Display()->chatSounds);
  portMappingCheck->setChecked(host_.PortMapping());
  onlySecureCheck->setChecked(host_.OnlySecureLinks());
  moveSoundsCheck->setChecked(Display()->moveSounds);
  // Piece numbers start at 1 and items at 0: piece 1 selects item 0 (knight), piece 4 selects item
  // 3 (queen). PromotionComboChanged does the reverse.
  promotionCombo->setCurrentIndex(board->promotionPiece - 1);
  notationCombo->setCurrentIndex(Display()->notation);

  // Refilling loses the selection, so SelectLanguage has to come after it.
  languageCombo->clear();
  languageCombo->addItems(LanguageNames());
  SelectLanguage(host_.LanguageCode());
}

// Selects the item whose language has this code. A code that is not in Languages() leaves the
// selection alone.
void TSettingsDialog::SelectLanguage(const std::string& code) {
  const TFilling filling(*this);
  for (std::size_t i = 0; i < Languages().size(); ++i)
    if (code == Languages()[i].code) languageCombo->setCurrentIndex(static_cast<int>(i));
}

// ---- Colours ----

void TSettingsDialog::DrawSwatch(TImage* swatch, uint32_t colour, bool edited) {
  // The colour being edited is framed in red, 3 pixels wide of which the
  // outer two lie on the control; the other in a 1-pixel black line.
  FitCanvas(*swatch);
  QImage& canvas = swatch->picture();
  const int frame = edited ? 2 : 1;
  // The whole canvas takes the frame's colour first and the inside is painted over it. On a 25 x
  // 25 canvas the edited swatch keeps 21 x 21 of its own colour, the other one 23 x 23.
  canvas.fill(edited ? QColor(255, 0, 0) : QColor(Qt::black));
  QPainter painter(&canvas);
  painter.fillRect(QRect(QPoint(), swatch->CanvasSize()).adjusted(frame, frame, -frame, -frame),
                   ColourOf(colour));
  painter.end();
  swatch->update();
}

// Both are redrawn together because the red frame may have moved from one to the other; with
// editedColor 0 neither has it.
void TSettingsDialog::DrawSwatches() {
  DrawSwatch(colour1Swatch, pendingColor1, editedColor == 1);
  DrawSwatch(colour2Swatch, pendingColor2, editedColor == 2);
}

void TSettingsDialog::DrawPreview() {
  // A 2 x 2 check of the two colours framed by the first one.
  FitCanvas(*colourPreview);
  QImage& canvas = colourPreview->picture();
  const int w = colourPreview->CanvasSize().width();
  const int h = colourPreview->CanvasSize().height();
  // The frame's width. On a 72 x 72 canvas the halves meet at 36, so the squares run from 4 to 36
  // and from 36 to 68, each 32 wide.
  const int m = 4;
  const QColor first = ColourOf(pendingColor1);
  const QColor second = ColourOf(pendingColor2);
  canvas.fill(first);
  QPainter painter(&canvas);
  // Corners given as (left, top) - (right, bottom), right and bottom outside.
  const auto square = [&](int x1, int y1, int x2, int y2, const QColor& colour) {
    // QRect takes a width and a height, hence the differences: from 4 to 36 gives 32, and the
    // square beside it can start at 36 without overlap.
    painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), colour);
  };
  square(m, m, w / 2, h / 2, second);
  square(w / 2, m, w - m, h / 2, first);
  square(m, h / 2, w / 2, h - m, first);
  square(w / 2, h / 2, w - m, h - m, second);
  painter.end();
  colourPreview->update();
}

// Ends the editing of a single colour: the edits are emptied and the bars only disabled, keeping
// their positions until a swatch is picked. Callers set editedColor to 0 themselves.
void TSettingsDialog::LockComponents() {
  const TFilling filling(*this);
  for (QLineEdit* edit : {redEdit, greenEdit, blueEdit}) {
    // Disabled before it is cleared: clear() emits textChanged, and EditChange would turn the
    // empty text into "0" if neither the guard nor the disabled state stopped it.
    edit->setEnabled(false);
    edit->clear();
  }
  for (QScrollBar* bar : {redScroll, greenScroll, blueScroll}) bar->setEnabled(false);
}

void TSettingsDialog::ColourPresetComboChanged() {
  if (Filling()) return;
  TBoard* board = Board();
  if (board == nullptr) return;
  // A preset replaces both colours, so the bars no longer belong to either of them.
  editedColor = 0;
  const QString name = colourPresetCombo->currentText();
  // Searched by text and not by index, so the table's order does not matter here except for row 0,
  // which is treated apart.
  for (std::size_t i = 0; i < kColourPresets.size(); ++i) {
    const TColourPreset& preset = kColourPresets[i];
    if (name != QString::fromUtf8(preset.slovak) && name != QString::fromUtf8(preset.english)) continue;
    // "Blue & white" gives RGB(77, 109, 146) and RGB(236, 236, 215); the first item brings back
    // the stored colours and so undoes choices not yet applied.
    pendingColor1 = i == 0 ? Display()->color1 : preset.color1;
    pendingColor2 = i == 0 ? Display()->color2 : preset.color2;
    break;
  }
  LockComponents();
  DrawSwatches();
  DrawPreview();
}

// Starts editing one of the two colours and loads its components into the bars. On a swatch 25
// pixels wide, x from 2 to 22 counts as a hit; a release on the frame or outside the control is
// ignored.
void TSettingsDialog::SwatchMouseUp(TImage* swatch, uint8_t which, int x, int y) {
  // The outer two pixels are the frame, not the colour.
  if (!(1 < x && x < swatch->width() - 2 && 1 < y && y < swatch->height() - 2)) return;
  for (QScrollBar* bar : {redScroll, greenScroll, blueScroll}) bar->setEnabled(true);
  for (QLineEdit* edit : {redEdit, greenEdit, blueEdit}) edit->setEnabled(true);
  // Set before the bars move, because ScrollBarChange writes into the pending colour that
  // editedColor names; with the old value it would overwrite the other colour.
  editedColor = which;
  const uint32_t colour = which == 1 ? pendingColor1 : pendingColor2;
  // All three components are taken out before any bar moves. Each move rebuilds the pending colour
  // from all the bars, so while red is being set, green and blue in it still come from the bars'
  // old positions; reading them later would lose the colour.
  const std::array<std::pair<QScrollBar*, int>, 3> components{{{redScroll, int(colour & 0xFF)},
                                                               {greenScroll, int((colour >> 8) & 0xFF)},
                                                               {blueScroll, int((colour >> 16) & 0xFF)}}};
  // By way of a different value, so that each bar's change handler runs and
  // refreshes its edit and the frames even when it stands on the value.
  for (const auto& [bar, value] : components) {
    // The remainder keeps the detour inside the bar's range: 186 goes by way of 187, and 255 by
    // way of 0. If the bar already stands on the detour value, the second call is the one that
    // changes it.
    bar->setValue((value + 1) % 256);
    bar->setValue(value);
  }
}

void TSettingsDialog::Colour1SwatchMouseUp(int x, int y) { SwatchMouseUp(colour1Swatch, 1, x, y); }
void TSettingsDialog::Colour2SwatchMouseUp(int x, int y) { SwatchMouseUp(colour2Swatch, 2, x, y); }

// Common handler of the three bars. A bar moved to 120 writes "120" into its edit, EditChange sets
// the bar to 120 again, and that changes nothing, so the exchange stops there.
void TSettingsDialog::ScrollBarChange(QScrollBar* bar, QLineEdit* edit) {
  if (Filling()) return;
  edit->setText(QString::number(bar->value()));
  // Built from all three bars and not just the one that moved, so the pending colour always equals
  // what the bars show once all of them are loaded.
  const uint32_t colour = RGB(redScroll->value(), greenScroll->value(), blueScroll->value());
  if (editedColor == 1) pendingColor1 = colour;
  if (editedColor == 2) pendingColor2 = colour;
  DrawSwatches();
  DrawPreview();
}

void TSettingsDialog::RedScrollChanged() { ScrollBarChange(redScroll, redEdit); }
void TSettingsDialog::GreenScrollChanged() { ScrollBarChange(greenScroll, greenEdit); }
void TSettingsDialog::BlueScrollChanged() { ScrollBarChange(blueScroll, blueEdit); }

// Common handler of the three edits: checks the typed text and moves the bar, whose own handler
// then updates the colour and the drawings. Disabled edits are skipped, since no swatch is picked
// then.
void TSettingsDialog::EditChange(QLineEdit* edit, QScrollBar* bar) {
  if (Filling() || !edit->isEnabled()) return;
  // A text that is no number or is negative becomes "0", one above 255
  // becomes "255"; each replacement comes back here with the new text.
  const std::optional<int> value = DecimalValue(edit->text());
  // Emptying the field while typing also lands here, so it shows "0" at once.
  if (!value || *value < 0) {
    edit->setText(QStringLiteral("0"));
    // The nested call made by setText has already moved the bar to the replacement, so nothing is
    // left to do for the old text.
    return;
  }
  if (*value > 255) {
    edit->setText(QStringLiteral("255"));
    return;
  }
  // If this moves the bar, ScrollBarChange writes the plain number back: "007" typed with the bar
  // at 0 becomes "7".
  bar->setValue(*value);
}

void TSettingsDialog::RedEditChanged() { EditChange(redEdit, redScroll); }
void TSettingsDialog::GreenEditChanged() { EditChange(greenEdit, greenScroll); }
void TSettingsDialog::BlueEditChanged() { EditChange(blueEdit, blueScroll); }

// The step that makes the pending colours the stored ones; until then only the swatches and the
// preview show them.
void TSettingsDialog::ApplyColoursButtonClick() {
  TBoard* board = Board();
  if (board == nullptr) return;
  Display()->color1 = pendingColor1;
  Display()->color2 = pendingColor2;
  RedrawIfConnected();
}

// ---- Display switches and sounds ----

void TSettingsDialog::SwitchChange(QCheckBox* box, bool TDisplaySettings::*field) {
  // The member pointer names the switch to set, so one method serves all the check boxes of the
  // display settings. Without display settings the change is dropped.
  if (TDisplaySettings* display = Display()) display->*field = box->isChecked();
}

void TSettingsDialog::ThreatsCheckChanged() {
  // While a game forbids the threats display the box is disabled and shows
  // the switch off; the player's own choice is kept for later games.
  if (Filling() || !threatsCheck->isEnabled()) return;
  // Reached only by a change the player made on an enabled box, so showThreats holds a real
  // choice.
  SwitchChange(threatsCheck, &TDisplaySettings::showThreats);
  RedrawIfConnected();
}

void TSettingsDialog::HintsCheckChanged() {
  if (Filling()) return;
  SwitchChange(hintsCheck, &TDisplaySettings::showHints);
  // Asks for a running game, where the other switches ask only for a connection.
  if (Board() != nullptr && host_.SettingsGame().running) host_.RedrawBoard();
}

void TSettingsDialog::LastMoveCheckChanged() {
  if (Filling()) return;
  SwitchChange(lastMoveCheck, &TDisplaySettings::showLastMove);
  RedrawIfConnected();
}

void TSettingsDialog::AnimationCheckChanged() {
  // The value is only stored; no redraw is asked for.
  if (!Filling()) SwitchChange(animationCheck, &TDisplaySettings::animateMoves);
}

void TSettingsDialog::CoordinatesCheckChanged() {
  if (Filling()) return;
  SwitchChange(coordinatesCheck, &TDisplaySettings::showCoordinates);
  RedrawIfConnected();
}

void TSettingsDialog::CapturedCheckChanged() {
  if (Filling()) return;
  SwitchChange(capturedCheck, &TDisplaySettings::showCaptured);
  // The move list is shorter beside the captured pieces.
  host_.ResizeMoveList(capturedCheck->isChecked());
  // The list's size follows the switch even without a connection; only the redrawing depends on
  // one.
  if (host_.ConnectionStands()) {
    host_.RedrawBoard();
    host_.RedrawMoveList();
  }
}

void TSettingsDialog::CheckNoticeCheckChanged() {
  if (!Filling()) SwitchChange(checkNoticeCheck, &TDisplaySettings::checkNotice);
}

void TSettingsDialog::ChatSoundsCheckChanged() {
  if (!Filling()) SwitchChange(chatSoundsCheck, &TDisplaySettings::chatSounds);
}

void TSettingsDialog::MoveSoundsCheckChanged() {
  if (!Filling()) SwitchChange(moveSoundsCheck, &TDisplaySettings::moveSounds);
}

// ---- Promotion, notation, language ----

void TSettingsDialog::PromotionComboChanged() {
  TBoard* board = Board();
  const int index = promotionCombo->currentIndex();
  // An index of -1 means that nothing is selected; anything outside 0 to 3 has no piece number.
  if (Filling() || board == nullptr || index < 0 || index > 3) return;
  const auto piece = static_cast<uint8_t>(index + 1);
  // activated also comes when the player picks the item already selected, and the host is not told
  // again in that case.
  if (board->promotionPiece == piece) return;
  // Stored before the host is called, so the board already holds the new piece when
  // PromotionChanged runs.
  board->promotionPiece = piece;
  host_.PromotionChanged(piece);
}

void TSettingsDialog::NotationComboChanged() {
  TBoard* board = Board();
  const int index = notationCombo->currentIndex();
  if (Filling() || board == nullptr || index < 0 || index > 2) return;
  Display()->notation = static_cast<uint8_t>(index);
  // Index 0 hides the move list, 1 and 2 show it. Without a connection only the setting is kept.
  if (host_.ConnectionStands()) host_.ShowMoveList(index != 0);
}

void TSettingsDialog::LanguageComboChanged() {
  const int index = languageCombo->currentIndex();
  // The bound comes from Languages() itself, so a language added there needs no change here.
  if (Filling() || index < 0 || index >= static_cast<int>(Languages().size())) return;
  const std::string code(Languages()[static_cast<std::size_t>(index)].code);
  // Picking the language in use again does not load it a second time.
  if (code == host_.LanguageCode()) return;
  host_.ChangeLanguage(code);
  // Loaded or not, the list shows the language now in use.
  SelectLanguage(host_.LanguageCode());
}

void TSettingsDialog::PortMappingCheckChanged() {
  if (!Filling()) host_.SetPortMapping(portMappingCheck->isChecked());
}

// Runs on each edit by the player and hands over all four fields together, so the host gets a
// complete set every time. The STUN list also has its inner runs of spaces reduced to one; user
// name and password go as typed, as a space may belong to them. The values are placed by position
// and must keep the order of the fields in TIceServerSettings.
void TSettingsDialog::IceServersEdited() {
  // Spaces around a server name are no part of it.
  host_.SetIceServers({stunEdit->text().simplified().toStdString(),
                       turnServerEdit->text().trimmed().toStdString(), turnUserEdit->text().toStdString(),
                       turnPasswordEdit->text().toStdString()});
}

// Replaces the texts set in the constructor with those of the language that `text` looks up by
// key. languageCombo is left out, as its items do not depend on the language in use.
void TSettingsDialog::SetCaptions(const TCaptionText& text) {
  // Looks the keys up in the order given, which becomes the order of the list's items.
  const auto items = [&](std::initializer_list<const char*> keys) {
    QStringList list;
    for (const char* key : keys) list << text(key);
    return list;
  };
  setWindowTitle(text("FSETTINGS_CAP_FORM"));
  SetCaption(boardGroup, text("FSETTINGS_CAP_GROUPBOX_BOARD"));
  SetCaption(coloursLabel, text("FSETTINGS_CAP_LABEL_BOARD_COLORS"));
  // The texts found under these keys have to equal a name in kColourPresets, or the chosen preset
  // is not recognised.
  SetListItems(colourPresetCombo,
               items({"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS0", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS2", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS3",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS4", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS5",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS6", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS7",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS8", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS9",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS10"}));
  SetCaption(redLabel, text("FSETTINGS_CAP_LABEL_RED_COLOR"));
  SetCaption(greenLabel, text("FSETTINGS_CAP_LABEL_GREEN_COLOR"));
  SetCaption(blueLabel, text("FSETTINGS_CAP_LABEL_BLUE_COLOR"));
  SetCaption(colour1Label, text("FSETTINGS_CAP_LABEL_FIRST_COLOR"));
  SetCaption(colour2Label, text("FSETTINGS_CAP_LABEL_SECOND_COLOR"));
  SetCaption(applyColoursButton, text("FSETTINGS_CAP_BUTTON_SET_COLORS"));
  SetCaption(displayLabel, text("FSETTINGS_CAP_LABEL_SHOW"));
  SetCaption(threatsCheck, text("FSETTINGS_CAP_CHECKBOX_THREATS"));
  SetCaption(hintsCheck, text("FSETTINGS_CAP_CHECKBOX_HINTS"));
  SetCaption(lastMoveCheck, text("FSETTINGS_CAP_CHECKBOX_LAST_MOVE"));
  SetCaption(animationCheck, text("FSETTINGS_CAP_CHECKBOX_MOTION"));
  SetCaption(coordinatesCheck, text("FSETTINGS_CAP_CHECKBOX_COORDINATES"));
  SetCaption(capturedCheck, text("FSETTINGS_CAP_CHECKBOX_CAPTURED"));
  SetCaption(checkNoticeCheck, text("FSETTINGS_CAP_CHECKBOX_CHESS_NOTICE"));
  SetCaption(soundsGroup, text("FSETTINGS_CAP_GROUPBOX_SOUNDS"));
  SetCaption(moveSoundsCheck, text("FSETTINGS_CAP_CHECKBOX_SOUNDS_MOVE"));
  SetCaption(chatSoundsCheck, text("FSETTINGS_CAP_CHECKBOX_SOUNDS_CHAT"));
  SetCaption(promotionGroup, text("FSETTINGS_CAP_GROUPBOX_PROMOTION"));
  SetCaption(promotionLabel, text("FSETTINGS_CAP_LABEL_PROMOTION"));
  // Same order as in the constructor, since the index decides the piece: knight, bishop, rook,
  // queen.
  SetListItems(promotionCombo,
               items({"FSETTINGS_CAP_COMBOBOX_PROMOTION_KNIGHT", "FSETTINGS_CAP_COMBOBOX_PROMOTION_BISHOP",
                      "FSETTINGS_CAP_COMBOBOX_PROMOTION_ROOK", "FSETTINGS_CAP_COMBOBOX_PROMOTION_QUEEN"}));
  SetCaption(notationGroup, text("FSETTINGS_CAP_GROUPBOX_NOTATION"));
  SetCaption(notationLabel, text("FSETTINGS_CAP_LABEL_NOTATION"));
  // Again in the order of the stored notation values: 0 none, 1 algebraic, 2 long algebraic.
  SetListItems(notationCombo,
               items({"FSETTINGS_CAP_COMBOBOX_NOTATION_NONE", "FSETTINGS_CAP_COMBOBOX_NOTATION_ALGEBRAIC",
                      "FSETTINGS_CAP_COMBOBOX_NOTATION_LONG"}));
  SetCaption(languageGroup, text("FSETTINGS_CAP_GROUPBOX_LANGUAGE"));
  SetCaption(languageLabel, text("FSETTINGS_CAP_LABEL_LANGUAGE"));
  SetCaption(networkGroup, text("FSETTINGS_CAP_GROUPBOX_NETWORK"));
  SetCaption(portMappingCheck, text("FSETTINGS_CAP_CHECKBOX_PORT_MAPPING"));
  SetCaption(onlySecureCheck, text("FSETTINGS_CAP_CHECKBOX_ONLY_SECURE"));
  SetCaption(iceGroup, text("FSETTINGS_CAP_GROUPBOX_ICE"));
  SetCaption(stunLabel, text("FSETTINGS_CAP_LABEL_STUN"));
  SetCaption(turnServerLabel, text("FSETTINGS_CAP_LABEL_TURN_SERVER"));
  SetCaption(turnUserLabel, text("FSETTINGS_CAP_LABEL_TURN_USER"));
  SetCaption(turnPasswordLabel, text("FSETTINGS_CAP_LABEL_TURN_PASSWORD"));
  // Last, when all the new captions are in place, because the fitting has to work from them.
  FitToTexts(this);
}
