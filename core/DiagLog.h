// The opt-in diagnostic log: one line per event worth knowing when something
// goes wrong between two programs (a state change, a message sent or received
// by its kind, a chat line, a message box), each with a monotonic time stamp
// in seconds since the log was opened. It never holds enciphered bytes, keys
// or passphrases. Turned on by the environment variable MORVANE_LOG=<file> or
// the command-line option --log <file>; off (and free) otherwise.
//
// Lines look like "12.345 window-1 state not-connected -> idle". Safe to use
// from any thread; every line is flushed at once so that a script can follow
// the file while the program runs.
//
// The log stays bounded whatever a peer sends: a detail is cut at
// kMaxDetailBytes, and a file that has grown past its limit (kMaxFileBytes
// unless set otherwise) is moved to "<file>.1", replacing an older one, and
// a new file is begun.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

inline constexpr const char* kDiagLogVariable = "MORVANE_LOG";

class TDiagLog {
 public:
  TDiagLog() = default;
  ~TDiagLog();
  TDiagLog(const TDiagLog&) = delete;
  TDiagLog& operator=(const TDiagLog&) = delete;

  // Starts writing to `path`, after what the file holds already, with a line
  // "0.000 log opened" (time stamps count from here). False when it cannot
  // be opened; the log stays off then.
  bool Open(const std::string& path);
  void Close();
  bool Enabled() const { return file_ != nullptr; }

  // Writes "<time> <source> <category> <detail>". Line breaks in `detail`
  // are written as "\n" so that one event stays one line.
  void Write(std::string_view source, std::string_view category, std::string_view detail = {});

  static constexpr std::size_t kMaxDetailBytes = 2000;
  static constexpr std::size_t kMaxFileBytes = 4 << 20;
  // The size at which the file is moved aside (tests make it small).
  void SetFileLimit(std::size_t bytes);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::size_t written_ = 0;
  std::size_t limit_ = kMaxFileBytes;
  std::chrono::steady_clock::time_point start_{};
};

// The program's log, shared by its windows.
TDiagLog& ProgramLog();
// The file the log should go to: `option` (from --log) if given, otherwise
// the value of MORVANE_LOG; empty when neither is set.
std::string DiagLogPath(std::string_view option);
