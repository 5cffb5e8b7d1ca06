// TSettingsDialog: the settings dialog: board colours, display switches, sounds, the
// promotion piece, the notation, the language, the network switches and the
// servers of games by invitation code.
//
// There is no OK or Cancel: every switch and list takes effect the moment it
// is changed, by writing its field of the window's display settings (the
// promotion piece: of the board object); only the colours wait for
// "Nastaviť". The dialog reaches the rest of the main window through a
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
class TBoard;
struct TDisplaySettings;
class TSettingsHost;

class TSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // `parent` is the main window, on which the dialog is centred.
  TSettingsDialog(TSettingsHost& host, QWidget* parent);

  QGroupBox* boardGroup;
  QLabel* coloursLabel;
  QComboBox* colourPresetCombo;
  QLabel* redLabel;
  QScrollBar* redScroll;
  QLineEdit* redEdit;
  QLabel* greenLabel;
  QScrollBar* greenScroll;
  QLineEdit* greenEdit;
  QLabel* blueLabel;
  QScrollBar* blueScroll;
  QLineEdit* blueEdit;
  TImage* colourPreview;
  QLabel* colour1Label;
  TImage* colour1Swatch;
  QLabel* colour2Label;
  TImage* colour2Swatch;
  QPushButton* applyColoursButton;
  QLabel* displayLabel;
  QCheckBox* threatsCheck;
  QCheckBox* hintsCheck;
  QCheckBox* lastMoveCheck;
  QCheckBox* animationCheck;
  QCheckBox* coordinatesCheck;
  QCheckBox* capturedCheck;
  QCheckBox* checkNoticeCheck;
  QGroupBox* soundsGroup;
  QCheckBox* moveSoundsCheck;
  QCheckBox* chatSoundsCheck;
  QGroupBox* promotionGroup;
  QLabel* promotionLabel;
  QComboBox* promotionCombo;
  QGroupBox* notationGroup;
  QLabel* notationLabel;
  QComboBox* notationCombo;
  QGroupBox* languageGroup;
  QLabel* languageLabel;
  QComboBox* languageCombo;
  QGroupBox* networkGroup;
  QCheckBox* portMappingCheck;  // a new server opens its port on the router
  QCheckBox* onlySecureCheck;   // links that are not protected are refused
  QGroupBox* iceGroup;          // the servers of games by invitation code
  QLabel* stunLabel;
  QLineEdit* stunEdit;
  QLabel* turnServerLabel;
  QLineEdit* turnServerEdit;
  QLabel* turnUserLabel;
  QLineEdit* turnUserEdit;
  QLabel* turnPasswordLabel;
  QLineEdit* turnPasswordEdit;  // shows dots only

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
  void ColourPresetComboChanged();
  void RedScrollChanged();
  void GreenScrollChanged();
  void BlueScrollChanged();
  void RedEditChanged();
  void GreenEditChanged();
  void BlueEditChanged();
  void Colour1SwatchMouseUp(int x, int y);
  void Colour2SwatchMouseUp(int x, int y);
  void ApplyColoursButtonClick();
  void ThreatsCheckChanged();
  void HintsCheckChanged();
  void LastMoveCheckChanged();
  void AnimationCheckChanged();
  void CoordinatesCheckChanged();
  void CapturedCheckChanged();
  void CheckNoticeCheckChanged();
  void ChatSoundsCheckChanged();
  void MoveSoundsCheckChanged();
  void PromotionComboChanged();
  void NotationComboChanged();
  void LanguageComboChanged();
  void PortMappingCheckChanged();
  // Any of the server edits typed in.
  void IceServersEdited();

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
  TBoard* Board() const;
  TDisplaySettings* Display() const;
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
  void SwitchChange(QCheckBox* box, bool TDisplaySettings::*field);

  TSettingsHost& host_;
  int filling_ = 0;
};
