// Message boxes, the program halt and the fonts, in one place that tests can
// watch: a test installs its own handler and sees every box the program shows
// (title, text, icon, buttons) without a modal window blocking it.
//
// Boxes never run an event loop of their own: a box opens window-modal over
// its window and returns at once; its answer comes later from the event loop,
// through the callback given when it was opened.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>

class QObject;
class QWidget;

enum class TMsgIcon { Warning, Error, Information };
enum class TMsgButtons { Ok, YesNo };
enum class TMsgResult { Ok, Yes, No };

struct TMessageBox {
  QWidget* parent = nullptr;
  QString title;
  QString text;
  TMsgIcon icon = TMsgIcon::Information;
  TMsgButtons buttons = TMsgButtons::Ok;
};

// The answer of a box: the button pressed; No for a question closed with
// Esc or the title bar, Ok for an information box.
using TBoxAnswer = std::function<void(TMsgResult)>;

// A test's stand-in for the real box: called from the event loop while the
// box counts as open, as a player would answer it; what it returns goes to
// the box's answer.
using TMessageBoxHandler = std::function<TMsgResult(const TMessageBox&)>;

// Opens a window-modal message box over box.parent (timers and the event
// loop keep running) and returns at once. `answered`, when given, runs from
// the event loop after the box has closed, unless box.parent has been
// destroyed by then. The texts are shown as plain text.
void OpenMessageBox(const TMessageBox& box, TBoxAnswer answered = {});
// Opens a box that does not block its window: the window, its board and its
// clocks go on while it stands. Returns an object that takes the box back
// unanswered when it is disconnected and deleted; it goes by itself once
// the box has been answered.
QObject* OpenAsideBox(const TMessageBox& box, TBoxAnswer answered);
// Replaces the real message box with `handler` (the answer still comes from
// the event loop); an empty handler restores the real box. Returns the
// previous handler.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// The messages of start-up (a language that falls back, a check that ends
// the program): they may have no window to sit on, so they are kept until
// the program's main function shows them on their own, one after another
// (OpenStartupMessages), once start-up is over. A test's handler sees each
// at once.
void KeepStartupMessage(const TMessageBox& box);
std::vector<TMessageBox> TakeStartupMessages();
// Opens `boxes` one after another (no parent) and calls `closed` when the
// last is closed (at once when there is none).
void OpenStartupMessages(std::vector<TMessageBox> boxes, std::function<void()> closed);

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
