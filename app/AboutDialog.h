// TAboutDialog: the about dialog: the program's name and version, the rights line,
// the licence and the credits. Its credit lines are a lead-in followed by an
// ending that names the makers, both from the translation file.
#pragma once

#include <map>

#include <QDialog>

#include "view/FormKit.h"

class QLabel;
class TImage;

class TAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDialog(QWidget* parent = nullptr);

  static constexpr const char* kProductName = "Morvane";
  static constexpr const char* kVersion = "1.0.3";

  TImage* boardImage;     // never shown
  TImage* moveListImage;  // the program icon
  QLabel* titleLabel;
  QLabel* Label1;       // the version
  TImage* boxPicture;   // the open chess box
  QLabel* rightsLabel;  // the rights line
  QLabel* licenceLabel;
  QLabel* backgroundCreditLabel;
  QLabel* webLabel;
  QLabel* writtenInLabel;
  QLabel* pieceArtLabel;
  QLabel* networkLibraryLabel;
  QLabel* encryptionLabel;
  // Its texts in the player's language.
  void SetCaptions(const TCaptionText& text);

  // Sets a credit line: the lead-in `text` followed by the label's ending.
  void SetCredit(QLabel* label, const QString& text);
  // The ending of a credit line in the current language ("" for other
  // labels).
  QString FixedEnding(const QLabel* label) const;

  void FormShow() {}

 private:
  std::map<const QLabel*, QString> endings_;
};
