#include "play/NastaveniaHryUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "game/TimeLimit.h"
#include "rules/SachUnit.h"
#include "view/FormKit.h"

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "Nastavenia hry", 330, 226);

  GroupBox_hra = Place<QGroupBox>(this, 8, 4, 314, 214);
  GroupBox_hra->setTitle(QString::fromUtf8(" Nastavenia hry  "));
  CheckBox_cas_limit = Place<QCheckBox>(GroupBox_hra, 12, 22, 292, 17);
  CheckBox_cas_limit->setText(QString::fromUtf8("Obmedziť každý ťah časovým limitom"));
  CheckBox_cas_limit_spolu = Place<QCheckBox>(GroupBox_hra, 12, 44, 292, 17);
  CheckBox_cas_limit_spolu->setText(QString::fromUtf8("Obmedziť spolu všetky ťahy časovým limitom"));
  Label_limit_min = PlaceLabel(GroupBox_hra, "minúty:", 30, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  Edit_limit_min = Place<QLineEdit>(GroupBox_hra, 96, 68, 40, 21);
  Edit_limit_min->setMaxLength(3);
  Label_limit_sek = PlaceLabel(GroupBox_hra, "sekundy:", 148, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  Edit_limit_sek = Place<QLineEdit>(GroupBox_hra, 214, 68, 32, 21);
  Edit_limit_sek->setMaxLength(2);
  CheckBox_zakazat_ohrozenia = Place<QCheckBox>(GroupBox_hra, 12, 104, 292, 17);
  CheckBox_zakazat_ohrozenia->setText(QString::fromUtf8("Zakázať zobrazovanie ohrození"));
  Label_farba = PlaceLabel(GroupBox_hra, "Spôsob výberu farby kameňov:", 12, 136, 292, 14);
  RadioButton_farba_auto = Place<QRadioButton>(GroupBox_hra, 24, 158, 280, 17);
  RadioButton_farba_auto->setText(QString::fromUtf8("Automaticky"));
  RadioButton_farba_server = Place<QRadioButton>(GroupBox_hra, 24, 180, 280, 17);
  RadioButton_farba_server->setText(QString::fromUtf8("Hráč so serverom bude vyberať farby"));
  RadioButton_farba_server->setChecked(true);
  BoldGroupCaption(GroupBox_hra);

  connect(CheckBox_cas_limit, &QCheckBox::toggled, this, &TForm6::CheckBox_cas_limitChange);
  connect(CheckBox_cas_limit_spolu, &QCheckBox::toggled, this, &TForm6::CheckBox_cas_limit_spoluChange);
  connect(Edit_limit_min, &QLineEdit::textChanged, this, &TForm6::Edit_limit_minChange);
  connect(Edit_limit_sek, &QLineEdit::textChanged, this, &TForm6::Edit_limit_sekChange);
  connect(Edit_limit_min, &QLineEdit::editingFinished, this, &TForm6::Edit_limit_minExit);
  connect(Edit_limit_sek, &QLineEdit::editingFinished, this, &TForm6::Edit_limit_sekExit);
  connect(CheckBox_zakazat_ohrozenia, &QCheckBox::toggled, this, &TForm6::CheckBox_zakazat_ohrozeniaChange);
  connect(RadioButton_farba_auto, &QRadioButton::toggled, this, &TForm6::RadioButton_farba_autoChange);
  connect(RadioButton_farba_server, &QRadioButton::toggled, this, &TForm6::RadioButton_farba_serverChange);
}

TSachovnica* TForm6::Board() const { return host_ ? host_->PendingSettingsBoard() : nullptr; }

void TForm6::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window coming back from the task bar is not a new opening.
  if (!event->spontaneous()) FormShow();
}

void TForm6::hideEvent(QHideEvent* event) {
  // Closing the dialog ends any typing: the edits keep what holds.
  if (!event->spontaneous()) CheckLimit(true);
  QDialog::hideEvent(event);
}

