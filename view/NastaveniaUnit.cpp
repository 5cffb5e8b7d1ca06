/*
 * Builds the settings dialog, fills it from the board and the host whenever it is shown, and
 * writes changes back as the user makes them. A control's signal runs its handler, which sets a
 * board field or calls the host and asks for a redraw where one is needed; for the lasting
 * settings a second connection then tells the host that something changed. Colours take a longer
 * way: they gather in pendingColor1 and pendingColor2, appear in the swatches and the preview, and
 * reach the board only through the button. A counter of running fills keeps values set by the
 * program from being taken for the user's.
 */
#include "view/NastaveniaUnit.h"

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

#include "rules/SachUnit.h"
#include "view/BoardPaint.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/SettingsHost.h"

namespace {

// The colour presets of ComboBox_farby, in item order. A preset is found by
// the text of the selected item, in either language; item 0 stands for the
// board's colours as they are now.
struct TColourPreset {
  // Both names are UTF-8 and are compared whole with the text of the selected item.
  const char* slovak;
  const char* english;
  // Packed with red in the lowest byte, then green, then blue, the order in which ColourOf takes
  // them apart.
  uint32_t color1;
  uint32_t color2;
};
// The names have to equal the item texts of the list, in the constructor as in the translations:
// an item that matches no row leaves the pending colours as they were. The zeros of the first row
// are placeholders that are not used as colours, since ComboBox_farbyChange takes the board's own
// colours for it.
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

// The languages of ComboBox_jazyk, in item order (the names stay untranslated).
constexpr std::array<const char*, 2> kLanguageCodes{"en", "sk"};

QColor ColourOf(uint32_t colour) {
  // The blue of "Modrá a biela" is 0x926D4D: the low byte 0x4D is red 77, then 0x6D is green 109
  // and 0x92 is blue 146.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// A colour component typed into an edit: an optional sign and decimal digits,
// nothing else.
std::optional<int> DecimalValue(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  // An empty text and a lone sign are no numbers.
  if (i == text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    // Compared with the plain digits 0 to 9, so digits of other scripts are refused too.
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    // The cap keeps a long row of digits from overflowing. It lies far above 255, so the caller
    // still sees such a text as too large.
    value = std::min<long>(value * 10 + (text[i].unicode() - '0'), 1'000'000);
  }
  return static_cast<int>(negative ? -value : value);
}

QComboBox* PlaceList(QWidget* parent, int x, int y, int width, std::initializer_list<const char*> items) {
  auto* box = Place<QComboBox>(parent, x, y, width, 21);
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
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
  // The three controls go back to the caller through its own pointers. Their offsets of 2 put the
  // label of 14 pixels, the bar of 17 and the edit of 21 on about the same middle line.
  label = PlaceLabel(parent, caption, 12, y + 2, 60, 14);
  bar = Place<QScrollBar>(parent, 74, y, 140, 17);
  bar->setOrientation(Qt::Horizontal);
  bar->setRange(0, 255);
  bar->setEnabled(false);
  edit = Place<QLineEdit>(parent, 222, y - 2, 40, 21);
  // Three characters hold every value up to 255 but still let a sign or letters in; EditChange
  // deals with those.
  edit->setMaxLength(3);
  edit->setEnabled(false);
}

}  // namespace

// Places all controls first and connects the handlers last, so nothing set while building can
// reach the host. Each control is a child of the dialog or of a group box, and Qt deletes it
// together with its parent. The Slovak texts given here stand until SetCaptions replaces them.
TForm4::TForm4(TSettingsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  // The right column ends at 296 + 216 = 512 and the left box at 4 + 394 = 398, which leaves a
  // margin of 8 on both sides.
  SetUpDialog(this, "Nastavenia", 520, 406);

  GroupBox_sachovnica = PlaceGroup(this, " Nastavenia šachovnice ", 8, 4, 280, 394);
  Label_farby = PlaceLabel(GroupBox_sachovnica, "Farby šachovnice:", 12, 22, 250, 14);
  ComboBox_farby = PlaceList(GroupBox_sachovnica, 12, 38, 250,
                             {"(Momentálne nastavené)", "Čierna a biela", "Červené odtiene",
                              "Fialová a biela", "Hnedé odtiene", "Modrá a biela", "Oranžové odtiene",
                              "Pieskové", "Sivé odtiene", "Tmavočervená a sivá", "Zelené odtiene"});
  PlaceComponent(GroupBox_sachovnica, "Červená:", 72, Label_cervena, ScrollBar_cervena, Edit_cervena);
  PlaceComponent(GroupBox_sachovnica, "Zelená:", 98, Label_zelena, ScrollBar_zelena, Edit_zelena);
  PlaceComponent(GroupBox_sachovnica, "Modrá:", 124, Label_modra, ScrollBar_modra, Edit_modra);
  Image_farba = Place<TImage>(GroupBox_sachovnica, 12, 154, 72, 72);
  Label_farba1 = PlaceLabel(GroupBox_sachovnica, "Prvá farba:", 96, 160, 90, 14);
  Image_farba1 = Place<TImage>(GroupBox_sachovnica, 190, 154, 25, 25);
  Label_farba2 = PlaceLabel(GroupBox_sachovnica, "Druhá farba:", 96, 190, 90, 14);
  Image_farba2 = Place<TImage>(GroupBox_sachovnica, 190, 184, 25, 25);
  Button_nastav_farby = Place<QPushButton>(GroupBox_sachovnica, 96, 216, 119, 25);
  Button_nastav_farby->setText(QString::fromUtf8("Nastaviť"));

  Label_zobrazovanie = PlaceLabel(GroupBox_sachovnica, "Zobrazovanie:", 12, 250, 250, 14);
  CheckBox_ohrozenia = PlaceCheck(GroupBox_sachovnica, "Zobrazovať ohrozenia mojich kameňov", 12, 268, 262);
  CheckBox_pohyb = PlaceCheck(GroupBox_sachovnica, "Zobrazovať možný pohyb mojich kameňov", 12, 286, 262);
  CheckBox_posledny_tah = PlaceCheck(GroupBox_sachovnica, "Zobrazovať posledný ťah", 12, 304, 262);
  CheckBox_animacie = PlaceCheck(GroupBox_sachovnica, "Animovať premiestňovanie kameňov", 12, 322, 262);
  CheckBox_suradnice = PlaceCheck(GroupBox_sachovnica, "Zobrazovať súradnice políčok", 12, 340, 262);
  CheckBox_vyhodene = PlaceCheck(GroupBox_sachovnica, "Zobrazovať vyhodené kamene", 12, 358, 262);
  CheckBox_sach = PlaceCheck(GroupBox_sachovnica, "Upozorňovať, keď sa nachádzate v šachu", 12, 376, 262);
  // Comes after the group's last control, because it has to give the existing controls their
  // regular font back.
  BoldGroupCaption(GroupBox_sachovnica);

  GroupBox_zvuky = PlaceGroup(this, " Zvuky ", 296, 4, 216, 66);
  CheckBox_zvuky_tah = PlaceCheck(GroupBox_zvuky, "Zvuky ťahov", 12, 22, 196);
  CheckBox_zvuky_chat = PlaceCheck(GroupBox_zvuky, "Zvuky správ v diskusii", 12, 42, 196);
  BoldGroupCaption(GroupBox_zvuky);

  GroupBox_premena = PlaceGroup(this, " Premena pešiakov ", 296, 78, 216, 72);
  Label_premena = PlaceLabel(GroupBox_premena, "Meniť pešiakov na:", 12, 22, 196, 14);
  // The order of the items carries meaning: the index plus 1 is stored as the promotion piece, so
  // knight, bishop, rook and queen are 1 to 4.
  ComboBox_premena = PlaceList(GroupBox_premena, 12, 40, 192, {"Jazdca", "Strelca", "Vežu", "Dámu"});
  BoldGroupCaption(GroupBox_premena);

  GroupBox_notacia = PlaceGroup(this, " Šachová notácia ", 296, 158, 216, 72);
  Label_notacia = PlaceLabel(GroupBox_notacia, "Zobraziť šachovú notáciu:", 12, 22, 196, 14);
  // The index itself is stored as the notation: 0 hides the move list, 1 shows the short texts and
  // 2 the long ones.
  ComboBox_notacia = PlaceList(GroupBox_notacia, 12, 40, 192, {"Žiadnu", "Algebraickú", "Dlhú algebraickú"});
  BoldGroupCaption(GroupBox_notacia);

  GroupBox_jazyk = PlaceGroup(this, " Jazyk ", 296, 238, 216, 72);
  Label_jazyk = PlaceLabel(GroupBox_jazyk, "Jazyk prostredia:", 12, 22, 196, 14);
  // The items stand in the order of kLanguageCodes, which the index is used to look up.
  ComboBox_jazyk = PlaceList(GroupBox_jazyk, 12, 40, 192, {"English", "Slovenský"});
  BoldGroupCaption(GroupBox_jazyk);

  GroupBox_siet = PlaceGroup(this, " Sieť ", 296, 318, 216, 70);
  CheckBox_mapovanie_portu = PlaceCheck(GroupBox_siet, "Otvoriť port servera na routeri", 12, 22, 196);
  CheckBox_len_zabezpecene = PlaceCheck(GroupBox_siet, "Hrať len so zabezpečením", 12, 44, 196);
  BoldGroupCaption(GroupBox_siet);

  // The handlers. The lists answer the user's choice only (activated), so a
  // list that the program refills or sets never acts as if the user had
  // picked something; the other controls answer every change of their value
  // and rely on the fill guard.
  connect(ComboBox_farby, &QComboBox::activated, this, &TForm4::ComboBox_farbyChange);
  connect(ScrollBar_cervena, &QScrollBar::valueChanged, this, &TForm4::ScrollBar_cervenaChange);
  connect(ScrollBar_zelena, &QScrollBar::valueChanged, this, &TForm4::ScrollBar_zelenaChange);
  connect(ScrollBar_modra, &QScrollBar::valueChanged, this, &TForm4::ScrollBar_modraChange);
  connect(Edit_cervena, &QLineEdit::textChanged, this, &TForm4::Edit_cervenaChange);
  connect(Edit_zelena, &QLineEdit::textChanged, this, &TForm4::Edit_zelenaChange);
  connect(Edit_modra, &QLineEdit::textChanged, this, &TForm4::Edit_modraChange);
  // The lambda drops the button, so a release of any mouse button picks the swatch.
  connect(Image_farba1, &TImage::mouseUp, this,
          [this](Qt::MouseButton, int x, int y) { Image_farba1MouseUp(x, y); });
  connect(Image_farba2, &TImage::mouseUp, this,
          [this](Qt::MouseButton, int x, int y) { Image_farba2MouseUp(x, y); });
  connect(Button_nastav_farby, &QPushButton::clicked, this, &TForm4::Button_nastav_farbyClick);
  connect(CheckBox_ohrozenia, &QCheckBox::toggled, this, &TForm4::CheckBox_ohrozeniaChange);
  connect(CheckBox_pohyb, &QCheckBox::toggled, this, &TForm4::CheckBox_pohybChange);
  connect(CheckBox_posledny_tah, &QCheckBox::toggled, this, &TForm4::CheckBox_posledny_tahChange);
  connect(CheckBox_animacie, &QCheckBox::toggled, this, &TForm4::CheckBox_animacieChange);
  connect(CheckBox_suradnice, &QCheckBox::toggled, this, &TForm4::CheckBox_suradniceChange);
  connect(CheckBox_vyhodene, &QCheckBox::toggled, this, &TForm4::CheckBox_vyhodeneChange);
  connect(CheckBox_sach, &QCheckBox::toggled, this, &TForm4::CheckBox_sachChange);
  connect(CheckBox_zvuky_chat, &QCheckBox::toggled, this, &TForm4::CheckBox_zvuky_chatChange);
  connect(CheckBox_zvuky_tah, &QCheckBox::toggled, this, &TForm4::CheckBox_zvuky_tahChange);
  connect(ComboBox_premena, &QComboBox::activated, this, &TForm4::ComboBox_premenaChange);
  connect(ComboBox_notacia, &QComboBox::activated, this, &TForm4::ComboBox_notaciaChange);
  connect(ComboBox_jazyk, &QComboBox::activated, this, &TForm4::ComboBox_jazykChange);
  connect(CheckBox_mapovanie_portu, &QCheckBox::toggled, this, &TForm4::CheckBox_mapovanie_portuChange);
  // Goes to the host alone, like the port mapping; the board has no part in the network settings.
  connect(CheckBox_len_zabezpecene, &QCheckBox::toggled, this, [this] {
    if (!Filling()) host_.SetOnlySecureLinks(CheckBox_len_zabezpecene->isChecked());
  });

  // After each handler above has taken its change, the host may keep the
  // settings it holds on disk at once.
  const auto changed = [this] { host_.SettingsChanged(); };
  connect(Button_nastav_farby, &QPushButton::clicked, this, changed);
  for (QCheckBox* box : {CheckBox_ohrozenia, CheckBox_pohyb, CheckBox_posledny_tah, CheckBox_animacie,
                         CheckBox_suradnice, CheckBox_vyhodene, CheckBox_sach, CheckBox_zvuky_chat,
                         CheckBox_zvuky_tah, CheckBox_mapovanie_portu, CheckBox_len_zabezpecene})
    connect(box, &QCheckBox::toggled, this, changed);
  for (QComboBox* list : {ComboBox_premena, ComboBox_notacia, ComboBox_jazyk})
    connect(list, &QComboBox::activated, this, changed);
}

// ---- Fill guard ----

class TForm4::TFilling {
 public:
  // A counter and not a flag, because fills nest: FormShow holds one while LockComponents and
  // SelectLanguage each take their own. With a flag, the end of the inner one would lift the guard
  // of the outer one too early.
  explicit TFilling(TForm4& form) : form_(form) { ++form_.filling_; }
  // Lowered by the destructor, so the guard ends on every way out of the block.
  ~TFilling() { --form_.filling_; }
  // A copy would lower the counter a second time without having raised it.
  TFilling(const TFilling&) = delete;
  TFilling& operator=(const TFilling&) = delete;

