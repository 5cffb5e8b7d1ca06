// The chat panel: the log's time-stamped lines, sending from the message
// line with Enter or the button, the typing notices and the chat area's
// slide.
#include "app/ChatPanel.h"

#include <algorithm>
#include <utility>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>

#include "core/Translation.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"

namespace {

// Takes the message line's Enter key before the line inserts its break.
class TMessageLineKeys : public QObject {
 public:
  TMessageLineKeys(QObject* parent, TChatPanel& panel) : QObject(parent), panel_(panel) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (panel_.MessageLineKeyDown(key->key(), key->modifiers())) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TChatPanel& panel_;
};

// The typing notice with as much of the nick as fits the label's width:
// whole words of it, the dropped rest marked "…"; a first word alone that is
// too wide is cut with "…".
QString TypingCaption(const std::string& pattern, const QString& nick, const QLabel& label) {
  const QFontMetrics metrics(label.font());
  const auto caption = [&](const QString& shown) {
    return FromUtf8(TextWithValue(pattern, shown.toStdString()));
  };
  const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= label.width(); };
  const QStringList words = nick.split(QLatin1Char(' '));
  for (qsizetype count = words.size(); count >= 1; --count) {
    QString shown = words.mid(0, count).join(QLatin1Char(' '));
    if (count < words.size()) shown += QChar(0x2026);
    if (fits(caption(shown))) return caption(shown);
  }
  const int rest = label.width() - metrics.horizontalAdvance(caption(QString()));
  return caption(metrics.elidedText(words.front(), Qt::ElideRight, std::max(rest, 0)));
}

}  // namespace

TChatPanel::TChatPanel(QWidget& window, TChatHost& host) : window_(window), host_(host) {
  // Where the designed window has them; Place moves them to the area's place.
  log = Place<TChatLog>(&window, 8, 552, 700, 80);

  messageLine = Place<QTextEdit>(&window, 144, 640, 744, 42);
  messageLine->setAcceptRichText(false);
  // Tab goes on to the next control, as everywhere else; a chat line has no
  // use for a tab character.
  messageLine->setTabChangesFocus(true);
  messageLine->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  messageLine->setEnabled(false);
  // The message line holds at most kMessageLength characters: a longer text
  // (typed or pasted) is cut back before anyone else sees the change.
  QObject::connect(messageLine, &QTextEdit::textChanged, messageLine, [this] {
    const QString text = messageLine->toPlainText();
    if (text.size() <= kMessageLength) return;
    const QSignalBlocker blocker(messageLine);
    messageLine->setPlainText(text.left(kMessageLength));
    messageLine->moveCursor(QTextCursor::End);
  });

  sendButton = Place<QPushButton>(&window, 8, 658, 128, 24);
  sendButton->setText(QString::fromUtf8("Odoslať"));

  // As wide as the send button below it, for the nick in the notice.
  typingLabel = PlaceLabel(&window, "Protihráč píše...", 8, 640, 128, 14, Qt::AlignLeft | Qt::AlignVCenter);
  typingLabel->setVisible(false);

  const auto makeTimer = [&window](int interval) {
    auto* timer = new QTimer(&window);
    timer->setInterval(interval);
    return timer;
  };
  slideTimer = makeTimer(30);
  typingTimer = makeTimer(1500);
  QObject::connect(slideTimer, &QTimer::timeout, &window, [this] { SlideTick(); });
  QObject::connect(typingTimer, &QTimer::timeout, &window, [this] { HideTypingNotice(); });

  messageLine->installEventFilter(new TMessageLineKeys(&window, *this));
  QObject::connect(messageLine, &QTextEdit::textChanged, &window, [this] { MessageLineChanged(); });
  QObject::connect(sendButton, &QPushButton::clicked, &window, [this] { SendClick(); });
}

