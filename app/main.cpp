// The program: creates the main window (which creates its dialogs) and runs
// until the main window closes.
//
// --quit-when-shown ends the program as soon as the main window has been shown
// and painted, for timing the start-up.
// --log FILE (or MORVANE_LOG=FILE) writes the diagnostic log to FILE.
//
// A start-up that fails (no translation file at all, a missing or damaged
// piece picture, no surface to draw on) ends the program through the event
// loop with exit status 1, after its message and without writing the
// settings file.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "app/MainUnit.h"
#include "app/Resources.h"
#include "core/DiagLog.h"
#include "view/Dialogs.h"

namespace {

struct TStartupHalt {
  int code;
};

constexpr int kStartupFailed = 1;

}  // namespace

int main(int argc, char* argv[]) {
  bool quitWhenShown = false;
  std::string logOption;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-when-shown") == 0) quitWhenShown = true;
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) logOption = argv[++i];
  }
  if (const std::string path = DiagLogPath(logOption); !path.empty()) ProgramLog().Open(path);

  QApplication application(argc, argv);
  InitResources();
  QApplication::setWindowIcon(ProgramIcon());
  // The application name only: a display name would be added to every
  // window title, and each title is to carry its own caption alone.
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  LoadProgramFonts();

  // The start-up checks halt the program; here that unwinds to this point,
  // so that the program ends through the event loop and tidily.
  SetHaltHandler([](int) { throw TStartupHalt{kStartupFailed}; });
  auto form = std::make_unique<TForm1>();
  int failed = 0;
  try {
    if (quitWhenShown) QObject::connect(form.get(), &TForm1::firstPainted, form.get(), &QWidget::close);
    form->show();
    // No translation file at all: start-up has closed the window.
    if (!form->isVisible()) failed = kStartupFailed;
  } catch (const TStartupHalt& halt) {
    failed = halt.code;
  }
  SetHaltHandler({});
  ProgramLog().Write("main", "start", failed != 0 ? "failed" : "ok");
  // The messages of start-up come now, from the event loop; after a failed
  // start-up the program ends when the last one is closed.
  std::vector<TMessageBox> messages = TakeStartupMessages();
  if (failed != 0) {
    form.reset();
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, [failed, messages = std::move(messages)]() mutable {
      OpenStartupMessages(std::move(messages), [failed] { QCoreApplication::exit(failed); });
    });
  } else if (!messages.empty()) {
    QTimer::singleShot(
        0, [messages = std::move(messages)]() mutable { OpenStartupMessages(std::move(messages), {}); });
  }
  const int code = QApplication::exec();
  form.reset();
  ProgramLog().Write("main", "exit", std::to_string(code));
  return code;
}
