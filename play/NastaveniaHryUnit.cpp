/*
 * Lets the player edit the board's pending game settings: the time limit, the ban on showing
 * threats and how colours are chosen. FormShow copies the pending values into the controls at each
 * new opening, and nothing goes back until Button_okClick, which checks the typed limit first and
 * then stores everything together. Cancel ends in QDialog::reject and leaves the board as it was.
 * The two limit boxes exclude each other through LimitBoxChanged, and limitBoxesReact_ keeps it
 * from answering changes made by the code itself.
 */
#include "play/NastaveniaHryUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "game/TimeLimit.h"
#include "rules/SachUnit.h"
#include "view/FormKit.h"

namespace {

// The text comes from LimitRangeText for the given mode, 1 for one move and 2 for the whole game.
// The label starts at x 300, clear of the check boxes, which end at 12 + 284 = 296.
QLabel* RangeLabel(QWidget* parent, uint8_t mode, int y) {
  QLabel* label = PlaceLabel(parent, "", 300, y, 100, 17, Qt::AlignRight | Qt::AlignVCenter);
  label->setText(QString::fromStdString(LimitRangeText(mode)));
  return label;
}

}  // namespace

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "Nastavenia hry", 420, 262);

  GroupBox_hra = Place<QGroupBox>(this, 8, 4, 404, 214);
  GroupBox_hra->setTitle(QString::fromUtf8(" Nastavenia hry  "));
  CheckBox_cas_limit = Place<QCheckBox>(GroupBox_hra, 12, 22, 284, 17);
  CheckBox_cas_limit->setText(QString::fromUtf8("Obmedziť každý ťah časovým limitom"));
  Label_rozsah_tah = RangeLabel(GroupBox_hra, 1, 22);
  CheckBox_cas_limit_spolu = Place<QCheckBox>(GroupBox_hra, 12, 44, 284, 17);
  CheckBox_cas_limit_spolu->setText(QString::fromUtf8("Obmedziť spolu všetky ťahy časovým limitom"));
  Label_rozsah_spolu = RangeLabel(GroupBox_hra, 2, 44);
  Label_limit_min = PlaceLabel(GroupBox_hra, "minúty:", 30, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  Edit_limit_min = Place<QLineEdit>(GroupBox_hra, 96, 68, 40, 21);
  // This caps only the number of characters, as does the 2 for the seconds. Whether the text is a
  // number within the range is decided by CheckTimeLimit at OK.
  Edit_limit_min->setMaxLength(3);
  Label_limit_sek = PlaceLabel(GroupBox_hra, "sekundy:", 148, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  Edit_limit_sek = Place<QLineEdit>(GroupBox_hra, 214, 68, 32, 21);
  Edit_limit_sek->setMaxLength(2);
  CheckBox_zakazat_ohrozenia = Place<QCheckBox>(GroupBox_hra, 12, 104, 380, 17);
  CheckBox_zakazat_ohrozenia->setText(QString::fromUtf8("Zakázať zobrazovanie ohrození"));
  Label_farba = PlaceLabel(GroupBox_hra, "Spôsob výberu farby kameňov:", 12, 136, 380, 14);
  RadioButton_farba_auto = Place<QRadioButton>(GroupBox_hra, 24, 158, 368, 17);
  RadioButton_farba_auto->setText(QString::fromUtf8("Automaticky"));
  RadioButton_farba_server = Place<QRadioButton>(GroupBox_hra, 24, 180, 368, 17);
  RadioButton_farba_server->setText(QString::fromUtf8("Hráč so serverom bude vyberať farby"));
  // Both radio buttons have the same parent, so Qt clears one when the other is checked. This
  // choice holds until FormShow finds a board and sets the board's own.
  RadioButton_farba_server->setChecked(true);
  BoldGroupCaption(GroupBox_hra);
  Button_ok = Place<QPushButton>(this, 244, 228, 80, 25);
  Button_ok->setText("OK");
  // Enter anywhere in the dialog is OK; Escape (QDialog's own) is Cancel.
  Button_ok->setDefault(true);
  Button_ok->setAutoDefault(true);
  Button_zrusit = Place<QPushButton>(this, 332, 228, 80, 25);
  Button_zrusit->setText(QString::fromUtf8("Zrušiť"));
  // An auto-default button becomes the default one while it has the focus. With this off,
  // Button_ok keeps that role.
  Button_zrusit->setAutoDefault(false);

  // toggled also fires when code calls setChecked, which is why LimitBoxChanged needs its guard.
  connect(CheckBox_cas_limit, &QCheckBox::toggled, this, &TForm6::CheckBox_cas_limitChange);
  connect(CheckBox_cas_limit_spolu, &QCheckBox::toggled, this, &TForm6::CheckBox_cas_limit_spoluChange);
  connect(Button_ok, &QPushButton::clicked, this, &TForm6::Button_okClick);
  connect(Button_zrusit, &QPushButton::clicked, this, &QDialog::reject);
}

// Null before SetHost or while the host has no board, so callers test the result each time.
TSachovnica* TForm6::Board() const { return host_ ? host_->PendingSettingsBoard() : nullptr; }

void TForm6::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window coming back from the task bar is not a new opening.
  if (!event->spontaneous()) FormShow();
}

