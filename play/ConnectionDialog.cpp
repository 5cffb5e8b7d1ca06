#include "play/ConnectionDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "core/Utf8.h"
#include "net/Connection.h"
#include "net/PortAndAddress.h"

TConnectionDialog::TConnectionDialog(TConnectionHost& connectionHost, QWidget* parent)
    : QDialog(parent), host(connectionHost) {
  dispatchTimer = new QTimer(this);
  dispatchTimer->setInterval(500);
  installEventFilter(this);
}

void TConnectionDialog::WatchKeys(std::initializer_list<QWidget*> components) {
  for (QWidget* component : components) {
    component->installEventFilter(this);
    if (auto* edit = qobject_cast<QLineEdit*>(component)) edits_.push_back(edit);
  }
}

bool TConnectionDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
    return QDialog::eventFilter(watched, event);
  // Enter and Esc are taken where they happen; other keys that a component
  // passes up to the dialog reach the handlers again but mean nothing there.
  const auto* key = static_cast<QKeyEvent*>(event);
  if (event->type() == QEvent::KeyPress) {
    if (key->isAutoRepeat() && key->key() == Qt::Key_Escape) return true;
    KeyDown(watched, key->key());
    // Esc closes on release, and Enter is the dialog's own business: neither
    // goes on to the default handling (which would close on the press, or
    // click a default button).
    return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  }
  if (!key->isAutoRepeat()) KeyUp(watched, key->key());
  return key->key() == Qt::Key_Escape;
}

void TConnectionDialog::SetEditsWritable(bool writable) {
  for (QLineEdit* edit : edits_) edit->setReadOnly(!writable);
}

void TConnectionDialog::SetHeight(int height) { setFixedSize(width(), height); }

void TConnectionDialog::FocusAtEnd(QLineEdit* edit) {
  edit->setFocus(Qt::OtherFocusReason);
  edit->end(false);
}

void TConnectionDialog::Warn(std::string_view messageKey) {
  host.ShowBox(this, host.ConnectionText("GLOBAL_MSG_TITLE_WARINING"), host.ConnectionText(messageKey),
               TMsgIcon::Warning);
}

bool TConnectionDialog::CheckNick(QLineEdit* edit, std::string_view messageKey) {
  if (!edit->text().isEmpty()) return true;
  Warn(messageKey);
  FocusAtEnd(edit);
  return false;
}

bool TConnectionDialog::CheckPort(QLineEdit* edit, std::string_view messageKey) {
  // Text that is no number at all leaves the focus where it is.
  const TPortCheck check = CheckPortText(edit->text().toStdString()).check;
  if (check == TPortCheck::Ok) return true;
  Warn(messageKey);
  if (check == TPortCheck::OutOfRange) FocusAtEnd(edit);
  return false;
}

void TConnectionDialog::StartAttempt(std::string_view role, QLineEdit* nickEdit, QLineEdit* portEdit,
                                     const std::string& ip) {
  // The nick goes to the peer as one line of at most 20 bytes, as the peer
  // keeps it.
  std::string nick = CleanLineText(nickEdit->text().toStdString(), kNickBytes);
  // The number as the link keeps it: digits alone ("+07000" is "7000").
  std::string port = std::to_string(CheckPortText(portEdit->text().toStdString()).port);
  // Started once the host has set it up (its upgrade and identity).
  auto connection = std::make_unique<TConnection>(true, role, std::move(nick), std::move(port), ip);
  attempt_ = connection.get();
  host.SetConnection(std::move(connection));
  attempt_->Start();
  host.LogEvent("attempt", std::string(role) + " port " + portEdit->text().toStdString() +
                               (role == kRoleClient ? " address " + ip : std::string()));
}

TConnectionDialog::TWatch TConnectionDialog::WatchAttempt() {
  // Only the attempt this dialog made, and only while it is still current.
  if (attempt_ == nullptr || host.CurrentConnection() != attempt_) return TWatch::Waiting;
  if (attempt_->connected.load(std::memory_order_acquire)) return TWatch::Connected;
  if (attempt_->RoleText().empty()) return TWatch::Failed;
  return TWatch::Waiting;
}

void TConnectionDialog::HandOver(std::string_view chatKey) {
  dispatchTimer->stop();
  attempt_ = nullptr;
  host.ConnectionMade(chatKey);
  accept();
}

void TConnectionDialog::ReportFailure(std::string_view messageKey, std::string_view value) {
  dispatchTimer->stop();
  attempt_->Terminate();
  attempt_ = nullptr;
  host.ReleaseConnection();
  host.LogEvent("attempt", "failed");
  const std::string text = host.ConnectionText(messageKey);
  host.ShowBox(this, host.ConnectionText("GLOBAL_MSG_TITLE_ERROR"),
               value.empty() ? text : TextWithValue(text, value), TMsgIcon::Error);
}

void TConnectionDialog::AbandonAttempt() {
  dispatchTimer->stop();
  if (attempt_ == nullptr) return;
  TConnection* attempt = std::exchange(attempt_, nullptr);
  if (host.CurrentConnection() != attempt) return;
  // The worker is woken and ends at once; only then does the object go. A
  // connection that got through meanwhile is closed, so the peer is not
  // left with a partner that never answers.
  attempt->Terminate();
  attempt->WaitForWorker();
  if (attempt->connected.load(std::memory_order_acquire) || !attempt->RoleText().empty())
    attempt->Disconnect();
  host.ReleaseConnection();
  host.LogEvent("attempt", "abandoned");
}

void TConnectionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TConnectionDialog::done(int result) {
  FormClose();
  QDialog::done(result);
}