 private:
  TForm4& form_;
};

// Asked of the host at each use instead of being kept, so a board that is replaced or gone is
// noticed. Callers have to check for null.
TSachovnica* TForm4::Board() const { return host_.SettingsBoard(); }

void TForm4::RedrawIfConnected() {
  // Without a connection the new setting is only stored, and the board is left undrawn.
  if (host_.ConnectionStands()) host_.RedrawBoard();
}

// ---- Showing the dialog ----

void TForm4::showEvent(QShowEvent* event) {
  // Runs before the base class handles the event, so the dialog comes up with the current values
  // already in it.
  FormShow();
  QDialog::showEvent(event);
}

void TForm4::FormShow() {
  TSachovnica* board = Board();
  if (board == nullptr) return;
  // Held to the end of the method: the setChecked calls below emit toggled, and without the guard
  // each handler would write the value back and might redraw the board.
  const TFilling filling(*this);

  ComboBox_farby->setCurrentIndex(0);
  // The edited colour and the pending colours are set before the drawing calls, which read them.
  // Colours tried out but not applied when the dialog was last open are dropped here.
  editedColor = 0;
  pendingColor1 = board->color1;
  pendingColor2 = board->color2;
  LockComponents();
  DrawSwatches();
  DrawPreview();

  // A running game that forbids the threats display greys the switch out
  // and shows it off; the board keeps the player's choice for later games.
  if (board->GameRunning() && board->threatsForbidden) {
    CheckBox_ohrozenia->setEnabled(false);
    CheckBox_ohrozenia->setChecked(false);
  } else {
    CheckBox_ohrozenia->setEnabled(true);
    CheckBox_ohrozenia->setChecked(board->showThreats);
  }
  CheckBox_pohyb->setChecked(board->showHints);
  CheckBox_posledny_tah->setChecked(board->showLastMove);
  CheckBox_animacie->setChecked(board->animateMoves);
  CheckBox_suradnice->setChecked(board->showCoordinates);
  CheckBox_vyhodene->setChecked(board->showCaptured);
  CheckBox_sach->setChecked(board->checkNotice);
  CheckBox_zvuky_chat->setChecked(board->chatSounds);
  // This switch and the next are read from the host, where their handlers also put them.
  CheckBox_mapovanie_portu->setChecked(host_.PortMapping());
  CheckBox_len_zabezpecene->setChecked(host_.OnlySecureLinks());
  CheckBox_zvuky_tah->setChecked(board->moveSounds);
  // The piece runs from 1 to 4 and the items from 0 to 3; ComboBox_premenaChange adds the 1 again.
  ComboBox_premena->setCurrentIndex(board->promotionPiece - 1);
  ComboBox_notacia->setCurrentIndex(board->notation);

  // Clearing loses the selection, so the language in use is selected again after the refill.
  ComboBox_jazyk->clear();
  ComboBox_jazyk->addItems({QStringLiteral("English"), QString::fromUtf8("Slovenský")});
  SelectLanguage(host_.LanguageCode());
}

void TForm4::SelectLanguage(const std::string& code) {
  // Taken here as well, because ComboBox_jazykChange calls this method outside any fill. A code
  // that is not in the table leaves the selection as it is.
  const TFilling filling(*this);
  for (std::size_t i = 0; i < kLanguageCodes.size(); ++i)
    if (code == kLanguageCodes[i]) ComboBox_jazyk->setCurrentIndex(static_cast<int>(i));
}

// ---- Colours ----

void TForm4::DrawSwatch(TImage* swatch, uint32_t colour, bool edited) {
  // The colour being edited is framed in red, 3 pixels wide of which the
  // outer two lie on the control; the other in a 1-pixel black line.
  FitCanvas(*swatch);
  QImage& canvas = swatch->picture();
  const int frame = edited ? 2 : 1;
  // The whole canvas takes the frame colour, and the colour field is then painted over its middle.
  // On a canvas of 25 x 25 an edited swatch keeps a field of 21 x 21, the other one 23 x 23.
  canvas.fill(edited ? QColor(255, 0, 0) : QColor(Qt::black));
  QPainter painter(&canvas);
  painter.fillRect(canvas.rect().adjusted(frame, frame, -frame, -frame), ColourOf(colour));
  painter.end();
  swatch->update();
}

void TForm4::DrawSwatches() {
  // editedColor is 1 or 2 for the swatch in work; with 0 both get the black frame.
  DrawSwatch(Image_farba1, pendingColor1, editedColor == 1);
  DrawSwatch(Image_farba2, pendingColor2, editedColor == 2);
}

void TForm4::DrawPreview() {
  // A 2 x 2 check of the two colours framed by the first one.
  FitCanvas(*Image_farba);
  QImage& canvas = Image_farba->picture();
  const int w = canvas.width();
  const int h = canvas.height();
  // The width of the frame. On a canvas of 72 x 72 the squares run from 4 to 36 and from 36 to 68,
  // so each is 32 wide.
  const int m = 4;
  const QColor first = ColourOf(pendingColor1);
  const QColor second = ColourOf(pendingColor2);
  canvas.fill(first);
  QPainter painter(&canvas);
  // Corners given as (left, top) - (right, bottom), right and bottom outside.
  const auto square = [&](int x1, int y1, int x2, int y2, const QColor& colour) {
    // QRect takes a width and a height, so the differences leave the right and bottom edges
    // outside and neighbouring squares do not overlap.
    painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), colour);
  };
  square(m, m, w / 2, h / 2, second);
  square(w / 2, m, w - m, h / 2, first);
  square(m, h / 2, w / 2, h - m, first);
  square(w / 2, h / 2, w - m, h - m, second);
  painter.end();
  Image_farba->update();
}

