/*
 * Holds a drawing in an off-screen image and paints it stretched over the control, so callers draw
 * first and then ask for an update. A new scale and a resize both go through FitCanvas, which
 * rebuilds the image at the pixels now needed and carries the old drawing over. Mouse positions
 * take the opposite way: CanvasPoint divides them by the scale before they are signalled.
 */
#include "view/Image.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // paintEvent covers the whole control, so Qt need not clear the background first, which would
  // flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  picture_ = QImage(1, 1, QImage::Format_RGB32);
  picture_.fill(palette().color(QPalette::Button));
}

void TImage::setPicture(const QImage& image) {
  QPainter painter(&picture_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(0, 0, image);
  painter.end();
  update();
}

void TImage::repaintNow() { repaint(); }

void TImage::SetScale(double scale) {
  if (scale <= 0) return;
  scale_ = scale;
  FitCanvas();
  update();
}

QSize TImage::CanvasSize() const {
  return QSize(static_cast<int>(std::lround(width() / scale_)),
               static_cast<int>(std::lround(height() / scale_)))
      .expandedTo(QSize(1, 1));
}

// At scale 1.5 on a screen of ratio 2, a control 150 wide gets ratio 3 and 150 / 1.5 * 3 = 300
// pixels.
void TImage::FitCanvas() {
  // A painter honours a pixel ratio of 1 and more: a control shown smaller
  // than designed keeps a canvas of the designed size, shown scaled down.
  const qreal ratio = std::max<qreal>(1.0, scale_ * devicePixelRatioF());
  const QSize pixels = (QSizeF(size()) / scale_ * ratio).toSize().expandedTo(QSize(1, 1));
  if (picture_.size() == pixels && picture_.devicePixelRatio() == ratio) return;
  // Keep what was drawn, at the new scale; new areas start in the
  // button-face colour.
  QImage fitted(pixels, QImage::Format_RGB32);
  // Set before the painter starts, so that both images are measured in canvas units and the old
  // drawing lands at its old place.
  fitted.setDevicePixelRatio(ratio);
  fitted.fill(palette().color(QPalette::Button));
  QPainter painter(&fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(0, 0, picture_);
  painter.end();
  picture_ = fitted;
}

QPoint TImage::CanvasPoint(const QPointF& position) const {
  // Rounds down, not towards zero: -0.5 becomes -1 and stays outside the canvas.
  return QPoint(static_cast<int>(std::floor(position.x() / scale_)),
                static_cast<int>(std::floor(position.y() / scale_)));
}

void TImage::setFocusFrame(bool on) {
  focusFrame_ = on;
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Pixel for pixel when the canvas fits the control on this screen.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), picture_);
  if (focusFrame_ && hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 150, 0), 4));
    // A pen 4 wide centred 2 pixels inside fills exactly the outer 4 pixels; the dark line follows
    // just within.
    painter.drawRect(rect().adjusted(2, 2, -2, -2));
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
  }
}

void TImage::resizeEvent(QResizeEvent*) { FitCanvas(); }

void TImage::mousePressEvent(QMouseEvent* event) {
  const QPoint p = CanvasPoint(event->position());
  emit mouseDown(event->button(), event->buttons(), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = CanvasPoint(event->position());
  emit mouseUp(event->button(), p.x(), p.y());
  // A release also arrives here when the pointer has been dragged off the control; that is no
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = CanvasPoint(event->position());
  emit mouseMove(p.x(), p.y());
}

void TImage::enterEvent(QEnterEvent*) { emit mouseEnter(); }

void TImage::leaveEvent(QEvent*) { emit mouseLeave(); }

void TImage::keyPressEvent(QKeyEvent* event) {
  // Key events arrive accepted, so the mark is cleared first to tell whether a receiver took the
  // key.
  event->ignore();
  emit keyPressed(event);
  if (!event->isAccepted()) QWidget::keyPressEvent(event);
}

void TImage::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (focusFrame_) update();
  emit focusChanged(true, event->reason());
}

void TImage::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (focusFrame_) update();
  emit focusChanged(false, event->reason());
}
