// TAnnouncement: a line a screen reader speaks as soon as it is set. Qt has no
// announcement of its own before 6.8; what screen readers speak is an object
// with the alert role that shows with its text. So this label reads as an
// alert, and each Say hides it, sets the text and shows it again. It paints
// nothing: what it says is on the screen already (the board, the move list,
// the notices, the chat) for whoever can see it.
#pragma once

#include <QLabel>
#include <QString>

class TAnnouncement : public QLabel {
  Q_OBJECT

 public:
  // A one-pixel label at the top left corner of `parent`.
  explicit TAnnouncement(QWidget* parent);

  // Speaks `text` (the same text again is spoken again). Texts said in one
  // turn of the event loop are spoken as one, in order, so that the last
  // does not cut the others off (a move and the end of the game it gives).
  void Say(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool joining_ = false;
};