void TForm4::LockComponents() {
  // Clearing an edit emits textChanged, and EditChange would turn the empty text into "0". The
  // guard prevents that, as does disabling the edit before it is cleared.
  const TFilling filling(*this);
  for (QLineEdit* edit : {Edit_cervena, Edit_zelena, Edit_modra}) {
    edit->setEnabled(false);
    edit->clear();
  }
  // The bars keep their last values; SwatchMouseUp sets them anew when a swatch is picked.
  for (QScrollBar* bar : {ScrollBar_cervena, ScrollBar_zelena, ScrollBar_modra}) bar->setEnabled(false);
}

void TForm4::ComboBox_farbyChange() {
  if (Filling()) return;
  TSachovnica* board = Board();
  if (board == nullptr) return;
  // A preset replaces both colours at once, so no single one stays in work and the component
  // controls are locked again below.
  editedColor = 0;
  const QString name = ComboBox_farby->currentText();
  for (std::size_t i = 0; i < kColourPresets.size(); ++i) {
    const TColourPreset& preset = kColourPresets[i];
    if (name != QString::fromUtf8(preset.slovak) && name != QString::fromUtf8(preset.english)) continue;
    // The first item goes back to the colours the board has now, which undoes changes not yet
    // applied.
    pendingColor1 = i == 0 ? board->color1 : preset.color1;
    pendingColor2 = i == 0 ? board->color2 : preset.color2;
    break;
  }
  LockComponents();
  DrawSwatches();
  DrawPreview();
}

