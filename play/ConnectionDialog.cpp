#include "play/ConnectionDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>

#include <ctime>

#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "core/Utf8.h"
#include "net/Connection.h"
#include "net/PortAndAddress.h"

TIceSettings IceSettingsOf(const TIceServerSettings& servers) {
  TIceSettings settings;
  settings.stunServers = ParseIceServerList(servers.stunServers);
  if (const std::optional<TIceServer> turn = ParseIceServer(servers.turnServer))
    settings.turn = TTurnServer{*turn, servers.turnUser, servers.turnPassword};
  return settings;
}

bool IsInvitationCode(const QString& text) {
  return text.trimmed().startsWith(QStringLiteral("MRV-"), Qt::CaseInsensitive);
}

namespace {

// Each refusal and failure: its message (translation key) and its name in
// the diagnostic log.
struct TReason {
  const char* key;
  const char* name;
};

TReason RefusalReason(TOfferRefusal refusal) {
  switch (refusal) {
    case TOfferRefusal::None:
      return {"FICE_CODE_BAD", "none"};
    case TOfferRefusal::NotOurs:
      return {"FICE_CODE_NOT_OURS", "not-ours"};
    case TOfferRefusal::Damaged:
      return {"FICE_CODE_DAMAGED", "damaged"};
    case TOfferRefusal::OtherVersion:
      return {"FICE_CODE_OTHER_VERSION", "other-version"};
    case TOfferRefusal::InvitationNotAnswer:
      return {"FICE_CODE_INVITATION_NOT_ANSWER", "invitation-not-answer"};
    case TOfferRefusal::AnswerNotInvitation:
      return {"FICE_CODE_ANSWER_NOT_INVITATION", "answer-not-invitation"};
    case TOfferRefusal::Stale:
      return {"FICE_CODE_STALE", "stale"};
    case TOfferRefusal::NoCandidates:
      return {"FICE_CODE_BAD", "no-candidates"};
    case TOfferRefusal::TooManyCandidates:
      return {"FICE_CODE_BAD", "too-many-candidates"};
    case TOfferRefusal::NotAnAddress:
      return {"FICE_CODE_BAD", "not-an-address"};
    case TOfferRefusal::BadCredentials:
      return {"FICE_CODE_BAD", "bad-credentials"};
    case TOfferRefusal::Malformed:
      break;
  }
  return {"FICE_CODE_BAD", "malformed"};
}

TReason FailureReason(TIceFailure failure) {
  switch (failure) {
    case TIceFailure::NoCandidates:
      return {"FICE_FAIL_NO_CANDIDATES", "no-candidates"};
    case TIceFailure::BothSymmetric:
      return {"FICE_FAIL_BOTH_SYMMETRIC", "both-symmetric"};
    case TIceFailure::NoPath:
      return {"FICE_FAIL_NO_PATH", "no-path"};
    case TIceFailure::None:
    case TIceFailure::Lost:
      break;
  }
  return {"FICE_FAIL_LOST", "lost"};
}

}  // namespace

const char* RefusalKey(TOfferRefusal refusal) { return RefusalReason(refusal).key; }
const char* RefusalName(TOfferRefusal refusal) { return RefusalReason(refusal).name; }
const char* FailureKey(TIceFailure failure) { return FailureReason(failure).key; }
const char* FailureName(TIceFailure failure) { return FailureReason(failure).name; }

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

void TConnectionDialog::StartLink(TIceRole role) {
  EndLink();
  link_ = std::make_shared<TIceLink>(role, IceSettingsOf(host.RememberedConnection().ice));
  codeLogged_ = false;
  linkWatch_ = new QSocketNotifier(static_cast<qintptr>(link_->WakeHandle()), QSocketNotifier::Read, this);
  connect(linkWatch_, &QSocketNotifier::activated, this, &TConnectionDialog::LinkWoke);
  host.LogEvent("ice", role == TIceRole::Host ? "inviting" : "answering");
}

void TConnectionDialog::EndLink() {
  if (linkWatch_ != nullptr) {
    // Possibly from within its own signal: it goes once that has returned.
    linkWatch_->setEnabled(false);
    linkWatch_->deleteLater();
    linkWatch_ = nullptr;
  }
  link_.reset();
}

void TConnectionDialog::LinkWoke() {
  if (!link_) return;
  // Reading the status empties the wake handle.
  const TIceStatus status = link_->Status();
  if (!status.localCode.empty() && !codeLogged_) {
    codeLogged_ = true;
    host.LogEvent("ice", "code ready");
  }
  if (status.phase == TIcePhase::Connected) host.LogEvent("ice", "connected " + status.pathText);
  if (status.phase == TIcePhase::Failed)
    host.LogEvent("ice", std::string("failed ") + FailureName(status.failure));
  LinkChanged(status);
}

bool TConnectionDialog::TakeCode(const QString& code) {
  if (!link_) return false;
  const TOfferRefusal refusal =
      link_->TakeRemoteCode(code.toStdString(), static_cast<std::int64_t>(std::time(nullptr)));
  if (refusal == TOfferRefusal::None) {
    host.LogEvent("ice", "code taken");
    return true;
  }
  host.LogEvent("ice", std::string("code refused ") + RefusalName(refusal));
  Warn(RefusalKey(refusal));
  return false;
}

void TConnectionDialog::StartStreamAttempt(std::string_view role, QLineEdit* nickEdit) {
  const int stream = link_ ? link_->TakeStream() : -1;
  if (stream < 0) return;
  std::string nick = CleanLineText(nickEdit->text().toStdString(), kNickBytes);
  auto connection = std::make_unique<TConnection>(true, role, std::move(nick), "", "");
  // The connection keeps the link for as long as it runs over its stream.
  connection->UseStream(stream, link_);
  EndLink();
  attempt_ = connection.get();
  streamAttempt_ = true;
  host.SetConnection(std::move(connection));
  attempt_->Start();
  host.LogEvent("attempt", std::string(role) + " over an invitation code");
  dispatchTimer->start();
}

void TConnectionDialog::ReportLinkFailure(TIceFailure failure) {
  EndLink();
  host.ShowBox(this, host.ConnectionText("GLOBAL_MSG_TITLE_ERROR"), host.ConnectionText(FailureKey(failure)),
               TMsgIcon::Error);
}

void TConnectionDialog::CopyCode(QLineEdit* edit) { QApplication::clipboard()->setText(edit->text()); }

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
  streamAttempt_ = false;
  host.ConnectionMade(chatKey);
  accept();
}

void TConnectionDialog::ReportFailure(std::string_view messageKey, std::string_view value) {
  dispatchTimer->stop();
  attempt_->Terminate();
  attempt_ = nullptr;
  streamAttempt_ = false;
  host.ReleaseConnection();
  host.LogEvent("attempt", "failed");
  const std::string text = host.ConnectionText(messageKey);
  host.ShowBox(this, host.ConnectionText("GLOBAL_MSG_TITLE_ERROR"),
               value.empty() ? text : TextWithValue(text, value), TMsgIcon::Error);
}

void TConnectionDialog::AbandonAttempt() {
  dispatchTimer->stop();
  if (Linking()) host.LogEvent("ice", "ended");
  EndLink();
  if (attempt_ == nullptr) return;
  TConnection* attempt = std::exchange(attempt_, nullptr);
  streamAttempt_ = false;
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
