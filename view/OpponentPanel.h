// Who is at the other end of the link and what the link is worth, shown
// where the opponent's chat cannot reach: a small panel beside the chat log
// (the state in words, the link code to compare and the button that
// confirms it) and a mark drawn beside the opponent's nick.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;

// What the mark shows.
enum class TTrustMark { None, Secure, Verified, NotProtected, Warning };

// The mark at `size` logical pixels for a screen of `pixelRatio`: a gold
// lock (secure), a green tick (verified), an orange open lock (not
// protected), a red triangle with "!" (warning). Empty for None.
QPixmap DrawTrustMark(TTrustMark mark, int size, qreal pixelRatio);

// The mark beside the opponent's nick: a picture with the state as its tool
// tip and accessible name.
void ShowTrustMark(QLabel* label, TTrustMark mark, const QString& state);

class TOpponentPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TOpponentPanel(QWidget* parent);

  // `title` heads the panel; `state` says what the link is worth; `code` is
  // the link code to compare (empty: none shown); `button` captions the
  // confirmation, shown only when `canConfirm`.
  void Show(TTrustMark mark, const QString& title, const QString& state, const QString& code,
            const QString& button, bool canConfirm);

  // For tests and screen readers: what the panel says.
  QString StateText() const;
  QString CodeText() const;
  bool CanConfirm() const;

 signals:
  // The player says the code here is the one the opponent sees.
  void codesMatch();

 private:
  QLabel* title_;
  QLabel* mark_;
  QLabel* state_;
  QLabel* code_;
  QPushButton* confirm_;
};
