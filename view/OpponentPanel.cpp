/*
 * Draws small status marks with QPainter and shows one in a framed panel with a title, a state
 * text, an optional code and a confirm button. The panel makes no decisions: each call to Show
 * replaces its whole content, and a click on the button is only passed on as codesMatch.
 * ShowTrustMark turns a mark into a pixmap through DrawTrustMark and works on any label that
 * already has its size.
 */
#include "view/OpponentPanel.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "view/FormKit.h"

namespace {

constexpr int kMarkSize = 16;

// Every measure is a fraction of the box width, so the lock scales with the mark. The body is
// painted after the shackle and covers the ends of its legs: they reach down to 0.5 of the width,
// while the body starts at 0.45.
void DrawLock(QPainter& p, const QRectF& box, const QColor& body, bool open) {
  const qreal w = box.width();
  // The shackle, lifted on one side when open.
  QPen shackle(body, w * 0.13);
  shackle.setCapStyle(Qt::RoundCap);
  p.setPen(shackle);
  p.setBrush(Qt::NoBrush);
  const QRectF arc(box.left() + w * 0.27, box.top() + (open ? w * 0.02 : w * 0.1), w * 0.46, w * 0.5);
  // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse.
  p.drawArc(arc, 0, 180 * 16);
  p.drawLine(QPointF(arc.left(), arc.center().y()), QPointF(arc.left(), box.top() + w * 0.5));
  if (!open) p.drawLine(QPointF(arc.right(), arc.center().y()), QPointF(arc.right(), box.top() + w * 0.5));
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(box.left() + w * 0.15, box.top() + w * 0.45, w * 0.7, w * 0.5), w * 0.08,
                    w * 0.08);
  p.setBrush(QColor(40, 24, 60));
  p.drawEllipse(QPointF(box.center().x(), box.top() + w * 0.68), w * 0.07, w * 0.07);
}

}  // namespace

QPixmap DrawTrustMark(TTrustMark mark, int size, qreal pixelRatio) {
  if (mark == TTrustMark::None) return {};
  // The pixmap is allocated in device pixels but painted in logical ones: size 16 at ratio 1.5
  // gives 24 by 24 pixels, still drawn as 0 to 16. The ratio must be set before the painter is
  // opened.
  QPixmap pixmap(QSize(size, size) * pixelRatio);
  pixmap.setDevicePixelRatio(pixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, size, size);
  switch (mark) {
    case TTrustMark::Secure:
      DrawLock(p, box, QColor(201, 164, 90), false);
      break;
    case TTrustMark::NotProtected:
      DrawLock(p, box, QColor(230, 120, 20), true);
      break;
    case TTrustMark::Verified: {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(34, 139, 70));
      p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
      QPen tick(Qt::white, size * 0.14);
      tick.setCapStyle(Qt::RoundCap);
      tick.setJoinStyle(Qt::RoundJoin);
      p.setPen(tick);
      QPainterPath path;
      path.moveTo(size * 0.27, size * 0.52);
      path.lineTo(size * 0.44, size * 0.69);
      path.lineTo(size * 0.74, size * 0.33);
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
      break;
    }
    case TTrustMark::Warning: {
      QPainterPath triangle;
      triangle.moveTo(size * 0.5, size * 0.04);
      triangle.lineTo(size * 0.97, size * 0.94);
      triangle.lineTo(size * 0.03, size * 0.94);
      triangle.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(210, 30, 30));
      p.drawPath(triangle);
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(size * 0.44, size * 0.3, size * 0.12, size * 0.38), size * 0.05, size * 0.05);
      p.drawEllipse(QPointF(size * 0.5, size * 0.8), size * 0.07, size * 0.07);
      break;
    }
    case TTrustMark::None:
      break;
  }
  return pixmap;
}

// The shorter side of the label sets the size, which keeps the mark square. For None the pixmap is
// null and the label is hidden.
void ShowTrustMark(QLabel* label, TTrustMark mark, const QString& state) {
  label->setPixmap(
      DrawTrustMark(mark, std::min(label->width(), label->height()), label->devicePixelRatioF()));
  label->setToolTip(state);
  label->setAccessibleName(state);
  label->setVisible(mark != TTrustMark::None);
}

TOpponentPanel::TOpponentPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("TOpponentPanel"));
  setFrameShape(QFrame::StyledPanel);
  title_ = new QLabel(this);
  title_->setFont(ProgramFont(11, true));
  mark_ = new QLabel(this);
  mark_->setFixedSize(kMarkSize, kMarkSize);
  state_ = new QLabel(this);
  state_->setWordWrap(true);
  state_->setTextFormat(Qt::PlainText);
  code_ = new QLabel(this);
  code_->setFont(ProgramFont(12, true));
  code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  confirm_ = new QPushButton(this);
  // Inside a dialog a push button is auto-default, so Enter could otherwise press it and confirm
  // by accident.
  confirm_->setAutoDefault(false);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setHorizontalSpacing(4);
  layout->setVerticalSpacing(2);
  layout->addWidget(title_, 0, 0, 1, 2);
  layout->addWidget(mark_, 1, 0, Qt::AlignTop);
  layout->addWidget(state_, 1, 1);
  layout->addWidget(code_, 2, 0, 1, 2);
  layout->addWidget(confirm_, 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  // The empty row 4 takes up spare height and keeps the rows above it together at the top.
  layout->setRowStretch(4, 1);
  connect(confirm_, &QPushButton::clicked, this, &TOpponentPanel::codesMatch);
  Show(TTrustMark::None, {}, {}, {}, {}, false);
}

void TOpponentPanel::Show(TTrustMark mark, const QString& title, const QString& state, const QString& code,
                          const QString& button, bool canConfirm) {
  title_->setText(title);
  ShowTrustMark(mark_, mark, state);
  state_->setText(state);
  QPalette palette = state_->palette();
  // Set on every call, so the red of an earlier warning does not stay on a later state.
  palette.setColor(QPalette::WindowText, mark == TTrustMark::Warning ? QColor(190, 0, 0) : QColor(Qt::black));
  state_->setPalette(palette);
  code_->setText(code);
  code_->setVisible(!code.isEmpty());
  confirm_->setText(button);
  confirm_->setVisible(canConfirm);
  setAccessibleName(title);
  setAccessibleDescription(code.isEmpty() ? state : state + QStringLiteral(" ") + code);
}

QString TOpponentPanel::StateText() const { return state_->text(); }

// isVisibleTo ignores whether the panel itself is on screen, so the answer is right even before it
// is shown.
QString TOpponentPanel::CodeText() const { return code_->isVisibleTo(this) ? code_->text() : QString(); }

bool TOpponentPanel::CanConfirm() const { return confirm_->isVisibleTo(this); }