// Without a board the controls keep what they show, and limitBoxesReact_ stays as it was.
void TForm6::FormShow() {
  TSachovnica* board = Board();
  if (!board) return;
  // Keeps LimitBoxChanged out while both boxes are set from the board.
  limitBoxesReact_ = false;
  const uint8_t mode = board->pendingTimeMode;
  Edit_limit_min->setText(QString::number(board->pendingLimitMinutes));
  Edit_limit_sek->setText(QString::number(board->pendingLimitSeconds));
  CheckBox_cas_limit->setChecked(mode == 1);
  CheckBox_cas_limit_spolu->setChecked(mode == 2);
  // Set explicitly, because toggled fires only on a change: with mode 0 and both boxes already
  // clear, no signal would come to disable the edits.
  Edit_limit_min->setEnabled(mode == 1 || mode == 2);
  Edit_limit_sek->setEnabled(mode == 1 || mode == 2);
  CheckBox_zakazat_ohrozenia->setChecked(board->pendingThreatsForbidden);
  (board->serverChoosesColours ? RadioButton_farba_server : RadioButton_farba_auto)->setChecked(true);
  Button_ok->setFocus();
  limitBoxesReact_ = true;
}

void TForm6::CheckBox_cas_limitChange() { LimitBoxChanged(CheckBox_cas_limit, CheckBox_cas_limit_spolu); }

void TForm6::CheckBox_cas_limit_spoluChange() {
  LimitBoxChanged(CheckBox_cas_limit_spolu, CheckBox_cas_limit);
}

void TForm6::LimitBoxChanged(QCheckBox* box, QCheckBox* other) {
  // Stops the nested call. If the game box is ticked while the move box is on, clearing the move
  // box fires its own toggled; without this test that inner call would see an unticked box and
  // clear the game box just ticked.
  if (!limitBoxesReact_) return;
  limitBoxesReact_ = false;
  const bool ticked = box->isChecked();
  other->setChecked(false);
  // The numbers stay as typed: whether they fit the kind is told at OK.
  Edit_limit_min->setEnabled(ticked);
  Edit_limit_sek->setEnabled(ticked);
  limitBoxesReact_ = true;
}

// Gives the same codes as pendingTimeMode. At most one box is ticked, so the order of the tests
// does not matter.
uint8_t TForm6::ModeShown() const {
  if (CheckBox_cas_limit->isChecked()) return 1;
  if (CheckBox_cas_limit_spolu->isChecked()) return 2;
  return 0;
}

void TForm6::Button_okClick() {
  TSachovnica* board = Board();
  // With no board there is nothing to store, and the dialog just closes.
  if (!board) {
    accept();
    return;
  }
  const uint8_t mode = ModeShown();
  const TLimitCheck check =
      CheckTimeLimit(mode, Edit_limit_min->text().toStdString(), Edit_limit_sek->text().toStdString());
  if (check.fault != TLimitFault::None) {
    // Nothing is stored: the player sees the range and types again.
    QLineEdit* edit = check.fault == TLimitFault::Seconds ? Edit_limit_sek : Edit_limit_min;
    // With the text selected, the next keystroke replaces the refused number. Any fault other than
    // Seconds leads to the minutes edit.
    edit->setFocus();
    edit->selectAll();
    if (host_) host_->ShowLimitWarning(this, mode == 1 ? kBadMoveLimit : kBadGameLimit);
    return;
  }
  // From here on the input is accepted; every write to the board comes after the check, so a
  // refused limit leaves no half-stored settings.
  board->pendingTimeMode = mode;
  // Without a limit the last limit stays for the next time one is ticked.
  if (check.limit) {
    board->pendingLimitMinutes = check.limit->minutes;
    board->pendingLimitSeconds = check.limit->seconds;
  }
  board->pendingThreatsForbidden = CheckBox_zakazat_ohrozenia->isChecked();
  const bool serverChooses = RadioButton_farba_server->isChecked();
  // Must be worked out before the assignment below, after which the two values would be equal and
  // the main window's box would not be updated.
  const bool methodChanged = serverChooses != board->serverChoosesColours;
  board->serverChoosesColours = serverChooses;
  // Only the server's player picks a colour with the main window's box.
  if (methodChanged && host_ && host_->IsServerConnection()) host_->ShowColourCheckBox(serverChooses);
  accept();
}

// The two range labels are not touched here: their text was set from LimitRangeText in the
// constructor.
void TForm6::SetCaptions(const TCaptionText& text) {
  setWindowTitle(text("FGAME_CAP_FORM"));
  SetCaption(GroupBox_hra, text("FGAME_CAP_GROUPBOX_GAME"));
  SetCaption(CheckBox_cas_limit, text("FGAME_CAP_CHECKBOX_TIMELIMIT1"));
  SetCaption(CheckBox_cas_limit_spolu, text("FGAME_CAP_CHECKBOX_TIMELIMIT2"));
  SetCaption(Label_limit_min, text("FGAME_CAP_LABEL_MINUTES"));
  SetCaption(Label_limit_sek, text("FGAME_CAP_LABEL_SECONDS"));
  SetCaption(CheckBox_zakazat_ohrozenia, text("FGAME_CAP_LABEL_FORBID_THREATS"));
  SetCaption(Label_farba, text("FGAME_CAP_LABEL_COLOR_CHOOSING"));
  SetCaption(RadioButton_farba_auto, text("FGAME_CAP_RADIO_COLOR_CHOOSING1"));
  SetCaption(RadioButton_farba_server, text("FGAME_CAP_RADIO_COLOR_CHOOSING2"));
  SetCaption(Button_ok, text("FGAME_CAP_BUTTON_OK"));
  SetCaption(Button_zrusit, text("FGAME_CAP_BUTTON_CANCEL"));
}
