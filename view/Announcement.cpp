#include "view/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>

namespace {

// The announcement as an alert whose name is its text.
class TAlertAccessible : public QAccessibleWidget {
 public:
  explicit TAlertAccessible(TAnnouncement* label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* AlertFactory(const QString&, QObject* object) {
  auto* label = qobject_cast<TAnnouncement*>(object);
  return label != nullptr ? new TAlertAccessible(label) : nullptr;
}

}  // namespace

TAnnouncement::TAnnouncement(QWidget* parent) : QLabel(parent) {
  static const bool installed = (QAccessible::installFactory(&AlertFactory), true);
  (void)installed;
  // An interface Qt made for the label while it was a plain label (a screen
  // reader running while it was built) would be kept for good.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
  if (made != nullptr && made->role() != QAccessible::AlertMessage)
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  setGeometry(0, 0, 1, 1);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void TAnnouncement::Say(const QString& said) {
  QString text = said;
  if (joining_) {
    text = this->text() + QLatin1Char(' ') + said;
  } else {
    joining_ = true;
    QTimer::singleShot(0, this, [this] { joining_ = false; });
  }
  // Hidden and shown again, so that a screen reader hears the alert appear
  // with its new text even when it stood already.
  hide();
  setText(text);
  show();
  QAccessibleEvent named(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void TAnnouncement::paintEvent(QPaintEvent*) {}
