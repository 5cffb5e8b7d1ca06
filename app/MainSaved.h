// The file dialogs of the main window's saved games and PGN export, as a
// request that a test can answer in place of the real dialog.
#pragma once

#include <functional>

#include <QString>

struct TFileRequest {
  bool save = false;  // a save dialog (else an open dialog)
  QString folder;     // the folder the dialog starts in
  QString selected;   // a file to preselect there, or empty
  QString filter;     // "Morvane Save (*.mrv)" or "Portable Game Notation (*.pgn)"
};

// Returns the chosen file name, or an empty text when the user cancels.
using TFileDialogHook = std::function<QString(const TFileRequest&)>;
