// The main window's side of a connection: the states "not connected" and
// "idle" with their buttons and labels, the dispatcher that polls the
// connection and hands on what arrives (nick, chat, typing notice, game
// messages, the opponent's disconnect, a broken link), and the connection
// dialogs' host.
//
// No handler runs inside another: boxes and dialogs open without an event
// loop of their own and answer later. While one of this window's boxes or
// dialogs is open (or the board is busy) the dispatcher waits: the socket is
// not watched, so waiting bytes do not wake the loop, and the messages of a
// read beyond the one that opened a box wait their turn. When the last box
// closes, the dispatcher runs again and sees the world as it is then.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTimer>

#include "app/MainWindow.h"
#include "core/DiagLog.h"
#include "core/Utf8.h"
#include "net/Connection.h"
#include "play/GameSettingsDialog.h"
#include "rules/Board.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/PlainText.h"

namespace {

std::string_view KindName(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Nick:
      return "nick";
    case TMessageKind::Chat:
      return "chat";
    case TMessageKind::Game:
      return "game";
    case TMessageKind::Disconnect:
      return "disconnect";
    case TMessageKind::Resume:
      return "resume";
    case TMessageKind::Ignored:
      break;
  }
  return "ignored";
}

}  // namespace

void TMainWindow::ConnectDispatcher() {
  diagLog = &ProgramLog();
  connect(dispatchTimer, &QTimer::timeout, this, &TMainWindow::DispatchTick);
  duePoll_ = new QTimer(this);
  duePoll_->setSingleShot(true);
  connect(duePoll_, &QTimer::timeout, this, &TMainWindow::DispatchTick);
}

// ---- The connection dialogs' host ----

TShellSettings& TMainWindow::RememberedConnection() { return settings; }

std::string TMainWindow::ConnectionText(std::string_view key) const { return Text(key); }

void TMainWindow::SetConnection(std::unique_ptr<TConnection> made) {
  StopWatching();
  if (made) {
    made->secureUpgrade = offerSecureLink;
    // The worker reads the identity: it is set only before the worker runs
    // (an object started elsewhere keeps a key of its own).
    if (!made->Started()) made->identity = Identity();
  }
  // The old object stops and waits for its worker as it goes.
  connection = std::move(made);
}

TConnection* TMainWindow::CurrentConnection() { return connection.get(); }

void TMainWindow::ReleaseConnection() {
  StopWatching();
  connection.reset();
}

void TMainWindow::ConnectionMade(std::string_view chatKey) {
  chat_->MarkNewConnection();
  chat_->AddLine(Text(chatKey), {});
  EnterIdleState();
}

void TMainWindow::ShowBox(QWidget* parent, std::string_view title, std::string_view text, TMsgIcon icon) {
  OpenBox(parent, title, text, icon);
}

void TMainWindow::OpenBox(QWidget* over, std::string_view title, std::string_view text, TMsgIcon icon,
                          TMsgButtons buttons, std::function<void(TMsgResult)> answered) {
  LogEvent("box", std::string(title) + ": " + std::string(text));
  HoldDispatcher();
  OpenMessageBox(TMessageBox{over != nullptr ? over : this, FromUtf8(title), FromUtf8(text), icon, buttons},
                 [this, answered = std::move(answered)](TMsgResult result) {
                   if (answered) answered(result);
                   ReleaseDispatcher();
                 });
}

void TMainWindow::OpenDialog(QDialog* dialog) {
  if (dialog->isVisible()) return;
  HoldDispatcher();
  connect(dialog, &QDialog::finished, this, &TMainWindow::ReleaseDispatcher, Qt::SingleShotConnection);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
}

void TMainWindow::HoldDispatcher() {
  ++openBoxes_;
  KeepNotifier();
}

void TMainWindow::ReleaseDispatcher() {
  if (openBoxes_ > 0) --openBoxes_;
  if (openBoxes_ == 0) ResumeDispatcher();
}

void TMainWindow::LogEvent(std::string_view category, std::string_view detail) {
  if (diagLog != nullptr) diagLog->Write(logName, category, detail);
}

std::function<void(std::string_view, std::string_view)> TMainWindow::ThreadSafeLog() {
  // The program's log outlives every window; the name is copied.
  return [log = diagLog, name = logName](std::string_view category, std::string_view detail) {
    if (log != nullptr) log->Write(name, category, detail);
  };
}

