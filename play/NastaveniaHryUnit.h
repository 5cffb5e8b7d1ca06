// TForm6: the game-settings dialog of the player with the server: the time
// limit of the next games, the threats ban and how the colours are chosen.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TForm6 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm6(QWidget* parent = nullptr);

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
};
