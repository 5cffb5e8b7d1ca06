/*
 * Builds a styled frame with a label and a button, hidden until ShowOver fills it, sizes it and
 * centres it on a rectangle. A click on the button leaves as the banner's own signal; hiding the
 * banner again is up to its owner. SetText and SetAlarm change it in place and do not work out its
 * geometry again.
 */
#include "view/Banner.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kHeight = 56;
constexpr int kMargin = 12;
}  // namespace

TBanner::TBanner(QWidget* parent) : QFrame(parent) {
  // The style sheets in SetAlarm select the frame by this name.
  setObjectName(QStringLiteral("TBanner"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  // Dark and plain over any board colours, with the menu's gold edge.
  SetAlarm(false);
  Label = new QLabel(this);
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(true);
  Button = new QPushButton(this);
  Button->setFocusPolicy(Qt::TabFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kMargin, 6, kMargin, 6);
  layout->addWidget(Label, 1);
  layout->addWidget(Button);
  connect(Button, &QPushButton::clicked, this, &TBanner::clicked);
  hide();
}

void TBanner::ShowOver(const QRect& area, const QString& text, const QString& button) {
  Label->setText(text);
  Button->setText(button);
  // An area 600 wide gives 576; one of 150 gives the minimum of 200, which overhangs it by 25 on
  // each side.
  const int width = std::max(area.width() - 2 * kMargin, 200);
  // Taller when the text needs more lines than one notice.
  const int height = std::max(kHeight, hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
  setGeometry(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width,
              height);
  raise();
  show();
}

void TBanner::SetAlarm(bool alarm) {
  setStyleSheet(
      alarm ? QStringLiteral("#TBanner { background: rgba(150, 10, 10, 240); border: 2px solid #ffd24a; "
                             "border-radius: 6px; } #TBanner QLabel { color: #ffffff; font-weight: bold; }")
            : QStringLiteral("#TBanner { background: rgba(34, 20, 56, 235); border: 1px solid #c9a45a; "
                             "border-radius: 6px; } #TBanner QLabel { color: #f4ecd8; }"));
}

void TBanner::SetText(const QString& text) {
  if (Label->text() != text) Label->setText(text);
}