void TForm4::SwatchMouseUp(TImage* swatch, uint8_t which, int x, int y) {
  // The outer two pixels are the frame, not the colour.
  if (!(1 < x && x < swatch->width() - 2 && 1 < y && y < swatch->height() - 2)) return;
  for (QScrollBar* bar : {ScrollBar_cervena, ScrollBar_zelena, ScrollBar_modra}) bar->setEnabled(true);
  for (QLineEdit* edit : {Edit_cervena, Edit_zelena, Edit_modra}) edit->setEnabled(true);
  // Must be set before the bars move: their handler writes the mixed colour into the pending
  // colour that this number names.
  editedColor = which;
  // A copy is needed, because the loop below overwrites the pending colour. While the red bar
  // moves, green and blue still have their old values, and the colour is whole again only after
  // the last bar.
  const uint32_t colour = which == 1 ? pendingColor1 : pendingColor2;
  const std::array<std::pair<QScrollBar*, int>, 3> components{
      {{ScrollBar_cervena, int(colour & 0xFF)},
       {ScrollBar_zelena, int((colour >> 8) & 0xFF)},
       {ScrollBar_modra, int((colour >> 16) & 0xFF)}}};
  // By way of a different value, so that each bar's change handler runs and
  // refreshes its edit and the frames even when it stands on the value.
  for (const auto& [bar, value] : components) {
    // The remainder keeps the detour within the bar's range: for 255 it goes to 0 and back to 255.
    bar->setValue((value + 1) % 256);
    bar->setValue(value);
  }
}

