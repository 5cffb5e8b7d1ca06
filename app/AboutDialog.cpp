#include "app/AboutDialog.h"

#include <QLabel>
#include <QPainter>

#include "app/Resources.h"
#include "core/Translation.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"

namespace {

// Each credit line: the label, the key of its lead-in and the key of the
// ending that names who made what in this build. The endings are stored
// texts with built-in English ones, so a line reads whole before any
// translation is loaded.
struct TCreditLine {
  QLabel* TAboutDialog::*label;
  std::string_view leadKey;
  std::string_view endingKey;
};
constexpr TCreditLine kCreditLines[] = {
    {&TAboutDialog::licenceLabel, "FABOUT_CAP_LABEL_LICENCE", "FABOUT_ENDING_LICENCE"},
    {&TAboutDialog::backgroundCreditLabel, "FABOUT_CAP_LABEL_AUTHOR_BACKGROUD", "FABOUT_ENDING_BACKGROUND"},
    {&TAboutDialog::webLabel, "FABOUT_CAP_LABEL_WEBSITE", "FABOUT_ENDING_WEBSITE"},
    {&TAboutDialog::writtenInLabel, "FABOUT_CAP_LABEL_PROGRAMMED_IN", "FABOUT_ENDING_PROGRAMMED_IN"},
    {&TAboutDialog::pieceArtLabel, "FABOUT_CAP_LABEL_PIECES_PICTURES", "FABOUT_ENDING_PIECES"},
    {&TAboutDialog::networkLibraryLabel, "FABOUT_CAP_LABEL_NETWORKING_UNIT", "FABOUT_ENDING_NETWORKING"},
    {&TAboutDialog::encryptionLabel, "FABOUT_CAP_LABEL_ENCRYPTION_PACKAGE", "FABOUT_ENDING_ENCRYPTION"},
};
constexpr std::string_view kRightsKey = "FABOUT_RIGHTS";

// The text of `key`, or its built-in English text when there is none.
QString TextOrBuiltIn(const TCaptionText& text, std::string_view key) {
  const QString translated = text(key);
  return translated.isEmpty() ? FromUtf8(BuiltInText(key)) : translated;
}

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
  rightsLabel = PlaceLabel(this, "", 8, 80, 152, 14);
  SetCaption(rightsLabel, FromUtf8(BuiltInText(kRightsKey)));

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
  for (const TCreditLine& line : kCreditLines) {
    endings_[this->*line.label] = FromUtf8(BuiltInText(line.endingKey));
    SetCredit(this->*line.label, QString());
  }
  FitToTexts(this);
}

QString TAboutDialog::FixedEnding(const QLabel* label) const {
  const auto found = endings_.find(label);
  return found != endings_.end() ? found->second : QString();
}

void TAboutDialog::SetCredit(QLabel* label, const QString& text) {
  SetCaption(label, text + FixedEnding(label));
}

void TAboutDialog::SetCaptions(const TCaptionText& text) {
  // The credit lines join a translated lead-in and its ending.
  setWindowTitle(text("FABOUT_CAP_FORM"));
  SetCaption(rightsLabel, TextOrBuiltIn(text, kRightsKey));
  for (const TCreditLine& line : kCreditLines) {
    endings_[this->*line.label] = TextOrBuiltIn(text, line.endingKey);
    SetCredit(this->*line.label, text(line.leadKey));
  }
  FitToTexts(this);
}
