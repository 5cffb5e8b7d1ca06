// TImage: an image control with a drawing canvas, the toolkit's counterpart of
// a picture box. It shows one picture (a QImage the size of the control) and
// reports mouse events in its own pixel coordinates.
#pragma once

#include <QImage>
#include <QWidget>

class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);

  // The canvas: always as large as the control. Draw on it with QPainter,
  // then call update() or repaintNow() to show it.
  QImage& picture() { return picture_; }
  const QImage& picture() const { return picture_; }
  // Replaces the canvas content with `image`, drawn at (0, 0).
  void setPicture(const QImage& image);
  // Shows the canvas at once, without waiting for the event loop.
  void repaintNow();
  // Draws a focus frame over the picture while the image has the keyboard
  // (for an image that works as a button).
  void setFocusFrame(bool on);

 signals:
  void mouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
  void mouseUp(Qt::MouseButton button, int x, int y);
  void mouseMove(int x, int y);
  void mouseEnter();
  void mouseLeave();
  void clicked();
  // A key pressed while the image has the keyboard: a receiver that takes it
  // accepts the event; otherwise it goes on to the parent.
  void keyPressed(QKeyEvent* event);
  void focusChanged(bool in, Qt::FocusReason reason);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QImage picture_;
  bool focusFrame_ = false;
};
