#include "app/AboutDialog.h"

#include <QLabel>
#include <QPainter>

#include "app/Resources.h"
#include "view/FormKit.h"
#include "view/Image.h"

namespace {

// The endings name who made what in this build; they read the same in
// every language.
constexpr const char* kLicenceEnding = " all rights reserved, the Morvane developers";
constexpr const char* kBackgroundEnding = " the Morvane developers";
constexpr const char* kWebEnding = " not published yet";
constexpr const char* kProgrammedInEnding = " C++20 and Qt 6 - https://www.qt.io";
constexpr const char* kPiecesEnding = " Morvane - own drawings";
constexpr const char* kNetworkingEnding = " our own POSIX socket layer - https://pubs.opengroup.org";
constexpr const char* kEncryptionEnding = " Botan 2 - https://botan.randombit.net";

// A picture drawn into an image control: scaled into its whole area, or at
// its own size from the top left corner (what does not fit is cut off).
void ShowPicture(TImage* image, const QString& resource, const QColor& background, bool scaled = true) {
  image->picture() = QImage(image->size(), QImage::Format_ARGB32_Premultiplied);
  image->picture().fill(background);
  QPainter painter(&image->picture());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage picture(ResourcePath(resource));
  if (scaled)
    painter.drawImage(image->rect(), picture);
  else
    painter.drawImage(QPoint(0, 0), picture);
}

}  // namespace

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "O hre", 400, 214);
  const QColor face = palette().color(QPalette::Window);

  boardImage = Place<TImage>(this, 240, 8, 32, 32);
  boardImage->hide();
  // The box picture lies behind the texts and is cut off at the top edge.
  boxPicture = Place<TImage>(this, 274, -8, 126, 136);
  // 128 x 128, kept in its proportions: the control is narrower and taller.
  ShowPicture(boxPicture, QStringLiteral("about_box"), face, false);
  moveListImage = Place<TImage>(this, 8, 8, 32, 32);
  ShowPicture(moveListImage, QStringLiteral("MAINICON_32"), face);

  titleLabel = PlaceLabel(this, kProductName, 48, 8, 151, 36);
  titleLabel->setFont(ProgramFont(29, true));
  Label1 = PlaceLabel(this, kVersion, 210, 26, 27, 14);
  Label1->setFont(QFont());
  rightsLabel = PlaceLabel(this, "© 2026 Morvane developers", 8, 80, 152, 14);

  // Until a translation is loaded each line shows its fixed ending alone.
  const auto credit = [this](int top, int width) { return PlaceLabel(this, "", 8, top, width, 14); };
  backgroundCreditLabel = credit(96, 384);
  webLabel = credit(112, 384);
  writtenInLabel = credit(128, 384);
  licenceLabel = credit(144, 384);
  licenceLabel->setFont(QFont());
  pieceArtLabel = credit(160, 384);
  networkLibraryLabel = credit(176, 384);
  encryptionLabel = credit(192, 384);
  for (QLabel* label : {licenceLabel, backgroundCreditLabel, webLabel, writtenInLabel, pieceArtLabel,
                        networkLibraryLabel, encryptionLabel})
    SetCredit(label, QString());
}

QString TAboutDialog::FixedEnding(const QLabel* label) const {
  const char* ending = "";
  if (label == licenceLabel) ending = kLicenceEnding;
  if (label == backgroundCreditLabel) ending = kBackgroundEnding;
  if (label == webLabel) ending = kWebEnding;
  if (label == writtenInLabel) ending = kProgrammedInEnding;
  if (label == pieceArtLabel) ending = kPiecesEnding;
  if (label == networkLibraryLabel) ending = kNetworkingEnding;
  if (label == encryptionLabel) ending = kEncryptionEnding;
  return QString::fromUtf8(ending);
}

void TAboutDialog::SetCredit(QLabel* label, const QString& text) {
  SetCaption(label, text + FixedEnding(label));
}

void TAboutDialog::SetCaptions(const TCaptionText& text) {
  // The credit lines keep a fixed ending after the translated lead-in.
  setWindowTitle(text("FABOUT_CAP_FORM"));
  SetCredit(licenceLabel, text("FABOUT_CAP_LABEL_LICENCE"));
  SetCredit(backgroundCreditLabel, text("FABOUT_CAP_LABEL_AUTHOR_BACKGROUD"));
  SetCredit(webLabel, text("FABOUT_CAP_LABEL_WEBSITE"));
  SetCredit(writtenInLabel, text("FABOUT_CAP_LABEL_PROGRAMMED_IN"));
  SetCredit(pieceArtLabel, text("FABOUT_CAP_LABEL_PIECES_PICTURES"));
  SetCredit(networkLibraryLabel, text("FABOUT_CAP_LABEL_NETWORKING_UNIT"));
  SetCredit(encryptionLabel, text("FABOUT_CAP_LABEL_ENCRYPTION_PACKAGE"));
}
