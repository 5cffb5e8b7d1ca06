// The main window's side of the chat panel: what is sent from the message
// line goes out on the connection (or waits while a lost link is restored),
// and the sounds.
#include <QTextEdit>

#include "app/MainWindow.h"
#include "app/WindowSides.h"
#include "app/Sounds.h"
#include "net/Connection.h"
#include "rules/Board.h"
#include "view/BoardView.h"

bool TMainWindow::TSides::ChatSoundsOn() const {
  return window_.boardPanel_->View() == nullptr || window_.boardPanel_->View()->display.chatSounds;
}

void TMainWindow::TSides::PlaySound(const std::string& file) { window_.sounds->Play(file); }

void TMainWindow::TSides::SendTypedChat(const std::string& typed) {
  // A line that starts with "/" is a move ("/Nf3", "/e2e4"); one that starts
  // with "//" is a chat line that starts with "/".
  if (typed.starts_with('/') && !typed.starts_with("//")) {
    window_.LogEvent("typed move", typed.substr(1));
    const std::string refused = window_.boardPanel_->PlayTypedMove(typed.substr(1));
    if (!refused.empty()) window_.chat_->AddLine(refused, std::string(), false);
    return;
  }
  const std::string text = typed.starts_with("//") ? typed.substr(1) : typed;
  if (window_.Reconnecting()) {
    // Goes out once the link stands again.
    window_.restore_->HoldChatWhileReconnecting(text);
    window_.chat_->AddLine(text, window_.connection ? window_.connection->nick : std::string(), false);
  } else if (window_.connection) {
    if (window_.connection->SendChat(text)) {
      window_.LogEvent("send", "chat");
      // The send sound is this line's sound: the chat sound would cut it off
      // at once.
      if (ChatSoundsOn()) PlaySound("snd/odoslat.wav");
      window_.chat_->AddLine(text, window_.connection->nick, false);
    }
    window_.pump_->WatchWrites();
  }
}

void TMainWindow::TSides::MessageLineTyped() {
  if (window_.connection && window_.connection->SendTyping()) window_.LogEvent("send", "typing");
  window_.pump_->WatchWrites();
}
