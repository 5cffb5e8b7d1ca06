// The chat panel of the main window: the log's time-stamped lines, sending
// from the message line with Enter or the button, the typing notices the
// message line sends, and the sounds.
#include <utility>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>

#include "app/MainWindow.h"
#include "app/Sounds.h"
#include "core/DiagLog.h"
#include "net/Connection.h"
#include "rules/Board.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"

namespace {

// Takes the message line's Enter key before the line inserts its break.
class TMessageLineKeys : public QObject {
 public:
  explicit TMessageLineKeys(TMainWindow& form) : QObject(&form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (form_.MessageLineKeyDown(key->key(), key->modifiers())) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TMainWindow& form_;
};

bool ChatSoundsOn(const TBoardView* view) { return view == nullptr || view->display.chatSounds; }

}  // namespace

void TMainWindow::ConnectChat() {
  sounds = std::make_unique<TSoundPlayer>();
  messageLine->installEventFilter(new TMessageLineKeys(*this));
  connect(messageLine, &QTextEdit::textChanged, this, &TMainWindow::MessageLineChanged);
  connect(sendButton, &QPushButton::clicked, this, &TMainWindow::SendClick);
  connect(colourCheckBox, &QCheckBox::clicked, this, &TMainWindow::ColourCheckBoxClick);
}

void TMainWindow::PlaySound(const std::string& file) { sounds->Play(file); }

void TMainWindow::AddChatLine(const std::string& text, const std::string& speaker, bool sound) {
  if (sound && ChatSoundsOn(boardView.get())) {
    if (chatBatch_)
      chatBatchSound_ = true;
    else
      PlaySound("snd/chat.wav");
  }
  const QString line = chatLog->AddEntry(FromUtf8(speaker), FromUtf8(text));
  LogEvent("chat", QString(line).replace(QChar::LineSeparator, u'\n').toStdString());
}

void TMainWindow::MarkNewConnection() {
  const QString line = chatLog->MarkNewConnection(FromUtf8(Text("FMAIN_SEPARATOR_NEW_LINK")));
  if (!line.isEmpty()) LogEvent("chat", line.toStdString());
}

void TMainWindow::NameNewConnection(const std::string& nick) {
  if (chatLog->NameConnection(FromUtf8(TextWithValue(Text("FMAIN_SEPARATOR_LINK_WITH"), nick))))
    LogEvent("chat", "separator names " + nick);
}

void TMainWindow::BeginChatBatch() {
  chatBatch_ = true;
  chatBatchSound_ = false;
  chatLog->BeginBatch();
}

void TMainWindow::EndChatBatch() {
  chatBatch_ = false;
  if (std::exchange(chatBatchSound_, false)) PlaySound("snd/chat.wav");
  chatLog->EndBatch();
}

void TMainWindow::SendClick() {
  const QString typed = messageLine->toPlainText();
  // Only spaces and line breaks say nothing: they are not sent (and go from
  // the message line as a sent text does).
  const bool blank = typed.trimmed().isEmpty();
  if (Reconnecting() && !blank) {
    // Goes out once the link stands again.
    const std::string text = typed.toStdString();
    HoldChatWhileReconnecting(text);
    AddChatLine(text, connection ? connection->nick : std::string(), false);
  } else if (connection && !blank) {
    const std::string text = typed.toStdString();
    if (connection->SendChat(text)) {
      LogEvent("send", "chat");
      // The send sound is this line's sound: the chat sound would cut it off
      // at once.
      const bool sound = ChatSoundsOn(boardView.get());
      if (sound) PlaySound("snd/odoslat.wav");
      AddChatLine(text, connection->nick, false);
    }
    WatchWrites();
  }
  if (!typed.isEmpty()) {
    enterFlag = true;
    messageLine->clear();
  }
}

bool TMainWindow::MessageLineKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (modifiers & Qt::ShiftModifier) return false;  // a line break in the message
  enterFlag = true;
  sendButton->click();
  // The key has done its work: it leaves no line break behind (and so no
  // change that would count as typing).
  enterFlag = false;
  return true;
}

void TMainWindow::MessageLineChanged() {
  if (enterFlag) {
    enterFlag = false;  // the emptying after a send
    return;
  }
  if (connection && connection->SendTyping()) LogEvent("send", "typing");
  WatchWrites();
}

void TMainWindow::ColourCheckBoxClick() { messageLine->setFocus(); }
