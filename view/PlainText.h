// Texts that come from the other player (nicks, chat) are shown exactly as
// typed: never interpreted as markup, so "<b>" stays "<b>" on the screen.
#pragma once

#include <string>

class QLabel;
class QTextEdit;

// Sets a label's text as plain text.
void SetPlainText(QLabel* label, const std::string& text);
// Sets a label's text as plain text, cut at its end with "…" where it is
// wider than the label; the whole text is then the label's tool tip.
void SetElidedPlainText(QLabel* label, const std::string& text);
// Appends a paragraph of plain text to a multi-line text field.
void AppendPlainText(QTextEdit* edit, const std::string& text);