void TForm4::Image_farba1MouseUp(int x, int y) { SwatchMouseUp(Image_farba1, 1, x, y); }
void TForm4::Image_farba2MouseUp(int x, int y) { SwatchMouseUp(Image_farba2, 2, x, y); }

void TForm4::ScrollBarChange(QScrollBar* bar, QLineEdit* edit) {
  if (Filling()) return;
  // Setting the text runs EditChange, which sets the bar to the value it already has. That emits
  // nothing, so the two do not call each other endlessly.
  edit->setText(QString::number(bar->value()));
  // Mixed from all three bars and not only from the one that moved, so they must all stand on the
  // components of the edited colour.
  const uint32_t colour =
      RGB(ScrollBar_cervena->value(), ScrollBar_zelena->value(), ScrollBar_modra->value());
  // With editedColor at 0 neither colour is touched.
  if (editedColor == 1) pendingColor1 = colour;
  if (editedColor == 2) pendingColor2 = colour;
  DrawSwatches();
  DrawPreview();
}

void TForm4::ScrollBar_cervenaChange() { ScrollBarChange(ScrollBar_cervena, Edit_cervena); }
void TForm4::ScrollBar_zelenaChange() { ScrollBarChange(ScrollBar_zelena, Edit_zelena); }
void TForm4::ScrollBar_modraChange() { ScrollBarChange(ScrollBar_modra, Edit_modra); }

