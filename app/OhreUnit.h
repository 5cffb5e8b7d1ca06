// TForm5: the about dialog: the program's name and version, the rights line,
// the licence and the credits. Its translated lines are a lead-in from the
// translation file followed by a fixed ending that names the makers.
#pragma once

#include <QDialog>

#include "view/FormKit.h"

class QLabel;
class TImage;

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);

  static constexpr const char* kProductName = "Morvane";
  static constexpr const char* kVersion = "1.0.3";

  TImage* Image1;  // never shown
  TImage* Image2;  // the program icon
  QLabel* Label_nazov;
  QLabel* Label1;       // the version
  TImage* Image3;       // the open chess box
  QLabel* Label_prava;  // the rights line; the same in every language
  QLabel* Label_licencia;
  QLabel* Label_pozadie;
  QLabel* Label_web;
  QLabel* Label_naprogramovane_v;
  QLabel* Label_obrazky_kamenov;
  QLabel* Label_sietova_kniznica;
  QLabel* Label_sifrovanie;
  // Its texts in the player's language.
  void SetCaptions(const TCaptionText& text);

  // Sets a translated line: the lead-in `text` followed by the label's fixed
  // ending.
  void SetCredit(QLabel* label, const QString& text);
  // The fixed ending of a translated line ("" for other labels).
  QString FixedEnding(const QLabel* label) const;

  void FormShow() {}
};
