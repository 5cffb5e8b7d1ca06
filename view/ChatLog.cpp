#include "view/ChatLog.h"

#include <utility>

#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTime>

namespace {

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

QString Folded(const QString& text) { return Isolated(WithinEntry(text)); }

}  // namespace

TChatLog::TChatLog(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  document()->setMaximumBlockCount(kMaxEntries);
  connect(this, &QTextEdit::textChanged, this, &TChatLog::ScrollToEnd);
}

QString TChatLog::AddEntry(const QString& speaker, const QString& text) {
  // "[hh:mm:ss]", the speaker's nick for a message, then the text. A nick
  // comes from the peer as a chat does, and is folded the same way.
  QString line = QTime::currentTime().toString(QStringLiteral("[hh:mm:ss]"));
  if (!speaker.isEmpty()) line += QStringLiteral(" <") + Folded(speaker) + QStringLiteral(">");
  line += QStringLiteral(": ") + Folded(text);
  // One block per entry, its continuation lines indented under the stamp.
  // The text goes in as plain text: a peer's "<b>" stays "<b>".
  QTextBlockFormat entry;
  entry.setLeftMargin(kContinuationIndent);
  entry.setTextIndent(-kContinuationIndent);
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  {
    const QSignalBlocker quiet(batch_ ? this : nullptr);
    if (document()->isEmpty())
      cursor.setBlockFormat(entry);
    else
      cursor.insertBlock(entry);
    cursor.insertText(line);
  }
  if (batch_)
    batchLines_ = true;
  else
    repaint();
  return line;
}

void TChatLog::BeginBatch() {
  batch_ = true;
  batchLines_ = false;
}

void TChatLog::EndBatch() {
  batch_ = false;
  if (std::exchange(batchLines_, false)) {
    ScrollToEnd();
    repaint();
  }
}

QString TChatLog::MarkNewConnection(const QString& text) {
  mark_ = QTextCursor();
  // The log of the earlier connections stays; an empty log needs no mark.
  if (document()->isEmpty()) return {};
  const QString line = AddEntry({}, text);
  mark_ = QTextCursor(document()->lastBlock());
  markStamp_ = document()->lastBlock().text().left(10);
  return line;
}

bool TChatLog::NameConnection(const QString& text) {
  if (mark_.isNull()) return false;
  // The nick comes a moment after the connection: the mark is rewritten
  // with it, under its first time stamp.
  QTextCursor line = std::exchange(mark_, QTextCursor());
  line.movePosition(QTextCursor::StartOfBlock);
  line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  line.insertText(markStamp_ + QStringLiteral(": ") + Folded(text));
  return true;
}

void TChatLog::ScrollToEnd() {
  // The newest line stays in view.
  moveCursor(QTextCursor::End);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