// ---- States ----

void TMainWindow::EnterIdleState() {
  const bool server = connection && connection->RoleText() == kRoleServer;
  // A new link: numbering and ids start afresh once its peer says hello.
  restore_->Reset();
  SetElidedPlainText(ownNickLabel, connection ? connection->nick : std::string());
  heldGameMessages_.clear();
  // Until the first game of the connection gives out the colours, both
  // players look at the board from White's side, as a chess board is shown.
  if (board != nullptr) board->ownColour = kWhite;
  // The match decides the buttons and labels (and redraws the board); the
  // window adds the chat area, the dispatcher and the move list panel.
  if (match)
    match->Connected(server, connection ? connection->nick : std::string(),
                     connection ? connection->opponentNick : std::string());
  if (moveList) moveList->OnConnected();
  ApplyMatchView();
  chat_->messageLine->setFocus();
  chat_->Slide(true);
  dispatchTimer->start();
  WatchConnection();
  LogEvent("state", "not-connected -> idle");
}

void TMainWindow::EnterNotConnectedState() {
  StopWatching();
  pendingMessages_.clear();
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
  if (gameSettingsDialog != nullptr && gameSettingsDialog->isVisible()) gameSettingsDialog->reject();
  // A game in progress is abandoned: the match stops its clocks, clears the
  // start flags and the board with its history.
  if (match) match->Disconnected();
  if (board != nullptr) board->ClearPosition(true);
  ApplyMatchView();
  for (QLabel* label : {chat_->typingLabel, reviewLabel}) label->hide();
  clockPanel->Clear();
  chat_->typingTimer->stop();
  chat_->Slide(false);
  dispatchTimer->stop();
  trust_->ClearLinkTrust();
  DrawMenuBackground();
  LogEvent("state", "-> not-connected");
}

void TMainWindow::DisconnectClick() {
  if (menu_->disconnect->isHidden()) return;
  ConfirmLeavingGame([this] {
    if (!menu_->disconnect->isHidden()) Disconnect();
  });
}

void TMainWindow::ConfirmLeavingGame(std::function<void()> leave) {
  if (!match || match->State() != TMatchState::Running) {
    leave();
    return;
  }
  OpenBox(this, "Morvane", Text("FMAIN_MSG_LEAVE_GAME"), TMsgIcon::Information, TMsgButtons::YesNo,
          [leave = std::move(leave)](TMsgResult result) {
            if (result == TMsgResult::Yes) leave();
          });
}

void TMainWindow::Disconnect() {
  // Leaving while a lost link is restored is the banner's Cancel.
  if (Reconnecting()) {
    restore_->CancelReconnect();
    return;
  }
  // The leaving side keeps the interrupted game as the other side does.
  SaveInterruptedGame();
  if (connection) connection->Disconnect();
  LogEvent("send", "disconnect");
  EnterNotConnectedState();
}

// ---- Watching the socket ----

void TMainWindow::WatchConnection() {
  StopWatching();
  const int handle = connection ? connection->DataHandle() : -1;
  if (handle < 0) return;
  // Bytes are taken as soon as they arrive rather than at the next tick;
  // dispatchTimer stays as the designed beat (and the broken-link test).
  readNotifier_ = new QSocketNotifier(handle, QSocketNotifier::Read, this);
  connect(readNotifier_, &QSocketNotifier::activated, this, &TMainWindow::DispatchTick);
  KeepNotifier();
}

bool TMainWindow::DispatchWaits() const { return openBoxes_ > 0 || BoardBusy(); }

void TMainWindow::KeepNotifier() {
  // A level-triggered notifier left on while the dispatcher must wait would
  // fire on every pass of the event loop. A peer that floods us is read on
  // dispatchTimer's beat alone for the rest of the second.
  if (readNotifier_ != nullptr)
    readNotifier_->setEnabled(!DispatchWaits() && readBudget_.Allows(std::chrono::steady_clock::now()));
}

void TMainWindow::ResumeDispatcher() {
  KeepNotifier();
  // From the event loop: the board's animator is still finishing its step,
  // and a box's answer is still being handled.
  if (!DispatchWaits()) QTimer::singleShot(0, this, &TMainWindow::DispatchTick);
}

