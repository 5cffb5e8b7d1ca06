// Message boxes, the program halt and the fonts, in one place that tests can
// watch: a test installs its own handler and sees every box the program shows
// (title, text, icon, buttons) without a modal window blocking it.
#pragma once

#include <functional>
#include <string_view>

#include <QString>

#include "rules/SachUnit.h"  // TMsgIcon

class QWidget;

enum class TMsgButtons { Ok, YesNo };
enum class TMsgResult { Ok, Yes, No };

struct TMessageBox {
  QWidget* parent = nullptr;
  QString title;
  QString text;
  TMsgIcon icon = TMsgIcon::Information;
  TMsgButtons buttons = TMsgButtons::Ok;
};

using TMessageBoxHandler = std::function<TMsgResult(const TMessageBox&)>;

// Shows a modal message box (timers keep running while it is open) and
// returns the button pressed. The texts are shown as plain text.
TMsgResult ShowMessageBox(const TMessageBox& box);
TMsgResult ShowMessageBox(QWidget* parent, const QString& title, const QString& text, TMsgIcon icon,
                          TMsgButtons buttons = TMsgButtons::Ok);
// How many message boxes are open right now (boxes opened while another is
// open count too). Handlers that must not run inside another handler's box,
// such as the main window's dispatcher, wait while this is not 0.
int OpenMessageBoxes();
// Replaces the handler behind ShowMessageBox; an empty handler restores the
// real message box. Returns the previous handler.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// Ends the program at once with `code`, as the start-up checks require.
// Tests replace the handler (for instance with one that throws) to observe it.
using THaltHandler = std::function<void(int code)>;
[[noreturn]] void HaltProgram(int code);
THaltHandler SetHaltHandler(THaltHandler handler);

// Registers the Tahoma face that Debian's fonts-wine ships, when present, so
// that the texts drawn in "Tahoma" use the real face. Safe to call repeatedly.
void LoadProgramFonts();

// A UTF-8 byte string as a QString, and back.
inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
