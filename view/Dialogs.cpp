#include "view/Dialogs.h"

#include <cstdlib>
#include <utility>

#include <QFontDatabase>
#include <QMessageBox>

namespace {

TMsgResult ShowRealMessageBox(const TMessageBox& box) {
  QMessageBox::Icon icon = QMessageBox::Information;
  if (box.icon == TMsgIcon::Warning) icon = QMessageBox::Warning;
  if (box.icon == TMsgIcon::Error) icon = QMessageBox::Critical;
  const auto buttons = box.buttons == TMsgButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No)
                                                         : QMessageBox::StandardButtons(QMessageBox::Ok);
  QMessageBox message(icon, box.title, box.text, buttons, box.parent);
  message.setTextFormat(Qt::PlainText);
  const int pressed = message.exec();
  if (box.buttons == TMsgButtons::Ok) return TMsgResult::Ok;
  return pressed == QMessageBox::Yes ? TMsgResult::Yes : TMsgResult::No;
}

TMessageBoxHandler& MessageBoxHandler() {
  static TMessageBoxHandler handler;
  return handler;
}

THaltHandler& HaltHandlerSlot() {
  static THaltHandler handler;
  return handler;
}

}  // namespace

static int& OpenBoxCount() {
  static int count = 0;
  return count;
}

TMsgResult ShowMessageBox(const TMessageBox& box) {
  // Counted while open, also when a handler stands in for the real box.
  struct TOpen {
    TOpen() { ++OpenBoxCount(); }
    ~TOpen() { --OpenBoxCount(); }
  } open;
  const TMessageBoxHandler& handler = MessageBoxHandler();
  return handler ? handler(box) : ShowRealMessageBox(box);
}

int OpenMessageBoxes() { return OpenBoxCount(); }

TMsgResult ShowMessageBox(QWidget* parent, const QString& title, const QString& text, TMsgIcon icon,
                          TMsgButtons buttons) {
  return ShowMessageBox(TMessageBox{parent, title, text, icon, buttons});
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
  return std::exchange(MessageBoxHandler(), std::move(handler));
}

void HaltProgram(int code) {
  if (const THaltHandler& handler = HaltHandlerSlot()) handler(code);
  std::exit(code);
}

THaltHandler SetHaltHandler(THaltHandler handler) {
  return std::exchange(HaltHandlerSlot(), std::move(handler));
}

void LoadProgramFonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  // Only the regular face: the bold face that comes with it draws strokes
  // hardly heavier than the regular ones, while the bold that the font engine
  // derives from the regular face reads clearly as bold.
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
}
