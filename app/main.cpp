// The program: creates the main window (which creates its dialogs) and runs
// until the main window closes.
//
// --quit-when-shown ends the program as soon as the main window has been shown
// and painted, for timing the start-up.
// --log FILE (or MORVANE_LOG=FILE) writes the diagnostic log to FILE.
//
// Before the window reads anything, the program settles where it finds its
// data and which folder it works in (core/DataFolders.h): started in a folder
// without "settings.cfg" and "lng/", as from the desktop menu, it works in the
// player's own folder ($XDG_DATA_HOME/morvane).
//
// A start-up that fails (no translation file at all, a missing or damaged
// piece picture, no surface to draw on) ends the program through the event
// loop with exit status 1, after its message and without writing the
// settings file.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/Resources.h"
#include "core/DataFolders.h"
#include "core/DiagLog.h"
#include "net/PortMapper.h"
#include "view/Dialogs.h"

namespace {

struct TStartupHalt {
  int code;
};

constexpr int kStartupFailed = 1;

// The name of the desktop entry, the icon and the AppStream metadata.
constexpr const char* kApplicationId = "io.github.morvane.Morvane";

// Data from the start folder, beside the program or in ../share/morvane; the
// working folder is the start folder or the player's own.
void SettleFolders() {
  std::error_code error;
  const std::filesystem::path start = std::filesystem::current_path(error);
  const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
  SetDataFolders(DataFolders(start, program));
  const std::optional<std::filesystem::path> own =
      EnterWorkingFolder(start, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  ProgramLog().Write("main", "folder", own ? own->string() : start.string());
  ProgramLog().Write("main", "data", DataFile("lng") + " " + DataFile("gfx") + " " + DataFile("snd"));
}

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
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
  SettleFolders();
  LoadProgramFonts();

  // The start-up checks halt the program; here that unwinds to this point,
  // so that the program ends through the event loop and tidily.
  SetHaltHandler([](int) { throw TStartupHalt{kStartupFailed}; });
  auto form = std::make_unique<TMainWindow>();
  int failed = 0;
  try {
    if (quitWhenShown) QObject::connect(form.get(), &TMainWindow::firstPainted, form.get(), &QWidget::close);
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
  // The router's mappings of the closed connections go before the program
  // does; the window is gone, so nobody waits on a frozen screen.
  TPortMapper::FinishRemovals();
  ProgramLog().Write("main", "exit", std::to_string(code));
  return code;
}
