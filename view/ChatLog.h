// The chat log: one time-stamped entry per message or notice, whatever the
// text holds. Line breaks in a text (any kind) stay breaks inside its entry
// and never start one of their own; right-to-left text or direction
// controls are isolated so that they cannot turn the rest of a line round;
// the text goes in as plain text. The newest entry stays in view, and the
// oldest ones go once the log holds kMaxEntries.
#pragma once

#include <QString>
#include <QTextCursor>
#include <QTextEdit>

class TChatLog : public QTextEdit {
 public:
  static constexpr int kMaxEntries = 2000;

  explicit TChatLog(QWidget* parent);

  // Adds "[hh:mm:ss]", " <speaker>" when there is one, ": " and the text;
  // returns the entry as added (with its breaks as U+2028).
  QString AddEntry(const QString& speaker, const QString& text);

  // Between these, entries are added without repainting or scrolling; the
  // end does both once.
  void BeginBatch();
  void EndBatch();

  // A new connection begins: unless the log is empty, an entry with `text`
  // marks where, to be rewritten by NameConnection once the peer is known.
  // Returns the entry as added (empty when none was).
  QString MarkNewConnection(const QString& text);
  // Rewrites the last mark under its own time stamp; false when there is
  // none waiting.
  bool NameConnection(const QString& text);

 private:
  void ScrollToEnd();

  bool batch_ = false;
  bool batchLines_ = false;
  QTextCursor mark_;
  QString markStamp_;
};