void TForm6::FormShow() {
  TSachovnica* board = Board();
  if (!board) return;
  limitBoxesReact_ = false;
  {
    // The program fills the controls; none of their handlers runs meanwhile.
    const QSignalBlocker blockMinutes(Edit_limit_min);
    const QSignalBlocker blockSeconds(Edit_limit_sek);
    const QSignalBlocker blockMoveLimit(CheckBox_cas_limit);
    const QSignalBlocker blockGameLimit(CheckBox_cas_limit_spolu);
    const QSignalBlocker blockThreats(CheckBox_zakazat_ohrozenia);
    const QSignalBlocker blockAuto(RadioButton_farba_auto);
    const QSignalBlocker blockServer(RadioButton_farba_server);
    Edit_limit_min->setText(QString::number(board->pendingLimitMinutes));
    Edit_limit_sek->setText(QString::number(board->pendingLimitSeconds));
    const uint8_t mode = board->pendingTimeMode;
    CheckBox_cas_limit->setChecked(mode == 1);
    CheckBox_cas_limit_spolu->setChecked(mode == 2);
    Edit_limit_min->setEnabled(mode == 1 || mode == 2);
    Edit_limit_sek->setEnabled(mode == 1 || mode == 2);
    CheckBox_zakazat_ohrozenia->setChecked(board->pendingThreatsForbidden);
    (board->serverChoosesColours ? RadioButton_farba_server : RadioButton_farba_auto)->setChecked(true);
  }
  // Both numbers are in place before they are checked, once: a stored 0:45
  // of a move limit stays 0:45.
  CheckLimit(true);
  limitBoxesReact_ = true;
}

void TForm6::CheckBox_cas_limitChange() { LimitBoxChanged(CheckBox_cas_limit, CheckBox_cas_limit_spolu, 1); }

void TForm6::CheckBox_cas_limit_spoluChange() {
  LimitBoxChanged(CheckBox_cas_limit_spolu, CheckBox_cas_limit, 2);
}

void TForm6::LimitBoxChanged(QCheckBox* box, QCheckBox* other, uint8_t mode) {
  if (!limitBoxesReact_) return;
  limitBoxesReact_ = false;
  const bool ticked = box->isChecked();
  other->setChecked(false);
  Edit_limit_min->setEnabled(ticked);
  Edit_limit_sek->setEnabled(ticked);
  if (TSachovnica* board = Board()) board->pendingTimeMode = ticked ? mode : 0;
  CheckLimit(true);
  limitBoxesReact_ = true;
}

void TForm6::Edit_limit_minChange() { CheckLimit(false); }
void TForm6::Edit_limit_sekChange() { CheckLimit(false); }
void TForm6::Edit_limit_minExit() { CheckLimit(true); }
void TForm6::Edit_limit_sekExit() { CheckLimit(true); }

void TForm6::CheckLimit(bool rewrite) {
  TSachovnica* board = Board();
  if (!board) return;
  const std::optional<TTimeLimit> limit = CheckTimeLimit(
      board->pendingTimeMode, Edit_limit_min->text().toStdString(), Edit_limit_sek->text().toStdString());
  // Without a limit, text that is no limit leaves the pending limit alone.
  if (!limit) return;
  board->pendingLimitMinutes = limit->minutes;
  board->pendingLimitSeconds = limit->seconds;
  if (!rewrite) return;
  const QSignalBlocker blockMinutes(Edit_limit_min);
  const QSignalBlocker blockSeconds(Edit_limit_sek);
  const QString minutes = QString::number(limit->minutes);
  const QString seconds = QString::number(limit->seconds);
  if (Edit_limit_min->text() != minutes) Edit_limit_min->setText(minutes);
  if (Edit_limit_sek->text() != seconds) Edit_limit_sek->setText(seconds);
}

void TForm6::CheckBox_zakazat_ohrozeniaChange() {
  if (TSachovnica* board = Board()) board->pendingThreatsForbidden = CheckBox_zakazat_ohrozenia->isChecked();
}

void TForm6::RadioButton_farba_autoChange() {
  if (RadioButton_farba_auto->isChecked()) ColourMethodChanged(false);
}

void TForm6::RadioButton_farba_serverChange() {
  if (RadioButton_farba_server->isChecked()) ColourMethodChanged(true);
}

void TForm6::ColourMethodChanged(bool serverChooses) {
  if (TSachovnica* board = Board()) board->serverChoosesColours = serverChooses;
  // Only the server's player picks a colour with the main window's box.
  if (host_ && host_->IsServerConnection()) host_->ShowColourCheckBox(serverChooses);
}
