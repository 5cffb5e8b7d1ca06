// What every part of the main window may ask of the window it sits in: the
// texts of the current language, the diagnostic log, a box and the current
// connection. Each part's own host interface adds what only that part needs.
#pragma once

#include <string>
#include <string_view>

#include "view/Dialogs.h"

class QWidget;
class TConnection;

class TWindowServices {
 public:
  virtual ~TWindowServices() = default;
  // The stored text of `key` in the current language.
  virtual const std::string& Text(std::string_view key) const = 0;
  // A line in the window's diagnostic log.
  virtual void LogEvent(std::string_view category, std::string_view detail) = 0;
  // A box with OK over `parent`, written to the diagnostic log; returns at
  // once.
  virtual void ShowBox(QWidget* parent, std::string_view title, std::string_view text, TMsgIcon icon) = 0;
  // The current connection; null when there is none.
  virtual TConnection* CurrentConnection() = 0;
};
