// TForm6: the game-settings dialog of the player with the server: the time
// limit of the next games, the threats ban and how the colours are chosen.
// Every change goes at once into the pending settings of the board object;
// there are no OK or Cancel buttons.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TSachovnica;

// What the dialog needs of the main window.
class TForm6Host {
 public:
  virtual ~TForm6Host() = default;
  // The board object that holds the pending game settings; null while it
  // does not exist.
  virtual TSachovnica* PendingSettingsBoard() = 0;
  // The current connection is the server's.
  virtual bool IsServerConnection() const = 0;
  // Shows or hides the main window's CheckBox_farba_kamenov.
  virtual void ShowColourCheckBox(bool visible) = 0;
};

class TForm6 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm6(QWidget* parent = nullptr);

  // The main window hands itself over once; the dialog keeps no other way to
  // the board or the main window.
  void SetHost(TForm6Host* host) { host_ = host; }

  QGroupBox* GroupBox_hra;
  QCheckBox* CheckBox_cas_limit;
  QCheckBox* CheckBox_cas_limit_spolu;
  QLabel* Label_limit_min;
  QLineEdit* Edit_limit_min;
  QLabel* Label_limit_sek;
  QLineEdit* Edit_limit_sek;
  QCheckBox* CheckBox_zakazat_ohrozenia;
  QLabel* Label_farba;
  QRadioButton* RadioButton_farba_auto;
  QRadioButton* RadioButton_farba_server;

  void FormShow();
  void CheckBox_cas_limitChange();
  void CheckBox_cas_limit_spoluChange();
  // While the limit is typed, the pending limit follows each keystroke,
  // corrected to what the kind of limit allows; the edits are rewritten with
  // the corrected numbers when the typing is done (Enter, leaving the edit,
  // closing the dialog), so that typing "10" is not turned into "50" on the
  // way.
  void Edit_limit_minChange();
  void Edit_limit_sekChange();
  void Edit_limit_minExit();
  void Edit_limit_sekExit();
  void CheckBox_zakazat_ohrozeniaChange();
  void RadioButton_farba_autoChange();
  void RadioButton_farba_serverChange();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // One of the two limit boxes changed: they exclude each other.
  void LimitBoxChanged(QCheckBox* box, QCheckBox* other, uint8_t mode);
  // Checks the typed limit under the pending mode and makes it the pending
  // limit; with `rewrite` the edits then show the corrected numbers.
  void CheckLimit(bool rewrite);
  void ColourMethodChanged(bool serverChooses);
  TSachovnica* Board() const;

  TForm6Host* host_ = nullptr;
  // Off until the dialog is first shown and while the program itself ticks
  // or clears the limit boxes: they react only to the user.
  bool limitBoxesReact_ = false;
};
