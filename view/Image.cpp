#include "view/Image.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  picture_ = QImage(1, 1, QImage::Format_RGB32);
  picture_.fill(palette().color(QPalette::Button));
}

void TImage::setPicture(const QImage& image) {
  QPainter painter(&picture_);
  painter.drawImage(0, 0, image);
  painter.end();
  update();
}

void TImage::repaintNow() { repaint(); }

void TImage::setFocusFrame(bool on) {
  focusFrame_ = on;
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
  if (focusFrame_ && hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 150, 0), 4));
    painter.drawRect(rect().adjusted(2, 2, -2, -2));
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
  }
}

void TImage::resizeEvent(QResizeEvent*) {
  if (picture_.size() == size()) return;
  // Keep what was drawn; new areas start in the button-face colour.
  QImage grown(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  grown.fill(palette().color(QPalette::Button));
  QPainter painter(&grown);
  painter.drawImage(0, 0, picture_);
  painter.end();
  picture_ = grown;
}

void TImage::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mouseDown(event->button(), event->buttons(), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mouseUp(event->button(), p.x(), p.y());
  if (event->button() == Qt::LeftButton && rect().contains(p)) emit clicked();
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mouseMove(p.x(), p.y());
}

void TImage::enterEvent(QEnterEvent*) { emit mouseEnter(); }

void TImage::leaveEvent(QEvent*) { emit mouseLeave(); }

void TImage::keyPressEvent(QKeyEvent* event) {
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
