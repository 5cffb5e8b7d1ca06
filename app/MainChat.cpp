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

#include "app/MainUnit.h"
#include "app/Sounds.h"
#include "core/DiagLog.h"
#include "net/NetUnit.h"
#include "rules/SachUnit.h"
#include "view/Dialogs.h"

namespace {

// Takes the message line's Enter key before the line inserts its break.
class TMessageLineKeys : public QObject {
 public:
  explicit TMessageLineKeys(TForm1& form) : QObject(&form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (form_.Memo_spravaKeyDown(key->key(), key->modifiers())) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm1& form_;
};

bool ChatSoundsOn(const TSachovnica* board) { return board == nullptr || board->chatSounds; }

// How far the continuation lines of an entry are indented, in pixels.
constexpr qreal kContinuationIndent = 24;

// The line breaks of a text as breaks inside one entry (U+2028): they never
// start an entry of their own, with a time stamp or a speaker.
QString WithinEntry(QString text) {
  text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  for (const char16_t c : {u'\r', u'\n', u'\v', u'\f', u'\u0085', u'\u2029'})
    text.replace(QChar(c), QChar::LineSeparator);
  return text;
}

// A text with right-to-left letters or direction controls, wrapped in a
// first-strong isolate (FSI ... PDI): whatever it holds, even an override
// left open, stays inside and cannot turn the rest of its line round. Other
// texts go as they are.
QString Isolated(const QString& text) {
  for (const char32_t c : text.toUcs4()) {
    switch (QChar::direction(c)) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirLRE:
      case QChar::DirLRO:
      case QChar::DirPDF:
      case QChar::DirRLI:
      case QChar::DirLRI:
      case QChar::DirFSI:
      case QChar::DirPDI:
        return QChar(0x2068) + text + QChar(0x2069);
      default:
        break;
    }
  }
  return text;
}

}  // namespace

void TForm1::ConnectChat() {
  sounds = std::make_unique<TSoundPlayer>();
  // The oldest entries go once the log holds this many.
  Memo_kom->document()->setMaximumBlockCount(kChatLogLines);
  Memo_sprava->installEventFilter(new TMessageLineKeys(*this));
  connect(Memo_sprava, &QTextEdit::textChanged, this, &TForm1::Memo_spravaChange);
  connect(Memo_kom, &QTextEdit::textChanged, this, &TForm1::Memo_komChange);
  connect(Button_odoslat, &QPushButton::clicked, this, &TForm1::Button_odoslatClick);
  connect(CheckBox_farba_kamenov, &QCheckBox::clicked, this, &TForm1::CheckBox_farba_kamenovClick);
}

void TForm1::PlaySound(const std::string& file) { sounds->Play(file); }

void TForm1::AddChatLine(const std::string& text, const std::string& speaker, bool sound) {
  if (sound && ChatSoundsOn(board)) {
    if (chatBatch_)
      chatBatchSound_ = true;
    else
      PlaySound("snd/chat.wav");
  }
  // "[hh:mm:ss]", the speaker's nick for a message, then the text.
  const QString stamp = QTime::currentTime().toString(QStringLiteral("[hh:mm:ss]"));
  QString line = stamp;
  // A nick comes from the peer as a chat does, and is folded the same way: a
  // line break in it cannot start a forged entry.
  if (!speaker.empty())
    line += QStringLiteral(" <") + Isolated(WithinEntry(FromUtf8(speaker))) + QStringLiteral(">");
  line += QStringLiteral(": ") + Isolated(WithinEntry(FromUtf8(text)));
  // One block per entry, its continuation lines indented under the stamp.
  // The text goes in as plain text: a peer's "<b>" stays "<b>".
  QTextBlockFormat entry;
  entry.setLeftMargin(kContinuationIndent);
  entry.setTextIndent(-kContinuationIndent);
  QTextCursor cursor(Memo_kom->document());
  cursor.movePosition(QTextCursor::End);
  {
    const QSignalBlocker quiet(chatBatch_ ? Memo_kom : nullptr);
    if (Memo_kom->document()->isEmpty())
      cursor.setBlockFormat(entry);
    else
      cursor.insertBlock(entry);
    cursor.insertText(line);
  }
  if (chatBatch_)
    chatBatchLines_ = true;
  else
    Memo_kom->repaint();
  LogEvent("chat", QString(line).replace(QChar::LineSeparator, u'\n').toStdString());
}

void TForm1::MarkNewConnection() {
  separator_ = QTextCursor();
  // The log of the earlier connections stays; a line shows where this one
  // begins. An empty log needs none.
  if (Memo_kom->document()->isEmpty()) return;
  AddChatLine(Text("FMAIN_SEPARATOR_NEW_LINK"), std::string(), false);
  separator_ = QTextCursor(Memo_kom->document()->lastBlock());
  separatorStamp_ = Memo_kom->document()->lastBlock().text().left(10);
}

void TForm1::NameNewConnection(const std::string& nick) {
  if (separator_.isNull()) return;
  // The nick comes a moment after the connection: the line that marks it
  // is rewritten with it, under its first time stamp.
  QTextCursor line = std::exchange(separator_, QTextCursor());
  line.movePosition(QTextCursor::StartOfBlock);
  line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  line.insertText(separatorStamp_ + QStringLiteral(": ") +
                  Isolated(WithinEntry(FromUtf8(TextWithValue(Text("FMAIN_SEPARATOR_LINK_WITH"), nick)))));
  LogEvent("chat", "separator names " + nick);
}

void TForm1::BeginChatBatch() {
  chatBatch_ = true;
  chatBatchSound_ = false;
  chatBatchLines_ = false;
}

void TForm1::EndChatBatch() {
  chatBatch_ = false;
  if (chatBatchSound_) PlaySound("snd/chat.wav");
  if (chatBatchLines_) {
    Memo_komChange();
    Memo_kom->repaint();
  }
  chatBatchSound_ = chatBatchLines_ = false;
}

void TForm1::Memo_komChange() {
  // The newest line stays in view.
  Memo_kom->moveCursor(QTextCursor::End);
  Memo_kom->verticalScrollBar()->setValue(Memo_kom->verticalScrollBar()->maximum());
}

void TForm1::Button_odoslatClick() {
  const QString typed = Memo_sprava->toPlainText();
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
      const bool sound = ChatSoundsOn(board);
      if (sound) PlaySound("snd/odoslat.wav");
      AddChatLine(text, connection->nick, false);
    }
    WatchWrites();
  }
  if (!typed.isEmpty()) {
    enterFlag = true;
    Memo_sprava->clear();
  }
}

bool TForm1::Memo_spravaKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (modifiers & Qt::ShiftModifier) return false;  // a line break in the message
  enterFlag = true;
  Button_odoslat->click();
  // The key has done its work: it leaves no line break behind (and so no
  // change that would count as typing).
  enterFlag = false;
  return true;
}

void TForm1::Memo_spravaChange() {
  if (enterFlag) {
    enterFlag = false;  // the emptying after a send
    return;
  }
  if (connection && connection->SendTyping()) LogEvent("send", "typing");
  WatchWrites();
}

void TForm1::CheckBox_farba_kamenovClick() { Memo_sprava->setFocus(); }