void TForm4::EditChange(QLineEdit* edit, QScrollBar* bar) {
  // A disabled edit shows no colour, so a change of its text must not move the bar.
  if (Filling() || !edit->isEnabled()) return;
  // A text that is no number or is negative becomes "0", one above 255
  // becomes "255"; each replacement comes back here with the new text.
  const std::optional<int> value = DecimalValue(edit->text());
  if (!value || *value < 0) {
    // Deleting the last digit while typing ends here too. The nested call has already moved the
    // bar when setText returns, so nothing is left to do.
    edit->setText(QStringLiteral("0"));
    return;
  }
  if (*value > 255) {
    // For "999" the nested call sees "255" and moves the bar there.
    edit->setText(QStringLiteral("255"));
    return;
  }
  // If this changes the bar, ScrollBarChange follows, stores the colour and writes the plain
  // number back: "07" typed while the bar is at 0 becomes "7".
  bar->setValue(*value);
}

void TForm4::Edit_cervenaChange() { EditChange(Edit_cervena, ScrollBar_cervena); }
void TForm4::Edit_zelenaChange() { EditChange(Edit_zelena, ScrollBar_zelena); }
void TForm4::Edit_modraChange() { EditChange(Edit_modra, ScrollBar_modra); }

void TForm4::Button_nastav_farbyClick() {
  TSachovnica* board = Board();
  if (board == nullptr) return;
  // The pending colours are kept after this, so the user can go on editing from them.
  board->color1 = pendingColor1;
  board->color2 = pendingColor2;
  RedrawIfConnected();
}

// ---- Display switches and sounds ----

void TForm4::SwitchChange(QCheckBox* box, bool TSachovnica::*field) {
  // The pointer to member lets one function serve all the board's on/off settings. Without a board
  // the change is dropped.
  if (TSachovnica* board = Board()) board->*field = box->isChecked();
}

void TForm4::CheckBox_ohrozeniaChange() {
  // While a game forbids the threats display the box is disabled and shows
  // the switch off; the player's own choice stays on the board.
  if (Filling() || !CheckBox_ohrozenia->isEnabled()) return;
  SwitchChange(CheckBox_ohrozenia, &TSachovnica::showThreats);
  RedrawIfConnected();
}

