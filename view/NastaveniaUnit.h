// TForm4: the settings dialog: board colours, display switches, sounds, the
// promotion piece, the notation and the language.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class TImage;

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm4(QWidget* parent = nullptr);

  QGroupBox* GroupBox_sachovnica;
  QLabel* Label_farby;
  QComboBox* ComboBox_farby;
  QLabel* Label_cervena;
  QScrollBar* ScrollBar_cervena;
  QLineEdit* Edit_cervena;
  QLabel* Label_zelena;
  QScrollBar* ScrollBar_zelena;
  QLineEdit* Edit_zelena;
  QLabel* Label_modra;
  QScrollBar* ScrollBar_modra;
  QLineEdit* Edit_modra;
  TImage* Image_farba;
  QLabel* Label_farba1;
  TImage* Image_farba1;
  QLabel* Label_farba2;
  TImage* Image_farba2;
  QPushButton* Button_nastav_farby;
  QLabel* Label_zobrazovanie;
  QCheckBox* CheckBox_ohrozenia;
  QCheckBox* CheckBox_pohyb;
  QCheckBox* CheckBox_posledny_tah;
  QCheckBox* CheckBox_animacie;
  QCheckBox* CheckBox_suradnice;
  QCheckBox* CheckBox_vyhodene;
  QCheckBox* CheckBox_sach;
  QGroupBox* GroupBox_zvuky;
  QCheckBox* CheckBox_zvuky_tah;
  QCheckBox* CheckBox_zvuky_chat;
  QGroupBox* GroupBox_premena;
  QLabel* Label_premena;
  QComboBox* ComboBox_premena;
  QGroupBox* GroupBox_notacia;
  QLabel* Label_notacia;
  QComboBox* ComboBox_notacia;
  QGroupBox* GroupBox_jazyk;
  QLabel* Label_jazyk;
  QComboBox* ComboBox_jazyk;
};