void TMainWindow::WatchWrites() {
  // Sends never wait: what the system does not take at once waits in the
  // connection's queue and goes when the socket is writable.
  const bool wants = connection && connection->WantsWrite();
  if (wants && writeNotifier_ == nullptr) {
    writeNotifier_ = new QSocketNotifier(connection->DataHandle(), QSocketNotifier::Write, this);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] {
      if (connection) connection->Flush();
      WatchWrites();
    });
  }
  if (writeNotifier_ != nullptr) writeNotifier_->setEnabled(wants);
}

void TMainWindow::StopWatching() {
  // Before the socket is closed: a notifier must never watch a closed handle.
  delete readNotifier_;
  readNotifier_ = nullptr;
  delete writeNotifier_;
  writeNotifier_ = nullptr;
  if (duePoll_ != nullptr) duePoll_->stop();
}

// ---- The dispatcher ----

void TMainWindow::StopDispatcher() {
  StopWatching();
  dispatchTimer->stop();
  pendingMessages_.clear();
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
}

void TMainWindow::RunDispatcher() {
  dispatchTimer->start();
  WatchConnection();
}

void TMainWindow::DispatchSoon() { QTimer::singleShot(0, this, &TMainWindow::DispatchTick); }

void TMainWindow::TakeLink(std::unique_ptr<TConnection> link, std::vector<TReceived> rest) {
  StopWatching();
  connection = std::move(link);
  pendingMessages_ = std::move(rest);
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
}

void TMainWindow::DispatchTick() {
  // Heartbeats go out even while nothing is handed on (a box is open), so
  // that the peer does not count the link as lost meanwhile.
  if (connection) connection->KeepAlive();
  if (!connection || !dispatchTimer->isActive()) return;
  if (DispatchWaits()) {
    KeepNotifier();
    return;
  }
  KeepNotifier();
  if (pendingAt_ >= pendingMessages_.size() && pendingEnd_ == TPendingEnd::None) {
    pendingMessages_.clear();
    pendingAt_ = 0;
    const std::uint64_t readBefore = connection->BytesReceived();
    TPollResult result = connection->Poll();
    readBudget_.Took(connection->BytesReceived() - readBefore, std::chrono::steady_clock::now());
    if (connection->DataHandle() < 0) StopWatching();
    SendHeldGameMessages();
    if (connection->TakeTypingNotice()) {
      LogEvent("recv", "typing");
      chat_->ShowTypingNotice(connection->opponentNick);
    }
    pendingMessages_ = std::move(result.messages);
    if (result.broken || result.tampered)
      pendingEnd_ = result.tampered           ? TPendingEnd::Tampered
                    : result.notUnderstood    ? TPendingEnd::NotUnderstood
                    : result.noAnswer         ? TPendingEnd::NoAnswer
                    : result.closedBeforeNick ? TPendingEnd::ClosedBeforeNick
                                              : TPendingEnd::Broken;
  }
  chat_->BeginBatch();
  // A message that opens a box leaves the rest of the read waiting for its
  // answer.
  while (pendingAt_ < pendingMessages_.size() && openBoxes_ == 0 && dispatchTimer->isActive()) {
    const TReceived message = std::move(pendingMessages_[pendingAt_++]);
    LogEvent("recv", KindName(message.kind));
    Dispatch(message);
    // A disconnect ends the connection; what came with it is no more.
    if (message.kind == TMessageKind::Disconnect) break;
  }
  if (!dispatchTimer->isActive()) {
    pendingMessages_.clear();
    pendingAt_ = 0;
    pendingEnd_ = TPendingEnd::None;
  }
  restore_->SendOwedAck();
  if (pendingAt_ >= pendingMessages_.size() && pendingEnd_ != TPendingEnd::None && openBoxes_ == 0) {
    const TPendingEnd end = pendingEnd_;
    pendingEnd_ = TPendingEnd::None;
    // A link lost during a game of a peer that resumes games is restored;
    // a link someone changed, or a peer that never spoke, is not.
    if (Reconnecting()) {
      // The wait watches links of its own: the lost one has nothing more to say.
    } else if (end != TPendingEnd::Broken || !restore_->StartReconnect()) {
      ConnectionBroken(end);
    }
  }
  chat_->EndBatch();
  // Bytes held back (a message that may not be whole yet) are looked at
  // again as soon as they are due, not a tick later.
  if (connection && dispatchTimer->isActive()) {
    const int due = connection->MillisUntilDue();
    if (due >= 0) duePoll_->start(due);
    WatchWrites();
  }
  KeepNotifier();
}

