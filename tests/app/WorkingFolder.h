// A working folder of its own for main windows run by a test or a timed
// program: the program's files copied from the source folder into a
// temporary folder that becomes the current folder, message boxes answered
// by the caller's handler and halts turned into exceptions, all of it put
// back by Leave (or at the end of the object's life).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <utility>

#include <QTemporaryDir>

#include "view/Dialogs.h"

// Thrown by the halt handler that ThrowOnHalt installs, in place of ending
// the process.
struct THalt {
  int code;
};

class TWorkingFolder {
 public:
  TWorkingFolder() = default;
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;
  ~TWorkingFolder() { Leave(); }

  // Copies the named folders of the source tree ("lng", "gfx", "snd") into
  // the temporary folder and makes it the current folder; false when the
  // temporary folder could not be made.
  bool Enter(std::initializer_list<const char*> subfolders) {
    if (!folder_.isValid()) return false;
    previous_ = std::filesystem::current_path();
    const std::filesystem::path top = MORVANE_SOURCE_DIR;
    for (const char* sub : subfolders) std::filesystem::copy(top / sub, Path() / sub);
    std::filesystem::current_path(Path());
    return true;
  }

  // Message boxes go to `handler` until Leave.
  void HandleBoxes(TMessageBoxHandler handler) {
    const TMessageBoxHandler previous = SetMessageBoxHandler(std::move(handler));
    if (!previousBoxes_) previousBoxes_ = previous;
  }

  // A halt throws THalt until Leave.
  void ThrowOnHalt() {
    const THaltHandler previous = SetHaltHandler([](int code) { throw THalt{code}; });
    if (!previousHalt_) previousHalt_ = previous;
  }

  // Puts back the handlers, then the current folder. Windows that write
  // files when they close must be gone before this.
  void Leave() {
    if (previousBoxes_) SetMessageBoxHandler(*std::exchange(previousBoxes_, std::nullopt));
    if (previousHalt_) SetHaltHandler(*std::exchange(previousHalt_, std::nullopt));
    if (previous_) std::filesystem::current_path(*std::exchange(previous_, std::nullopt));
  }

  std::filesystem::path Path() const { return folder_.path().toStdString(); }

 private:
  QTemporaryDir folder_;
  std::optional<std::filesystem::path> previous_;
  std::optional<TMessageBoxHandler> previousBoxes_;
  std::optional<THaltHandler> previousHalt_;
};
