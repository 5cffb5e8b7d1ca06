#include "view/Image.h"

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

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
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
