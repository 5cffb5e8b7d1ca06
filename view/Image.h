// TImage: an image control with a drawing canvas, the toolkit's counterpart of
// a picture box. It shows one picture (a QImage the size of the control) and
// reports mouse events in its own coordinates.
//
// A control of a layout shown larger or smaller than designed has a scale:
// the screen pixels per unit of its canvas. Drawings and mouse positions
// stay in the designed units, while the canvas holds as many pixels as the
// control covers on the screen (its device pixel ratio is the scale times
// the screen's), so that what is drawn stays sharp when it grows; shown
// smaller than designed, the canvas keeps its designed pixels.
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
  // Screen pixels (logical ones) per unit of the canvas; 1 unless set. The
  // canvas is fitted to the scale and the screen's pixel ratio, its drawing
  // kept.
  void SetScale(double scale);
  double Scale() const { return scale_; }
  // The canvas's size in its units.
  QSize CanvasSize() const;
  // Makes the canvas as large as the control at its scale and the screen's
  // pixel ratio, keeping what is drawn. A control that has been resized
  // while hidden has not been told yet.
  void FitCanvas();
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
  // A mouse position in canvas units.
  QPoint CanvasPoint(const QPointF& position) const;

  QImage picture_;
  bool focusFrame_ = false;
  double scale_ = 1.0;
};
