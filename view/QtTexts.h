// Qt's own texts (the buttons of message boxes, the file dialogs) in the
// player's language. The application has one translator for them, shared by
// every window of the process; the window that changes the language switches
// it, so all windows show Qt's texts in the language chosen last.
#pragma once

#include <string_view>

#include <QString>

// The folder of Qt's translation files (qtbase_<code>.qm).
QString QtTranslationsFolder();

// Puts Qt's own texts into the language `code` ("en", "sk"). English is Qt's
// own and needs no file. Returns false when the file of `code` is missing or
// unreadable: Qt's texts are then in English.
bool UseQtTranslations(std::string_view code);
