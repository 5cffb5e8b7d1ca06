// The program: creates the six windows, main window first, and runs until the
// main window closes.
//
// --quit-when-shown ends the program as soon as the main window has been shown
// and painted, for timing the start-up.
#include <cstring>

#include <QApplication>

#include "app/Forms.h"
#include "app/MainUnit.h"
#include "app/Resources.h"
#include "view/Dialogs.h"

int main(int argc, char* argv[]) {
  bool quitWhenShown = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quit-when-shown") == 0) quitWhenShown = true;

  QApplication application(argc, argv);
  InitResources();
  QApplication::setWindowIcon(ProgramIcon());
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Morvane"));
  LoadProgramFonts();

  CreateForms();
  if (quitWhenShown) QObject::connect(Form1, &TForm1::firstPainted, Form1, &QWidget::close);
  Form1->show();
  // Start-up may already have ended the program (no translation at all).
  const int code = Form1->isVisible() ? QApplication::exec() : 0;
  DestroyForms();
  return code;
}
