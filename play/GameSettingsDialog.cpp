/*
 * Edits the terms of the next games on the dialog's own controls and writes them back in one go at
 * OK. FormShow copies the terms into the controls at each real opening, and OkButtonClick checks
 * the limit before it stores anything. Between them LimitBoxChanged keeps the two limit boxes
 * exclusive, with limitBoxesReact_ silencing the signals that the program's own changes cause. The
 * terms belong to the host and are asked for afresh each time, since they can be null.
 */
#include "play/GameSettingsDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "game/TimeLimit.h"
#include "view/FormKit.h"

namespace {

// The mode is the same number as in TGameTerms::timeMode, so the range shown belongs to the kind
// of limit ticked beside it.
QLabel* RangeLabel(QWidget* parent, uint8_t mode, int y) {
  QLabel* label = PlaceLabel(parent, "", 300, y, 100, 17, Qt::AlignRight | Qt::AlignVCenter);
  label->setText(QString::fromStdString(LimitRangeText(mode)));
  return label;
}

}  // namespace

TGameSettingsDialog::TGameSettingsDialog(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "Nastavenia partie", 420, 262);

  gameGroup = Place<QGroupBox>(this, 8, 4, 404, 214);
  gameGroup->setTitle(QString::fromUtf8(" Nastavenia partie "));
  moveLimitCheck = Place<QCheckBox>(gameGroup, 12, 22, 284, 17);
  moveLimitCheck->setText(QString::fromUtf8("Obmedziť každý ťah časovým limitom"));
  moveRangeLabel = RangeLabel(gameGroup, 1, 22);
  gameLimitCheck = Place<QCheckBox>(gameGroup, 12, 44, 284, 17);
  gameLimitCheck->setText(QString::fromUtf8("Obmedziť spolu všetky ťahy časovým limitom"));
  gameRangeLabel = RangeLabel(gameGroup, 2, 44);
  limitMinutesLabel = PlaceLabel(gameGroup, "minúty:", 30, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  limitMinutesEdit = Place<QLineEdit>(gameGroup, 96, 68, 40, 21);
  limitMinutesEdit->setMaxLength(3);
  limitSecondsLabel = PlaceLabel(gameGroup, "sekundy:", 148, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  limitSecondsEdit = Place<QLineEdit>(gameGroup, 214, 68, 32, 21);
  // The field lengths bound the typing to 999 and 99; whether the numbers are acceptable is left
  // to CheckTimeLimit at OK.
  limitSecondsEdit->setMaxLength(2);
  forbidThreatsCheck = Place<QCheckBox>(gameGroup, 12, 104, 380, 17);
  forbidThreatsCheck->setText(QString::fromUtf8("Zakázať zobrazovanie ohrození"));
  colourChoiceLabel = PlaceLabel(gameGroup, "Spôsob výberu farby kameňov:", 12, 136, 380, 14);
  randomColoursRadio = Place<QRadioButton>(gameGroup, 24, 158, 368, 17);
  randomColoursRadio->setText(QString::fromUtf8("Automaticky"));
  serverColoursRadio = Place<QRadioButton>(gameGroup, 24, 180, 368, 17);
  serverColoursRadio->setText(QString::fromUtf8("Hráč so serverom bude vyberať farby"));
  serverColoursRadio->setChecked(true);
  BoldGroupCaption(gameGroup);
  okButton = Place<QPushButton>(this, 244, 228, 80, 25);
  okButton->setText("OK");
  // Enter anywhere in the dialog is OK; Escape (QDialog's own) is Cancel.
  okButton->setDefault(true);
  okButton->setAutoDefault(true);
  cancelButton = Place<QPushButton>(this, 332, 228, 80, 25);
  cancelButton->setText(QString::fromUtf8("Zrušiť"));
  cancelButton->setAutoDefault(false);

  // toggled is also emitted when the program calls setChecked, not just for the user's clicks;
  // hence the limitBoxesReact_ guard in the handlers.
  connect(moveLimitCheck, &QCheckBox::toggled, this, &TGameSettingsDialog::MoveLimitCheckChanged);
  connect(gameLimitCheck, &QCheckBox::toggled, this, &TGameSettingsDialog::GameLimitCheckChanged);
  connect(okButton, &QPushButton::clicked, this, &TGameSettingsDialog::OkButtonClick);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TGameTerms* TGameSettingsDialog::Terms() const { return host_ ? host_->NextGameTerms() : nullptr; }

void TGameSettingsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window coming back from the task bar is not a new opening.
  if (!event->spontaneous()) FormShow();
}

void TGameSettingsDialog::FormShow() {
  const TGameTerms* terms = Terms();
  if (!terms) return;
  // The setChecked calls below would otherwise run LimitBoxChanged halfway through the filling,
  // for instance when a box left ticked last time is cleared.
  limitBoxesReact_ = false;
  const uint8_t mode = terms->timeMode;
  // The stored total is split for the two fields: 150 seconds appear as 2 and 30.
  const TTimeLimit limit = TTimeLimit::Of(terms->limitSeconds);
  limitMinutesEdit->setText(QString::number(limit.minutes));
  limitSecondsEdit->setText(QString::number(limit.seconds));
  moveLimitCheck->setChecked(mode == 1);
  gameLimitCheck->setChecked(mode == 2);
  // Set explicitly because the boxes' handlers, which normally do this, are silenced here. A mode
  // other than 1 or 2 leaves both boxes clear and both fields disabled.
  limitMinutesEdit->setEnabled(mode == 1 || mode == 2);
  limitSecondsEdit->setEnabled(mode == 1 || mode == 2);
  forbidThreatsCheck->setChecked(terms->threatsForbidden);
  (terms->serverChoosesColours ? serverColoursRadio : randomColoursRadio)->setChecked(true);
  okButton->setFocus();
  limitBoxesReact_ = true;
}

void TGameSettingsDialog::MoveLimitCheckChanged() { LimitBoxChanged(moveLimitCheck, gameLimitCheck); }

void TGameSettingsDialog::GameLimitCheckChanged() { LimitBoxChanged(gameLimitCheck, moveLimitCheck); }

void TGameSettingsDialog::LimitBoxChanged(QCheckBox* box, QCheckBox* other) {
  if (!limitBoxesReact_) return;
  // Clearing the other box emits its own toggled signal. Unguarded, ticking the game limit while
  // the move limit is on would clear the move box, whose handler would then clear the game box
  // just ticked.
  limitBoxesReact_ = false;
  const bool ticked = box->isChecked();
  // When a box is being unticked the other is already clear, so this changes nothing and the
  // fields are just disabled.
  other->setChecked(false);
  // The numbers stay as typed: whether they fit the kind is told at OK.
  limitMinutesEdit->setEnabled(ticked);
  limitSecondsEdit->setEnabled(ticked);
  limitBoxesReact_ = true;
}

uint8_t TGameSettingsDialog::ModeShown() const {
  if (moveLimitCheck->isChecked()) return 1;
  if (gameLimitCheck->isChecked()) return 2;
  return 0;
}

// The new terms are written after the check has passed, so a refusal leaves the old ones whole.
void TGameSettingsDialog::OkButtonClick() {
  TGameTerms* terms = Terms();
  if (!terms) {
    // Without a match there is nothing to store, and OK simply closes the dialog.
    accept();
    return;
  }
  const uint8_t mode = ModeShown();
  const TLimitCheck check =
      CheckTimeLimit(mode, limitMinutesEdit->text().toStdString(), limitSecondsEdit->text().toStdString());
  if (check.fault != TLimitFault::None) {
    // Nothing is stored: the player sees the range and types again.
    QLineEdit* edit = check.fault == TLimitFault::Seconds ? limitSecondsEdit : limitMinutesEdit;
    // Focus and selection go to the field at fault, so that typing replaces the bad number. A
    // fault other than in the seconds points to the minutes.
    edit->setFocus();
    edit->selectAll();
    if (host_) host_->ShowLimitWarning(this, mode == 1 ? kBadMoveLimit : kBadGameLimit);
    return;
  }
  // This may be 0, which turns the limit off while limitSeconds keeps its value.
  terms->timeMode = mode;
  // Without a limit the last limit stays for the next time one is ticked.
  if (check.limit) terms->limitSeconds = check.limit->TotalSeconds();
  terms->threatsForbidden = forbidThreatsCheck->isChecked();
  const bool serverChooses = serverColoursRadio->isChecked();
  // Compared before the next line overwrites the old choice; afterwards the two would be equal and
  // colourCheckBox would not be updated.
  const bool methodChanged = serverChooses != terms->serverChoosesColours;
  terms->serverChoosesColours = serverChooses;
  // Only the server's player picks a colour with the main window's box.
  if (methodChanged && host_ && host_->IsServerConnection()) host_->ShowColourCheckBox(serverChooses);
  accept();
}

// The two range labels are not renewed here: their text comes from LimitRangeText in the
// constructor.
void TGameSettingsDialog::SetCaptions(const TCaptionText& text) {
  setWindowTitle(text("FGAME_CAP_FORM"));
  SetCaption(gameGroup, text("FGAME_CAP_GROUPBOX_GAME"));
  SetCaption(moveLimitCheck, text("FGAME_CAP_CHECKBOX_TIMELIMIT1"));
  SetCaption(gameLimitCheck, text("FGAME_CAP_CHECKBOX_TIMELIMIT2"));
  SetCaption(limitMinutesLabel, text("FGAME_CAP_LABEL_MINUTES"));
  SetCaption(limitSecondsLabel, text("FGAME_CAP_LABEL_SECONDS"));
  SetCaption(forbidThreatsCheck, text("FGAME_CAP_LABEL_FORBID_THREATS"));
  SetCaption(colourChoiceLabel, text("FGAME_CAP_LABEL_COLOR_CHOOSING"));
  SetCaption(randomColoursRadio, text("FGAME_CAP_RADIO_COLOR_CHOOSING1"));
  SetCaption(serverColoursRadio, text("FGAME_CAP_RADIO_COLOR_CHOOSING2"));
  SetCaption(okButton, text("FGAME_CAP_BUTTON_OK"));
  SetCaption(cancelButton, text("FGAME_CAP_BUTTON_CANCEL"));
  FitToTexts(this);
}
