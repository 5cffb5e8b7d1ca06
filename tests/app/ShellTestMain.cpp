// Runs the main-window tests inside a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/DiagLog.h"
#include "tests/LocalLookups.h"
#include "view/Dialogs.h"
#include "tests/app/TestScreen.h"

int main(int argc, char** argv) {
  UseTestScreen();
  QApplication app(argc, argv);
  // The texts are measured in the program's own font, as at run time.
  LoadProgramFonts();
  // MORVANE_LOG=FILE writes the windows' diagnostic lines to FILE, as the
  // program does, for a test that needs looking into.
  if (const std::string path = DiagLogPath({}); !path.empty()) ProgramLog().Open(path);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
