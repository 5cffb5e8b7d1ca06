// What the connection dialogs need from their main window: the remembered
// connection texts, the translated texts, the current connection and the
// hand-over once a connection stands. The main window implements it; tests
// may supply their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "view/Dialogs.h"

class TConnection;
struct TShellSettings;

class TConnectionHost {
 public:
  virtual ~TConnectionHost() = default;
  // The nick, ports and address remembered between openings and runs.
  virtual TShellSettings& RememberedConnection() = 0;
  // The translated text of `key` in the current language.
  virtual std::string ConnectionText(std::string_view key) const = 0;
  // Makes `connection` the current connection, releasing an old one.
  virtual void SetConnection(std::unique_ptr<TConnection> connection) = 0;
  // The current connection, or null.
  virtual TConnection* CurrentConnection() = 0;
  // Releases the current connection; its worker has ended (or is ended now).
  virtual void ReleaseConnection() = 0;
  // The current connection stands: empty the chat log, add the chat line of
  // `chatKey` and enter the idle state.
  virtual void ConnectionMade(std::string_view chatKey) = 0;
  // A message box with OK over `parent` (window-modal), written to the
  // diagnostic log as well. Returns at once.
  virtual void ShowBox(QWidget* parent, std::string_view title, std::string_view text, TMsgIcon icon) = 0;
  // A line of the diagnostic log (when it is on).
  virtual void LogEvent(std::string_view category, std::string_view detail = {}) = 0;
  // A writer of diagnostic log lines that any thread may call for as long as
  // the program runs (the port mapper writes from its own thread, also while
  // the window is going away).
  virtual std::function<void(std::string_view category, std::string_view detail)> ThreadSafeLog() = 0;
  // A waiting server dropped these connectors without a player ("address:
  // why"). Returns a line for the player when there have been too many of
  // them lately (empty otherwise).
  virtual std::string ConnectorsDropped(const std::vector<std::string>& lines) {
    (void)lines;
    return {};
  }
};
