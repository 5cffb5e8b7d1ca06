/*
 * Shows message boxes without blocking, and ends the program on request. A box goes either to a
 * replaceable handler, called later from the event loop, or to a real QMessageBox, and both routes
 * report through the same callback. Start-up messages wait in a shared list until they are taken
 * and opened as a chain. The handlers and that list are process-wide state without locking, meant
 * for the GUI thread.
 */
#include "view/Dialogs.h"

#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

// A function-local static is built on first use, so a handler can be set before main runs. The
// reference lets the setter swap the stored value in place.
TMessageBoxHandler& MessageBoxHandler() {
  static TMessageBoxHandler handler;
  return handler;
}

THaltHandler& HaltHandlerSlot() {
  static THaltHandler handler;
  return handler;
}

std::vector<TMessageBox>& StartupMessages() {
  static std::vector<TMessageBox> messages;
  return messages;
}

// The box frees itself when closed, so the caller only has to show it. The explicit escape button
// makes Esc and the title bar count as No.
QMessageBox* MakeRealBox(const TMessageBox& box) {
  QMessageBox::Icon icon = QMessageBox::Information;
  if (box.icon == TMsgIcon::Warning) icon = QMessageBox::Warning;
  if (box.icon == TMsgIcon::Error) icon = QMessageBox::Critical;
  const auto buttons = box.buttons == TMsgButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No)
                                                         : QMessageBox::StandardButtons(QMessageBox::Ok);
  auto* message = new QMessageBox(icon, box.title, box.text, buttons, box.parent);
  message->setTextFormat(Qt::PlainText);
  message->setAttribute(Qt::WA_DeleteOnClose);
  if (box.buttons == TMsgButtons::YesNo) message->setEscapeButton(QMessageBox::No);
  return message;
}

}  // namespace

void OpenMessageBox(const TMessageBox& box, TBoxAnswer answered) {
  // The answer is only delivered while the box's window lives.
  QObject* context = box.parent != nullptr ? static_cast<QObject*>(box.parent) : qApp;
  if (const TMessageBoxHandler& handler = MessageBoxHandler()) {
    // Answered from the event loop, as a player answers the real box.
    QTimer::singleShot(0, context, [box, answered = std::move(answered)] {
      // Looked up again because the handler may have been replaced or removed since the box was
      // queued. With none left, a question gets No and a notice Ok.
      const TMessageBoxHandler& current = MessageBoxHandler();
      const TMsgResult result =
          current ? current(box) : (box.buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Ok);
      if (answered) answered(result);
    });
    return;
  }
  QMessageBox* message = MakeRealBox(box);
  message->setWindowModality(box.parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  const bool question = box.buttons == TMsgButtons::YesNo;
  QObject::connect(message, &QMessageBox::finished, context,
                   [message, question, answered = std::move(answered)](int) {
                     if (!answered) return;
                     if (!question) {
                       answered(TMsgResult::Ok);
                       return;
                     }
                     const bool yes = message->clickedButton() == message->button(QMessageBox::Yes);
                     answered(yes ? TMsgResult::Yes : TMsgResult::No);
                   });
  message->open();
}

// The returned object is also the context of the pending answer, so deleting it, directly or along
// with its parent window, cancels that answer.
QObject* OpenAsideBox(const TMessageBox& box, TBoxAnswer answered) {
  if (const TMessageBoxHandler& handler = MessageBoxHandler()) {
    auto* standing = new QObject(box.parent);
    QTimer::singleShot(0, standing, [standing, box, answered = std::move(answered)] {
      const TMessageBoxHandler& current = MessageBoxHandler();
      const TMsgResult result = current ? current(box) : TMsgResult::No;
      // Deletion is deferred, so the object still exists while the answer runs.
      standing->deleteLater();
      if (answered) answered(result);
    });
    return standing;
  }
  QMessageBox* message = MakeRealBox(box);
  message->setWindowModality(Qt::NonModal);
  QObject::connect(message, &QMessageBox::finished, message, [message, answered = std::move(answered)](int) {
    const bool yes = message->clickedButton() == message->button(QMessageBox::Yes);
    if (answered) answered(yes ? TMsgResult::Yes : TMsgResult::No);
  });
  message->show();
  return message;
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
  return std::exchange(MessageBoxHandler(), std::move(handler));
}

void KeepStartupMessage(const TMessageBox& box) {
  if (const TMessageBoxHandler& handler = MessageBoxHandler()) {
    handler(box);
    return;
  }
  StartupMessages().push_back(box);
  // The window may be gone by the time the message is shown, so no pointer to it is kept.
  StartupMessages().back().parent = nullptr;
}

std::vector<TMessageBox> TakeStartupMessages() { return std::exchange(StartupMessages(), {}); }

void OpenStartupMessages(std::vector<TMessageBox> boxes, std::function<void()> closed) {
  if (boxes.empty()) {
    if (closed) closed();
    return;
  }
  TMessageBox first = boxes.front();
  first.parent = nullptr;
  boxes.erase(boxes.begin());
  // Each answer opens the rest: with A, B and C, A opens holding B and C, then B holding C, and
  // after C the empty list calls `closed`.
  OpenMessageBox(first, [boxes = std::move(boxes), closed = std::move(closed)](TMsgResult) mutable {
    OpenStartupMessages(std::move(boxes), std::move(closed));
  });
}

void HaltProgram(int code) {
  if (const THaltHandler& handler = HaltHandlerSlot()) handler(code);
  // Reached also when a handler returns, which keeps the [[noreturn]] promise; only a handler that
  // throws or exits itself avoids it.
  std::exit(code);
}

THaltHandler SetHaltHandler(THaltHandler handler) {
  return std::exchange(HaltHandlerSlot(), std::move(handler));
}

void LoadProgramFonts() {
  static bool loaded = false;
  if (loaded) return;
  // Set before loading, so a missing font file is not tried again.
  loaded = true;
  // Only the regular face: the bold face that comes with it draws strokes
  // hardly heavier than the regular ones, while the bold that the font engine
  // derives from the regular face reads clearly as bold.
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
}
