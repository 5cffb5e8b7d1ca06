// TPictureButton: one picture button of the menu in its two states. Both pictures
// are cut from one 165 x 90 resource: the upper half is the normal picture,
// the lower half the highlighted one.
#pragma once

#include <QImage>
#include <QString>

class TPictureButton {
 public:
  static constexpr int kWidth = 165;
  static constexpr int kHeight = 45;

  // An empty button (both pictures blank).
  TPictureButton() = default;
  // A button loaded from the resource `resourceName` ("sk_tlacitko_koniec").
  explicit TPictureButton(const QString& resourceName);

  // Makes both pictures 165 x 45 at 24 bits per pixel and fills them from the
  // resource; a missing resource leaves them black.
  void Load(const QString& resourceName);

  // 1: the normal picture, 2: the highlighted one. Any other index gives an
  // empty picture.
  const QImage& Picture(int index) const;

 private:
  QImage normal_;
  QImage highlighted_;
};
