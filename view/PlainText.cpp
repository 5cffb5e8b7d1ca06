/*
 * Puts UTF-8 texts into labels and text fields as literal characters; a null widget is ignored.
 */
#include "view/PlainText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

#include "view/Dialogs.h"

void SetPlainText(QLabel* label, const std::string& text) {
  if (label == nullptr) return;
  label->setTextFormat(Qt::PlainText);
  label->setText(FromUtf8(text));
}

void SetElidedPlainText(QLabel* label, const std::string& text) {
  if (label == nullptr) return;
  const QString whole = FromUtf8(text);
  // Measured against the width the label has now; a later resize does not cut again.
  const QString shown = QFontMetrics(label->font()).elidedText(whole, Qt::ElideRight, label->width());
  label->setTextFormat(Qt::PlainText);
  label->setText(shown);
  label->setToolTip(shown == whole ? QString() : whole);
}

void AppendPlainText(QTextEdit* edit, const std::string& text) {
  if (edit == nullptr) return;
  // QTextEdit::append guesses whether the text is markup; a cursor insert
  // never does.
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one empty block; the first text goes there, so no blank line
  // leads.
  if (!edit->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(FromUtf8(text));
}
