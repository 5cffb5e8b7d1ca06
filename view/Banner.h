// A notice laid over the board: one line of text and one button, for what
// the player should see without a box that stops the game (the link being
// restored, an interrupted game that can be resumed). It does not take the
// focus and holds nothing else back.
#pragma once

#include <QFrame>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;

class TBanner : public QFrame {
  Q_OBJECT

 public:
  explicit TBanner(QWidget* parent);

  QLabel* Label;
  QPushButton* Button;

  // Shows the banner centred over `area` (in the parent's coordinates), on
  // top of its siblings, with `text` and the button captioned `button`.
  void ShowOver(const QRect& area, const QString& text, const QString& button);
  void SetText(const QString& text);
  // A warning that nobody may miss: red, not the calm purple of a notice.
  void SetAlarm(bool alarm);

 signals:
  void clicked();
};
