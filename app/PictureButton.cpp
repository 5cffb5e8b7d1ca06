/*
 * Cuts one resource image into two fixed-size pictures and hands them out by index.
 */
#include "app/PictureButton.h"

#include <QPainter>

#include "app/Resources.h"

TPictureButton::TPictureButton(const QString& resourceName) { Load(resourceName); }

void TPictureButton::Load(const QString& resourceName) {
  normal_ = QImage(kWidth, kHeight, QImage::Format_RGB888);
  highlighted_ = QImage(kWidth, kHeight, QImage::Format_RGB888);
  normal_.fill(Qt::black);
  highlighted_.fill(Qt::black);
  const QImage source(ResourcePath(resourceName));
  if (source.isNull()) return;
  QPainter normal(&normal_);
  normal.drawImage(0, 0, source);
  QPainter highlighted(&highlighted_);
  // Drawn 45 rows higher, so source row 45 lands on row 0 and the upper half is clipped away.
  highlighted.drawImage(0, -kHeight, source);
}

const QImage& TPictureButton::Picture(int index) const {
  // Static, because a reference to it is returned.
  static const QImage kNone;
  if (index == 1) return normal_;
  if (index == 2) return highlighted_;
  return kNone;
}
