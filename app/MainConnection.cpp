// The main window's side of a connection: the states "not connected" and
// "idle" with their buttons and labels, what the message pump hands on
// (nick, chat, game messages, the opponent's disconnect, a broken link) and
// the connection dialogs' host.
//
// No handler runs inside another: boxes and dialogs open without an event
// loop of their own and answer later; the message pump (app/MessagePump)
// waits while one of them is open.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/WindowSides.h"
#include "core/DiagLog.h"
#include "core/Utf8.h"
#include "net/Connection.h"
#include "play/GameSettingsDialog.h"
#include "rules/Board.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/PlainText.h"

// ---- The connection dialogs' host ----

TShellSettings& TMainWindow::TSides::RememberedConnection() { return window_.settings; }

std::string TMainWindow::TSides::ConnectionText(std::string_view key) const { return window_.Text(key); }

void TMainWindow::TSides::SetConnection(std::unique_ptr<TConnection> made) {
  window_.pump_->StopWatching();
  if (made) {
    made->secureUpgrade = window_.offerSecureLink;
    // The worker reads the identity: it is set only before the worker runs
    // (an object started elsewhere keeps a key of its own).
    if (!made->Started()) made->identity = window_.trust_->Identity();
  }
  // The old object stops and waits for its worker as it goes.
  window_.connection = std::move(made);
}

TConnection* TMainWindow::TSides::CurrentConnection() { return window_.connection.get(); }

void TMainWindow::TSides::ReleaseConnection() {
  window_.pump_->StopWatching();
  window_.connection.reset();
}

void TMainWindow::TSides::ConnectionMade(std::string_view chatKey) {
  window_.chat_->MarkNewConnection();
  window_.chat_->AddLine(Text(chatKey), {});
  window_.EnterIdleState();
}

void TMainWindow::TSides::ShowBox(QWidget* parent, std::string_view title, std::string_view text,
                                  TMsgIcon icon) {
  window_.OpenBox(parent, title, text, icon);
}

void TMainWindow::OpenBox(QWidget* over, std::string_view title, std::string_view text, TMsgIcon icon,
                          TMsgButtons buttons, std::function<void(TMsgResult)> answered) {
  LogEvent("box", std::string(title) + ": " + std::string(text));
  pump_->Hold();
  OpenMessageBox(TMessageBox{over != nullptr ? over : this, FromUtf8(title), FromUtf8(text), icon, buttons},
                 [this, answered = std::move(answered)](TMsgResult result) {
                   if (answered) answered(result);
                   pump_->Release();
                 });
}

void TMainWindow::OpenDialog(QDialog* dialog) {
  if (dialog->isVisible()) return;
  pump_->Hold();
  connect(
      dialog, &QDialog::finished, this, [this] { pump_->Release(); }, Qt::SingleShotConnection);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
}

void TMainWindow::LogEvent(std::string_view category, std::string_view detail) {
  if (diagLog != nullptr) diagLog->Write(logName, category, detail);
}