void TForm4::CheckBox_pohybChange() {
  if (Filling()) return;
  SwitchChange(CheckBox_pohyb, &TSachovnica::showHints);
  // Asks for a running game and not just for a connection, unlike most of the other display
  // switches.
  if (TSachovnica* board = Board(); board != nullptr && board->GameRunning()) host_.RedrawBoard();
}

void TForm4::CheckBox_posledny_tahChange() {
  if (Filling()) return;
  SwitchChange(CheckBox_posledny_tah, &TSachovnica::showLastMove);
  RedrawIfConnected();
}

void TForm4::CheckBox_animacieChange() {
  // Only stored, with no redraw of the board; the notice of check and the two sound switches work
  // the same way.
  if (!Filling()) SwitchChange(CheckBox_animacie, &TSachovnica::animateMoves);
}

void TForm4::CheckBox_suradniceChange() {
  if (Filling()) return;
  SwitchChange(CheckBox_suradnice, &TSachovnica::showCoordinates);
  RedrawIfConnected();
}

void TForm4::CheckBox_vyhodeneChange() {
  if (Filling()) return;
  SwitchChange(CheckBox_vyhodene, &TSachovnica::showCaptured);
  // The move list is shorter beside the captured pieces.
  host_.ResizeMoveList(CheckBox_vyhodene->isChecked());
  // The list is resized without a connection too, but drawn only with one and after the resize, so
  // that it is drawn for its new height.
  if (host_.ConnectionStands()) {
    host_.RedrawBoard();
    host_.RedrawMoveList();
  }
}

void TForm4::CheckBox_sachChange() {
  if (!Filling()) SwitchChange(CheckBox_sach, &TSachovnica::checkNotice);
}

void TForm4::CheckBox_zvuky_chatChange() {
  if (!Filling()) SwitchChange(CheckBox_zvuky_chat, &TSachovnica::chatSounds);
}

void TForm4::CheckBox_zvuky_tahChange() {
  if (!Filling()) SwitchChange(CheckBox_zvuky_tah, &TSachovnica::moveSounds);
}

// ---- Promotion, notation, language ----

void TForm4::ComboBox_premenaChange() {
  TSachovnica* board = Board();
  const int index = ComboBox_premena->currentIndex();
  // The index is -1 when nothing is selected. The bounds keep the stored piece within 1 to 4.
  if (Filling() || board == nullptr || index < 0 || index > 3) return;
  const auto piece = static_cast<uint8_t>(index + 1);
  // Choosing the same item again also emits activated; the host hears of real changes only.
  if (board->promotionPiece == piece) return;
  board->promotionPiece = piece;
  // Called after the board holds the new piece, so both agree while the host reacts.
  host_.PromotionChanged(piece);
}

void TForm4::ComboBox_notaciaChange() {
  TSachovnica* board = Board();
  const int index = ComboBox_notacia->currentIndex();
  if (Filling() || board == nullptr || index < 0 || index > 2) return;
  board->notation = static_cast<uint8_t>(index);
  // The notation is stored in any case, but the list is shown or hidden only while a connection
  // stands. Index 0 hides it.
  if (host_.ConnectionStands()) host_.ShowMoveList(index != 0);
}

void TForm4::ComboBox_jazykChange() {
  const int index = ComboBox_jazyk->currentIndex();
  if (Filling() || index < 0 || index >= static_cast<int>(kLanguageCodes.size())) return;
  const std::string code = kLanguageCodes[static_cast<std::size_t>(index)];
  // Picking the language already in use loads nothing.
  if (code == host_.LanguageCode()) return;
  host_.ChangeLanguage(code);
  // Loaded or not, the list shows the language now in use.
  SelectLanguage(host_.LanguageCode());
}

void TForm4::CheckBox_mapovanie_portuChange() {
  if (!Filling()) host_.SetPortMapping(CheckBox_mapovanie_portu->isChecked());
}

