#include "view/FormKit.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

QFont ProgramFont(int pixelHeight, bool bold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

QLabel* PlaceLabel(QWidget* parent, const char* text, int x, int y, int width, int height,
                   Qt::Alignment alignment) {
  auto* label = Place<QLabel>(parent, x, y, width, height);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  label->setText(QString::fromUtf8(text));
  return label;
}

QLabel* PlaceLabel(QWidget* parent, const char* text, int x, int y, int width, int height,
                   Qt::Alignment alignment, bool visible, int pixelHeight, bool bold) {
  QLabel* label = PlaceLabel(parent, text, x, y, width, height, alignment);
  if (bold || pixelHeight != 11) label->setFont(ProgramFont(pixelHeight, bold));
  label->setVisible(visible);
  return label;
}

namespace {
QString WithoutMnemonic(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}
}  // namespace

void SetCaption(QAbstractButton* button, const QString& text) { button->setText(WithoutMnemonic(text)); }

void SetCaption(QGroupBox* box, const QString& text) { box->setTitle(WithoutMnemonic(text)); }

void SetCaption(QLabel* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
}

void SetUpDialog(QDialog* dialog, const char* caption, int width, int height) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog->setWindowTitle(QString::fromUtf8(caption));
  dialog->setFont(ProgramFont());
  dialog->setFixedSize(width, height);
  dialog->setModal(true);
}

void BoldGroupCaption(QGroupBox* box) {
  const QFont regular = box->font();
  QFont bold = regular;
  bold.setBold(true);
  box->setFont(bold);
  for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setFont(regular);
}

namespace {

class TUtf8BytesValidator : public QValidator {
 public:
  TUtf8BytesValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

  State validate(QString& input, int&) const override {
    return input.toUtf8().size() <= maxBytes_ ? Acceptable : Invalid;
  }

 private:
  int maxBytes_;
};

}  // namespace

void LimitUtf8Bytes(QLineEdit* edit, int maxBytes) {
  // No character limit besides: a text of maxBytes bytes has at most as many
  // characters.
  edit->setMaxLength(maxBytes);
  edit->setValidator(new TUtf8BytesValidator(maxBytes, edit));
}

void SetListItems(QComboBox* box, const QStringList& items) {
  const QSignalBlocker blocker(box);
  const int selected = box->currentIndex();
  box->clear();
  box->addItems(items);
  box->setCurrentIndex(selected);
}
