#include "app/OhreUnit.h"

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

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "O hre", 400, 214);
  const QColor face = palette().color(QPalette::Window);

  Image1 = Place<TImage>(this, 240, 8, 32, 32);
  Image1->hide();
  // The box picture lies behind the texts and is cut off at the top edge.
  Image3 = Place<TImage>(this, 274, -8, 126, 136);
  // 128 x 128, kept in its proportions: the control is narrower and taller.
  ShowPicture(Image3, QStringLiteral("about_box"), face, false);
  Image2 = Place<TImage>(this, 8, 8, 32, 32);
  ShowPicture(Image2, QStringLiteral("MAINICON_32"), face);

  Label_nazov = PlaceLabel(this, kProductName, 48, 8, 151, 36);
  Label_nazov->setFont(ProgramFont(29, true));
  Label1 = PlaceLabel(this, kVersion, 210, 26, 27, 14);
  Label1->setFont(QFont());
  Label_prava = PlaceLabel(this, "© 2026 Morvane developers", 8, 80, 152, 14);

  // Until a translation is loaded each line shows its fixed ending alone.
  const auto credit = [this](int top, int width) { return PlaceLabel(this, "", 8, top, width, 14); };
  Label_pozadie = credit(96, 384);
  Label_web = credit(112, 384);
  Label_naprogramovane_v = credit(128, 384);
  Label_licencia = credit(144, 384);
  Label_licencia->setFont(QFont());
  Label_obrazky_kamenov = credit(160, 384);
  Label_sietova_kniznica = credit(176, 384);
  Label_sifrovanie = credit(192, 384);
  for (QLabel* label : {Label_licencia, Label_pozadie, Label_web, Label_naprogramovane_v,
                        Label_obrazky_kamenov, Label_sietova_kniznica, Label_sifrovanie})
    SetCredit(label, QString());
}

QString TForm5::FixedEnding(const QLabel* label) const {
  const char* ending = "";
  if (label == Label_licencia) ending = kLicenceEnding;
  if (label == Label_pozadie) ending = kBackgroundEnding;
  if (label == Label_web) ending = kWebEnding;
  if (label == Label_naprogramovane_v) ending = kProgrammedInEnding;
  if (label == Label_obrazky_kamenov) ending = kPiecesEnding;
  if (label == Label_sietova_kniznica) ending = kNetworkingEnding;
  if (label == Label_sifrovanie) ending = kEncryptionEnding;
  return QString::fromUtf8(ending);
}

void TForm5::SetCredit(QLabel* label, const QString& text) { SetCaption(label, text + FixedEnding(label)); }

void TForm5::SetCaptions(const TCaptionText& text) {
  // The credit lines keep a fixed ending after the translated lead-in.
  setWindowTitle(text("FABOUT_CAP_FORM"));
  SetCredit(Label_licencia, text("FABOUT_CAP_LABEL_LICENCE"));
  SetCredit(Label_pozadie, text("FABOUT_CAP_LABEL_AUTHOR_BACKGROUD"));
  SetCredit(Label_web, text("FABOUT_CAP_LABEL_WEBSITE"));
  SetCredit(Label_naprogramovane_v, text("FABOUT_CAP_LABEL_PROGRAMMED_IN"));
  SetCredit(Label_obrazky_kamenov, text("FABOUT_CAP_LABEL_PIECES_PICTURES"));
  SetCredit(Label_sietova_kniznica, text("FABOUT_CAP_LABEL_NETWORKING_UNIT"));
  SetCredit(Label_sifrovanie, text("FABOUT_CAP_LABEL_ENCRYPTION_PACKAGE"));
}
