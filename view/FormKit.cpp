#include "view/FormKit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QComboBox>
#include <QSignalBlocker>

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>

#include "view/Image.h"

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

namespace {

// The place a control was given when its window was built, kept on the
// control at the first fit.
constexpr const char* kDesignedPlace = "designedPlace";

QRect DesignedPlace(QWidget* widget) {
  const QVariant kept = widget->property(kDesignedPlace);
  if (kept.isValid()) return kept.toRect();
  widget->setProperty(kDesignedPlace, widget->geometry());
  return widget->geometry();
}

// The width that shows a control's whole text; 0 for a control without one
// and for a label that wraps its text.
int TextWidth(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->wordWrap() ? 0 : label->sizeHint().width();
  if (qobject_cast<QAbstractButton*>(widget) != nullptr) return widget->sizeHint().width();
  return 0;
}

bool SameRow(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

// The children of a designed window or group box, back on their designed
// places, from left to right.
std::vector<QWidget*> DesignedChildren(QWidget* parent) {
  std::vector<QWidget*> children;
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    child->setGeometry(DesignedPlace(child));
    children.push_back(child);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
  return children;
}

int FitGroup(QGroupBox* group);

// Widens each child of `parent` to what it needs and pushes the children
// after it on its row along.
void FitChildren(const std::vector<QWidget*>& children) {
  for (QWidget* child : children) {
    auto* group = qobject_cast<QGroupBox*>(child);
    const int need = group != nullptr ? FitGroup(group) : TextWidth(child);
    const QRect before = child->geometry();
    const int growth = need - before.width();
    if (growth <= 0) continue;
    child->resize(need, before.height());
    for (QWidget* other : children)
      if (other != child && other->x() > before.right() && SameRow(other->geometry(), before))
        other->move(other->x() + growth, other->y());
  }
  // Group boxes placed in one column keep one width.
  for (QWidget* child : children) {
    if (qobject_cast<QGroupBox*>(child) == nullptr) continue;
    const QRect designed = DesignedPlace(child);
    int width = child->width();
    for (QWidget* other : children)
      if (qobject_cast<QGroupBox*>(other) != nullptr && other->x() == child->x() &&
          DesignedPlace(other).width() == designed.width())
        width = std::max(width, other->width());
    child->resize(width, child->height());
  }
}

// The right edge of the children, with the margin they were designed with.
int NeededWidth(const std::vector<QWidget*>& children, int designedWidth, int minimumMargin) {
  int designedRight = 0;
  int right = 0;
  for (QWidget* child : children) {
    designedRight = std::max(designedRight, DesignedPlace(child).x() + DesignedPlace(child).width());
    right = std::max(right, child->x() + child->width());
  }
  const int margin = std::max(minimumMargin, designedWidth - designedRight);
  return std::max(designedWidth, right + margin);
}

// Fits a group box's controls; returns the width the box needs.
int FitGroup(QGroupBox* group) {
  const std::vector<QWidget*> children = DesignedChildren(group);
  FitChildren(children);
  return std::max(NeededWidth(children, DesignedPlace(group).width(), 0), group->minimumSizeHint().width());
}

}  // namespace

void FitToTexts(QWidget* window) {
  constexpr int kMargin = 8;  // SetUpDialog's windows keep their children 8 pixels in
  if (!window->property(kDesignedPlace).isValid()) window->setProperty(kDesignedPlace, window->geometry());
  const int designedWidth = window->property(kDesignedPlace).toRect().width();
  const std::vector<QWidget*> children = DesignedChildren(window);
  FitChildren(children);
  const auto distanceToEdge = [designedWidth](const QRect& designed) {
    return designedWidth - designed.x() - designed.width();
  };
  // The margin, or less for a child designed closer to the edge (a picture
  // in the corner).
  int width = designedWidth;
  for (QWidget* child : children)
    width = std::max(
        width, child->x() + child->width() + std::clamp(distanceToEdge(DesignedPlace(child)), 0, kMargin));
  // A control at the window's right edge stays there, the buttons on its row
  // going along; what spans the window from edge to edge spans the new
  // width.
  for (QWidget* child : children) {
    const QRect designed = DesignedPlace(child);
    if (distanceToEdge(designed) > kMargin) continue;
    if (designed.x() <= kMargin) {
      child->resize(width - distanceToEdge(designed) - child->x(), child->height());
      continue;
    }
    const int shift = width - distanceToEdge(designed) - (child->x() + child->width());
    if (shift <= 0) continue;
    const QRect row = child->geometry();
    child->move(child->x() + shift, child->y());
    for (QWidget* other : children)
      if (other != child && qobject_cast<QAbstractButton*>(other) != nullptr && other->x() > kMargin &&
          distanceToEdge(DesignedPlace(other)) > kMargin && SameRow(other->geometry(), row))
        other->move(other->x() + shift, other->y());
  }
  if (window->isWindow())
    window->setFixedSize(width, window->height());
  else
    window->resize(width, window->height());
}

namespace {

// What a control shown at a scale keeps: its designed place and font size,
// and the scale and offset it is shown at.
constexpr const char* kScaledPlace = "scaledPlace";
constexpr const char* kScaledFont = "scaledFontPixels";
constexpr const char* kScale = "shownScale";
constexpr const char* kOffset = "shownOffset";
// Set by FitToText: the control is widened to its text wherever it is shown.
constexpr const char* kFitsText = "fitsText";

int Scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

}  // namespace

void ShowAtScale(QWidget* control, double scale, QPoint offset) {
  if (!control->property(kScaledPlace).isValid()) {
    control->setProperty(kScaledPlace, control->geometry());
    control->setProperty(kScaledFont, control->font().pixelSize());
  }
  control->setProperty(kScale, scale);
  control->setProperty(kOffset, offset);
  // Both edges scaled, so that controls designed edge to edge stay so.
  const QRect designed = control->property(kScaledPlace).toRect();
  const QPoint topLeft(Scaled(designed.left(), scale), Scaled(designed.top(), scale));
  const QPoint end(Scaled(designed.left() + designed.width(), scale),
                   Scaled(designed.top() + designed.height(), scale));
  control->setGeometry(QRect(topLeft + offset, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())));
  if (const int pixels = control->property(kScaledFont).toInt(); pixels > 0) {
    QFont font = control->font();
    font.setPixelSize(std::max(1, Scaled(pixels, scale)));
    control->setFont(font);
  }
  if (auto* image = qobject_cast<TImage*>(control)) image->SetScale(scale);
  // Its text measured in the scaled font.
  if (control->property(kFitsText).toBool())
    control->resize(std::max(control->width(), TextWidth(control)), control->height());
}

void ResizeDesigned(QWidget* control, QSize size) {
  if (!control->property(kScaledPlace).isValid()) {
    control->resize(size);
    return;
  }
  control->setProperty(kScaledPlace, QRect(control->property(kScaledPlace).toRect().topLeft(), size));
  ShowAtScale(control, control->property(kScale).toDouble(), control->property(kOffset).toPoint());
}

void FitToText(QWidget* control) {
  control->setProperty(kFitsText, true);
  if (control->property(kScaledPlace).isValid()) {
    ShowAtScale(control, control->property(kScale).toDouble(), control->property(kOffset).toPoint());
    return;
  }
  const QRect designed = DesignedPlace(control);
  control->resize(std::max(designed.width(), TextWidth(control)), designed.height());
}
