// The main window's side of the chat panel: what is sent from the message
// line goes out on the connection (or waits while a lost link is restored),
// and the sounds.
#include <QTextEdit>

#include "app/MainWindow.h"
#include "app/Sounds.h"
#include "net/Connection.h"
#include "rules/Board.h"
#include "view/BoardView.h"

bool TMainWindow::ChatSoundsOn() const { return boardView == nullptr || boardView->display.chatSounds; }

void TMainWindow::PlaySound(const std::string& file) { sounds->Play(file); }

void TMainWindow::SendTypedChat(const std::string& text) {
  if (Reconnecting()) {
    // Goes out once the link stands again.
    restore_->HoldChatWhileReconnecting(text);
    chat_->AddLine(text, connection ? connection->nick : std::string(), false);
  } else if (connection) {
    if (connection->SendChat(text)) {
      LogEvent("send", "chat");
      // The send sound is this line's sound: the chat sound would cut it off
      // at once.
      if (ChatSoundsOn()) PlaySound("snd/odoslat.wav");
      chat_->AddLine(text, connection->nick, false);
    }
    pump_->WatchWrites();
  }
}

void TMainWindow::MessageLineTyped() {
  if (connection && connection->SendTyping()) LogEvent("send", "typing");
  pump_->WatchWrites();
}