void TMainWindow::Dispatch(const TReceived& message) {
  switch (message.kind) {
    case TMessageKind::Nick:
      restore_->SayHello();
      if (Reconnecting()) {
        // A link that may restore the game: quiet until it has.
        if (match) match->SetOpponentNick(message.text);
        break;
      }
      if (!AnnounceOpponent()) break;
      saved_->OfferInterruptedGame(message.text);
      break;
    case TMessageKind::Chat:
      if (Reconnecting()) break;  // nobody's word counts before the game is proved
      // Held to what a sender's message line allows.
      chat_->AddLine(Utf8Prefix(message.text, TChatPanel::kMessageLength), connection->opponentNick);
      chat_->typingLabel->hide();
      break;
    case TMessageKind::Game:
      if (Reconnecting()) {
        LogEvent("drop", "game message before the link was restored");
        break;
      }
      restore_->PlainGameMessageArrived(message.text);
      if (const std::optional<TGameMessage> game = ParseGameMessage(message.text)) {
        GameMessageReceived(*game);
      } else {
        LogEvent("drop", "game message that does not parse");
        if (match) match->GameMessageNotUnderstood();
      }
      break;
    case TMessageKind::Disconnect:
      if (Reconnecting()) break;
      OpponentDisconnected();
      break;
    case TMessageKind::Resume:
      restore_->ResumeMessageReceived(message.text);
      break;
    case TMessageKind::Ignored:
      break;
  }
}

bool TMainWindow::AnnounceOpponent() {
  if (!connection) return false;
  const std::string& nick = connection->opponentNick;
  chat_->NameConnection(nick);
  chat_->AddLine(TextWithValue(Text("FMAIN_CHAT_OPPONENT_NICK"), nick), {});
  chat_->SetTypingCaption(nick);
  SetElidedPlainText(opponentNickLabel, nick);
  if (match) match->SetOpponentNick(nick);
  // The handshake is done: what the link is worth, and the code to compare
  // where there is one.
  return trust_->ShowLinkTrust();
}

void TMainWindow::OpponentDisconnected() {
  // A running game is kept in a file before the state without a connection
  // clears it.
  SaveInterruptedGame();
  const std::string nick = connection ? connection->opponentNick : std::string();
  clockPanel->Stop(false);  // a running clock stops with the game, before the box
  // The state changes before the box: nothing must poll a connection that
  // is gone.
  dispatchTimer->stop();
  StopWatching();
  EnterNotConnectedState();
  OpenBox(this, Text("GLOBAL_MSG_TITLE_WARINING"),
          TextWithValue(Text("FMAIN_MSG_OPPONENT_DISCONNECTED"), nick), TMsgIcon::Warning);
}

void TMainWindow::ConnectionBroken(TPendingEnd end) {
  SaveInterruptedGame();
  clockPanel->Stop(false);
  dispatchTimer->stop();
  StopWatching();
  LogEvent("link", end == TPendingEnd::Tampered           ? "tampered"
                   : end == TPendingEnd::NotUnderstood    ? "not understood"
                   : end == TPendingEnd::NoAnswer         ? "no answer"
                   : end == TPendingEnd::ClosedBeforeNick ? "closed before the nick"
                                                          : "broken");
  EnterNotConnectedState();
  OpenBox(this, Text("GLOBAL_MSG_TITLE_ERROR"),
          Text(end == TPendingEnd::Tampered           ? "FMAIN_MSG_TAMPERED"
               : end == TPendingEnd::NotUnderstood    ? "FMAIN_MSG_NOT_UNDERSTOOD"
               : end == TPendingEnd::NoAnswer         ? "FMAIN_MSG_SERVER_NO_ANSWER"
               : end == TPendingEnd::ClosedBeforeNick ? "FMAIN_MSG_SERVER_CLOSED_EARLY"
                                                      : "FMAIN_MSG_CONNECTION_BROKE_DOWN"),
          TMsgIcon::Error);
}
