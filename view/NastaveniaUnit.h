// TForm4: the settings dialog: board colours, display switches, sounds, the
// promotion piece, the notation and the language.
//
// There is no OK or Cancel: every switch and list takes effect the moment it
// is changed, by writing its field of the board object; only the colours wait
// for "Nastaviť". The dialog reaches the rest of the main window through a
// TSettingsHost. Nothing is written to disk here: the main window writes the
// settings file when the program closes.
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

#include "view/FormKit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class TImage;
class TSachovnica;
class TSettingsHost;

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  // `parent` is the main window, on which the dialog is centred.
  TForm4(TSettingsHost& host, QWidget* parent);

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
  QGroupBox* GroupBox_siet;
  QCheckBox* CheckBox_mapovanie_portu;  // a new server opens its port on the router
  QCheckBox* CheckBox_len_zabezpecene;  // links that are not protected are refused

  // ---- Dialog state, kept across showings ----
  // The two colours as edited, not yet applied to the board.
  uint32_t pendingColor1 = 0;
  uint32_t pendingColor2 = 0;
  // 0: no colour is being edited (the red, green and blue controls are
  // disabled); 1: the first colour; 2: the second.
  uint8_t editedColor = 0;

  // ---- Handlers ----
  void FormShow();
  // Its texts in the player's language.
  void SetCaptions(const TCaptionText& text);
  void ComboBox_farbyChange();
  void ScrollBar_cervenaChange();
  void ScrollBar_zelenaChange();
  void ScrollBar_modraChange();
  void Edit_cervenaChange();
  void Edit_zelenaChange();
  void Edit_modraChange();
  void Image_farba1MouseUp(int x, int y);
  void Image_farba2MouseUp(int x, int y);
  void Button_nastav_farbyClick();
  void CheckBox_ohrozeniaChange();
  void CheckBox_pohybChange();
  void CheckBox_posledny_tahChange();
  void CheckBox_animacieChange();
  void CheckBox_suradniceChange();
  void CheckBox_vyhodeneChange();
  void CheckBox_sachChange();
  void CheckBox_zvuky_chatChange();
  void CheckBox_zvuky_tahChange();
  void ComboBox_premenaChange();
  void ComboBox_notaciaChange();
  void ComboBox_jazykChange();
  void CheckBox_mapovanie_portuChange();

  // Puts the language list on the language `code` without treating it as the
  // user's choice (after a language load, or a failed one).
  void SelectLanguage(const std::string& code);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // While the dialog fills its own controls, their change handlers must not
  // act: a list being refilled passes through index -1, a check box set from
  // the board would write the board back, one unchecked before it is
  // disabled would store its switch as off.
  class TFilling;
  bool Filling() const { return filling_ > 0; }

  // The board, or null (before start-up has made one).
  TSachovnica* Board() const;
  // Redraws the board when a connection stands.
  void RedrawIfConnected();
  // The colour controls.
  void DrawSwatch(TImage* swatch, uint32_t colour, bool edited);
  void DrawSwatches();
  void DrawPreview();
  // Disables and empties the three edits and disables the scroll bars.
  void LockComponents();
  void SwatchMouseUp(TImage* swatch, uint8_t which, int x, int y);
  void ScrollBarChange(QScrollBar* bar, QLineEdit* edit);
  void EditChange(QLineEdit* edit, QScrollBar* bar);
  // Writes a display switch from its check box.
  void SwitchChange(QCheckBox* box, bool TSachovnica::*field);

  TSettingsHost& host_;
  int filling_ = 0;
};
