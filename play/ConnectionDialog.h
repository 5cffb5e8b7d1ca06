// What the two connection dialogs (TCreateServerDialog, create a server; TJoinDialog, join one)
// share: the input checks with their messages and focus, the keys (Esc
// released anywhere closes, Enter in an edit is passed on to the dialog), the
// connection attempt they create and watch every 500 ms, its release when the
// dialog closes before the connection was handed over, and the remembered
// texts. What differs (the fields, the buttons, the heights, the texts, the
// cancel of a waiting server) stays in the two dialogs.
//
// A game by invitation code goes the same way once its ICE link stands: the
// dialog makes the link (TIceLink) from the player's servers, watches its
// wake handle (no polling), passes the codes the player pastes, and hands
// the link's stream to a connection object that becomes the attempt.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "core/SettingsFile.h"
#include "net/IceLink.h"
#include "view/FormKit.h"

#include "play/ConnectionHost.h"

class QLineEdit;
class QSocketNotifier;
class QTimer;

// The link's settings from the player's servers: the STUN list, and the
// TURN relay when a server is named.
TIceSettings IceSettingsOf(const TIceServerSettings& servers);
// Text the player pasted that is taken as a code rather than an address.
bool IsInvitationCode(const QString& text);
// The message of a refused code and of a failed link (translation keys), and
// the short names the diagnostic log gives them.
const char* RefusalKey(TOfferRefusal refusal);
const char* FailureKey(TIceFailure failure);
const char* RefusalName(TOfferRefusal refusal);
const char* FailureName(TIceFailure failure);

class TConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  TConnectionDialog(TConnectionHost& host, QWidget* parent);

  QTimer* dispatchTimer;  // 500 ms: watches a connection attempt

  // The connection this dialog has created and not handed over yet, or null.
  TConnection* Attempt() const { return attempt_; }

 protected:
  // The dialog's own handlers, run when it is shown and when it closes.
  virtual void FormShow() = 0;
  virtual void FormClose() = 0;
  // Key handlers by component; `watched` is the component or the dialog.
  virtual void KeyDown(QObject* watched, int key) = 0;
  virtual void KeyUp(QObject* watched, int key) = 0;

  // Passes the keys of these components (and of the dialog) to KeyDown and
  // KeyUp. Edits among them are made writable and read-only together.
  void WatchKeys(std::initializer_list<QWidget*> components);
  void SetEditsWritable(bool writable);
  void SetHeight(int height);
  // Puts the focus into `edit` with the caret at the end of its text.
  static void FocusAtEnd(QLineEdit* edit);

  // The checks in their order; each reports its message (a warning box) and
  // moves the focus, and the first that fails ends the check.
  bool CheckNick(QLineEdit* edit, std::string_view messageKey);
  bool CheckPort(QLineEdit* edit, std::string_view messageKey);
  void Warn(std::string_view messageKey);

  // Creates the connection object and makes it the main window's current
  // connection; its worker starts at once.
  void StartAttempt(std::string_view role, QLineEdit* nickEdit, QLineEdit* portEdit, const std::string& ip);

  // One step of the 500 ms watch.
  enum class TWatch { Waiting, Connected, Failed };
  TWatch WatchAttempt();
  // The attempt stands: hand it over (empty chat log, the chat line of
  // `chatKey`, idle state) and close.
  void HandOver(std::string_view chatKey);
  // The attempt failed: release it (after its worker has ended) and report
  // `messageKey` in an error box, with `value` in place of its "%s".
  void ReportFailure(std::string_view messageKey, std::string_view value = {});
  // The dialog closes with an attempt still under way: stop it, wait for the
  // worker to end, close a connection that got through after all, and
  // release it.
  void AbandonAttempt();

  // ---- Games by invitation code ----
  // Makes this dialog's link in `role` from the player's servers and watches
  // it: each change of its status comes to LinkChanged.
  void StartLink(TIceRole role);
  // Ends the link while it is the dialog's own (before its stream went to a
  // connection).
  void EndLink();
  bool Linking() const { return link_ != nullptr; }
  // The other side's code for the link; a refusal is said in a warning box
  // and false returned.
  bool TakeCode(const QString& code);
  // The link stands: a connection of `role` over its stream becomes the
  // attempt, watched from then on as one over TCP.
  void StartStreamAttempt(std::string_view role, QLineEdit* nickEdit);
  // Whether the current attempt runs over a link's stream.
  bool StreamAttempt() const { return streamAttempt_; }
  // The link failed: it ends, and the player reads why in an error box.
  void ReportLinkFailure(TIceFailure failure);
  virtual void LinkChanged(const TIceStatus& status) = 0;
  // The code of `edit` onto the clipboard.
  static void CopyCode(QLineEdit* edit);

  TConnectionHost& host;

 private:
  void LinkWoke();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

  TConnection* attempt_ = nullptr;
  bool streamAttempt_ = false;
  std::shared_ptr<TIceLink> link_;
  QSocketNotifier* linkWatch_ = nullptr;
  // Whether the diagnostic log was told that the link's code is ready.
  bool codeLogged_ = false;
  std::vector<QLineEdit*> edits_;
};