// Replaces every visible text except the language names. It can run while the dialog is open:
// SetListItems keeps each selected index and runs no handlers, so no setting changes. Texts may be
// wider than their places, so FitToTexts belongs after this call.
void TForm4::SetCaptions(const TCaptionText& text) {
  // Looks the keys up in the order given, which becomes the order of the items.
  const auto items = [&](std::initializer_list<const char*> keys) {
    QStringList list;
    for (const char* key : keys) list << text(key);
    return list;
  };
  setWindowTitle(text("FSETTINGS_CAP_FORM"));
  SetCaption(GroupBox_sachovnica, text("FSETTINGS_CAP_GROUPBOX_BOARD"));
  SetCaption(Label_farby, text("FSETTINGS_CAP_LABEL_BOARD_COLORS"));
  // These texts are also search keys: each has to equal one of the names in kColourPresets, or
  // picking the item changes no colours.
  SetListItems(ComboBox_farby,
               items({"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS0", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS2", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS3",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS4", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS5",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS6", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS7",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS8", "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS9",
                      "FSETTINGS_CAP_COMBOBOX_BOARD_COLORS10"}));
  SetCaption(Label_cervena, text("FSETTINGS_CAP_LABEL_RED_COLOR"));
  SetCaption(Label_zelena, text("FSETTINGS_CAP_LABEL_GREEN_COLOR"));
  SetCaption(Label_modra, text("FSETTINGS_CAP_LABEL_BLUE_COLOR"));
  SetCaption(Label_farba1, text("FSETTINGS_CAP_LABEL_FIRST_COLOR"));
  SetCaption(Label_farba2, text("FSETTINGS_CAP_LABEL_SECOND_COLOR"));
  SetCaption(Button_nastav_farby, text("FSETTINGS_CAP_BUTTON_SET_COLORS"));
  SetCaption(Label_zobrazovanie, text("FSETTINGS_CAP_LABEL_SHOW"));
  SetCaption(CheckBox_ohrozenia, text("FSETTINGS_CAP_CHECKBOX_THREATS"));
  SetCaption(CheckBox_pohyb, text("FSETTINGS_CAP_CHECKBOX_HINTS"));
  SetCaption(CheckBox_posledny_tah, text("FSETTINGS_CAP_CHECKBOX_LAST_MOVE"));
  SetCaption(CheckBox_animacie, text("FSETTINGS_CAP_CHECKBOX_MOTION"));
  SetCaption(CheckBox_suradnice, text("FSETTINGS_CAP_CHECKBOX_COORDINATES"));
  SetCaption(CheckBox_vyhodene, text("FSETTINGS_CAP_CHECKBOX_CAPTURED"));
  SetCaption(CheckBox_sach, text("FSETTINGS_CAP_CHECKBOX_CHESS_NOTICE"));
  SetCaption(GroupBox_zvuky, text("FSETTINGS_CAP_GROUPBOX_SOUNDS"));
  SetCaption(CheckBox_zvuky_tah, text("FSETTINGS_CAP_CHECKBOX_SOUNDS_MOVE"));
  SetCaption(CheckBox_zvuky_chat, text("FSETTINGS_CAP_CHECKBOX_SOUNDS_CHAT"));
  SetCaption(GroupBox_premena, text("FSETTINGS_CAP_GROUPBOX_PROMOTION"));
  SetCaption(Label_premena, text("FSETTINGS_CAP_LABEL_PROMOTION"));
  // Knight, bishop, rook, queen, as in the constructor; another order would store the wrong piece
  // for an item.
  SetListItems(ComboBox_premena,
               items({"FSETTINGS_CAP_COMBOBOX_PROMOTION_KNIGHT", "FSETTINGS_CAP_COMBOBOX_PROMOTION_BISHOP",
                      "FSETTINGS_CAP_COMBOBOX_PROMOTION_ROOK", "FSETTINGS_CAP_COMBOBOX_PROMOTION_QUEEN"}));
  SetCaption(GroupBox_notacia, text("FSETTINGS_CAP_GROUPBOX_NOTATION"));
  SetCaption(Label_notacia, text("FSETTINGS_CAP_LABEL_NOTATION"));
  // None, short, long: the position in the list is the stored value, so this order is fixed as
  // well.
  SetListItems(ComboBox_notacia,
               items({"FSETTINGS_CAP_COMBOBOX_NOTATION_NONE", "FSETTINGS_CAP_COMBOBOX_NOTATION_ALGEBRAIC",
                      "FSETTINGS_CAP_COMBOBOX_NOTATION_LONG"}));
  SetCaption(GroupBox_jazyk, text("FSETTINGS_CAP_GROUPBOX_LANGUAGE"));
  SetCaption(Label_jazyk, text("FSETTINGS_CAP_LABEL_LANGUAGE"));
  SetCaption(GroupBox_siet, text("FSETTINGS_CAP_GROUPBOX_NETWORK"));
  SetCaption(CheckBox_mapovanie_portu, text("FSETTINGS_CAP_CHECKBOX_PORT_MAPPING"));
  SetCaption(CheckBox_len_zabezpecene, text("FSETTINGS_CAP_CHECKBOX_ONLY_SECURE"));
}