void TChatPanel::AddLine(const std::string& text, const std::string& speaker, bool sound) {
  if (sound && host_.ChatSoundsOn()) {
    if (batch_)
      batchSound_ = true;
    else
      host_.PlaySound("snd/chat.wav");
  }
  const QString line = log->AddEntry(FromUtf8(speaker), FromUtf8(text));
  host_.LogEvent("chat", QString(line).replace(QChar::LineSeparator, u'\n').toStdString());
}

void TChatPanel::MarkNewConnection() {
  const QString line = log->MarkNewConnection(FromUtf8(host_.Text("FMAIN_SEPARATOR_NEW_LINK")));
  if (!line.isEmpty()) host_.LogEvent("chat", line.toStdString());
}

void TChatPanel::NameConnection(const std::string& nick) {
  if (log->NameConnection(FromUtf8(TextWithValue(host_.Text("FMAIN_SEPARATOR_LINK_WITH"), nick))))
    host_.LogEvent("chat", "separator names " + nick);
}

void TChatPanel::BeginBatch() {
  batch_ = true;
  batchSound_ = false;
  log->BeginBatch();
}

void TChatPanel::EndBatch() {
  batch_ = false;
  if (std::exchange(batchSound_, false)) host_.PlaySound("snd/chat.wav");
  log->EndBatch();
}

void TChatPanel::SetTypingCaption(const std::string& nick) {
  typingLabel->setTextFormat(Qt::PlainText);
  typingLabel->setText(TypingCaption(host_.Text("FMAIN_CAP_LABEL_WRITING"), FromUtf8(nick), *typingLabel));
}

void TChatPanel::ShowTypingNotice(const std::string& nick) {
  SetTypingCaption(nick);
  typingLabel->show();
  typingTimer->stop();
  typingTimer->start();
}

void TChatPanel::HideTypingNotice() {
  typingLabel->hide();
  typingTimer->stop();
}

void TChatPanel::Slide(bool opening) {
  open = opening;
  slideTimer->start();
}

void TChatPanel::SlideTick() {
  // Opens and shuts in steps of 10 pixels; changing the flag midway turns
  // the slide round where it is.
  if (open && shown_ < kHeight)
    shown_ = std::min(shown_ + 10, kHeight);
  else if (!open && shown_ > 0)
    shown_ = std::max(shown_ - 10, 0);
  else
    slideTimer->stop();
  if (slid) slid();
  window_.repaint();
}

void TChatPanel::Place(const QRect& area) {
  // As designed in an area of kHeight: the log 10 pixels below its top edge,
  // the message line 10 above its bottom edge.
  const int bottom = area.top() + area.height();
  log->setGeometry(area.left() + 8, area.top() + 10, area.width() - 8 - kBesideWidth, area.height() - 70);
  messageLine->setGeometry(area.left() + 144, bottom - 52, area.width() - 152, 42);
  typingLabel->setGeometry(area.left() + 8, bottom - 52, 128, 14);
  sendButton->setGeometry(area.left() + 8, bottom - 34, 128, 24);
}

void TChatPanel::StopTimers() {
  slideTimer->stop();
  typingTimer->stop();
}

void TChatPanel::SendClick() {
  const QString typed = messageLine->toPlainText();
  // Only spaces and line breaks say nothing: they are not sent (and go from
  // the message line as a sent text does).
  if (!typed.trimmed().isEmpty()) host_.SendTypedChat(typed.toStdString());
  if (!typed.isEmpty()) {
    enterFlag_ = true;
    messageLine->clear();
  }
}

bool TChatPanel::MessageLineKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (modifiers & Qt::ShiftModifier) return false;  // a line break in the message
  enterFlag_ = true;
  sendButton->click();
  // The key has done its work: it leaves no line break behind (and so no
  // change that would count as typing).
  enterFlag_ = false;
  return true;
}

void TChatPanel::MessageLineChanged() {
  if (enterFlag_) {
    enterFlag_ = false;  // the emptying after a send
    return;
  }
  host_.MessageLineTyped();
}