std::function<void(std::string_view, std::string_view)> TMainWindow::TSides::ThreadSafeLog() {
  // The program's log outlives every window; the name is copied.
  return [log = window_.diagLog, name = window_.logName](std::string_view category, std::string_view detail) {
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
  if (boardPanel_->MoveList()) boardPanel_->MoveList()->OnConnected();
  ApplyMatchView();
  chat_->messageLine->setFocus();
  chat_->Slide(true);
  pump_->Start();
  LogEvent("state", "not-connected -> idle");
}

void TMainWindow::EnterNotConnectedState() {
  pump_->Stop();
  if (gameSettingsDialog != nullptr && gameSettingsDialog->isVisible()) gameSettingsDialog->reject();
  // A game in progress is abandoned: the match stops its clocks, clears the
  // start flags and the board with its history.
  if (match) match->Disconnected();
  if (board != nullptr) board->ClearPosition(true);
  ApplyMatchView();
  for (QLabel* label : {chat_->typingLabel, boardPanel_->reviewLabel}) label->hide();
  clockPanel->Clear();
  chat_->typingTimer->stop();
  chat_->Slide(false);
  trust_->ClearLinkTrust();
  boardPanel_->DrawMenuBackground();
  LogEvent("state", "-> not-connected");
}

void TMainWindow::TSides::DisconnectClick() {
  if (window_.menu_->disconnect->isHidden()) return;
  window_.ConfirmLeavingGame([this] {
    if (!window_.menu_->disconnect->isHidden()) window_.Disconnect();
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
  saved_->SaveInterruptedGame();
  if (connection) connection->Disconnect();
  LogEvent("send", "disconnect");
  EnterNotConnectedState();
}

// ---- The message pump's host ----

void TMainWindow::TSides::TakeLink(std::unique_ptr<TConnection> link, std::vector<TReceived> rest) {
  window_.pump_->StopWatching();
  window_.connection = std::move(link);
  window_.pump_->TakeRest(std::move(rest));
}

void TMainWindow::TSides::MessagesHandedOn() { window_.restore_->SendOwedAck(); }

void TMainWindow::TSides::LinkEnded(TLinkEnd end) {
  // A link lost during a game of a peer that resumes games is restored;
  // a link someone changed, or a peer that never spoke, is not.
  if (window_.Reconnecting()) {
    // The wait watches links of its own: the lost one has nothing more to say.
  } else if (end != TLinkEnd::Broken || !window_.restore_->StartReconnect()) {
    ConnectionBroken(end);
  }
}

void TMainWindow::TSides::Dispatch(const TReceived& message) {
  switch (message.kind) {
    case TMessageKind::Nick:
      window_.restore_->SayHello();
      if (window_.Reconnecting()) {
        // A link that may restore the game: quiet until it has.
        if (window_.match) window_.match->SetOpponentNick(message.text);
        break;
      }
      if (!AnnounceOpponent()) break;
      window_.saved_->OfferInterruptedGame(message.text);
      break;
    case TMessageKind::Chat:
      if (window_.Reconnecting()) break;  // nobody's word counts before the game is proved
      // Held to what a sender's message line allows.
      window_.chat_->AddLine(Utf8Prefix(message.text, TChatPanel::kMessageLength),
                             window_.connection->opponentNick);
      window_.chat_->typingLabel->hide();
      break;
    case TMessageKind::Game:
      if (window_.Reconnecting()) {
        window_.LogEvent("drop", "game message before the link was restored");
        break;
      }
      window_.restore_->PlainGameMessageArrived(message.text);
      if (const std::optional<TGameMessage> game = ParseGameMessage(message.text)) {
        GameMessageReceived(*game, std::nullopt);
      } else {
        window_.LogEvent("drop", "game message that does not parse");
        if (window_.match) window_.match->GameMessageNotUnderstood();
      }
      break;
    case TMessageKind::Disconnect:
      if (window_.Reconnecting()) break;
      OpponentDisconnected();
      break;
    case TMessageKind::Resume:
      window_.restore_->ResumeMessageReceived(message.text);
      break;
    case TMessageKind::Ignored:
      break;
  }
}

bool TMainWindow::TSides::AnnounceOpponent() {
  if (!window_.connection) return false;
  const std::string& nick = window_.connection->opponentNick;
  window_.chat_->NameConnection(nick);
  window_.chat_->AddLine(TextWithValue(Text("FMAIN_CHAT_OPPONENT_NICK"), nick), {});
  window_.chat_->SetTypingCaption(nick);
  SetElidedPlainText(window_.opponentNickLabel, nick);
  if (window_.match) window_.match->SetOpponentNick(nick);
  // The handshake is done: what the link is worth, and the code to compare
  // where there is one.
  return window_.trust_->ShowLinkTrust();
}

void TMainWindow::TSides::OpponentDisconnected() {
  // A running game is kept in a file before the state without a connection
  // clears it.
  window_.saved_->SaveInterruptedGame();
  const std::string nick = window_.connection ? window_.connection->opponentNick : std::string();
  window_.clockPanel->Stop(false);  // a running clock stops with the game, before the box
  // The state changes before the box: nothing must poll a connection that
  // is gone.
  window_.pump_->Stop();
  EnterNotConnectedState();
  window_.OpenBox(&window_, Text("GLOBAL_MSG_TITLE_WARINING"),
                  TextWithValue(Text("FMAIN_MSG_OPPONENT_DISCONNECTED"), nick), TMsgIcon::Warning);
}

void TMainWindow::TSides::ConnectionBroken(TLinkEnd end) {
  window_.saved_->SaveInterruptedGame();
  window_.clockPanel->Stop(false);
  window_.pump_->Stop();
  LogEvent("link", end == TLinkEnd::Tampered           ? "tampered"
                   : end == TLinkEnd::NotUnderstood    ? "not understood"
                   : end == TLinkEnd::NoAnswer         ? "no answer"
                   : end == TLinkEnd::ClosedBeforeNick ? "closed before the nick"
                                                       : "broken");
  EnterNotConnectedState();
  window_.OpenBox(&window_, Text("GLOBAL_MSG_TITLE_ERROR"),
                  Text(end == TLinkEnd::Tampered           ? "FMAIN_MSG_TAMPERED"
                       : end == TLinkEnd::NotUnderstood    ? "FMAIN_MSG_NOT_UNDERSTOOD"
                       : end == TLinkEnd::NoAnswer         ? "FMAIN_MSG_SERVER_NO_ANSWER"
                       : end == TLinkEnd::ClosedBeforeNick ? "FMAIN_MSG_SERVER_CLOSED_EARLY"
                                                           : "FMAIN_MSG_CONNECTION_BROKE_DOWN"),
                  TMsgIcon::Error);
}

bool TMainWindow::Reconnecting() const { return restore_->Reconnecting(); }
