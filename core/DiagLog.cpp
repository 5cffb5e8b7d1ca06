/*
 * Appends time-stamped lines to a file and starts a new file before a line would take it past its
 * limit. Open, Write, Close and SetFileLimit share one mutex, and a null file_ means the log is
 * off, so Write then returns before it formats anything. written_ follows the size of the file in
 * bytes, from Open through each Write.
 */
#include "core/DiagLog.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

TDiagLog::~TDiagLog() { Close(); }

bool TDiagLog::Open(const std::string& path) {
  const std::lock_guard lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  // A program started again with the same file goes on after what the last
  // run wrote: that is often what tells why it was started again.
  file_ = std::fopen(path.c_str(), "a");
  path_ = path;
  written_ = 0;
  start_ = std::chrono::steady_clock::now();
  if (file_ == nullptr) return false;
  // The size the file already has counts towards the limit; the position is moved to the end first
  // because ftell reports the position, not the size.
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long size = std::ftell(file_);
    if (size > 0) written_ = static_cast<std::size_t>(size);
  }
  static constexpr std::string_view kOpened = "0.000 log opened\n";
  std::fwrite(kOpened.data(), 1, kOpened.size(), file_);
  std::fflush(file_);
  written_ += kOpened.size();
  return true;
}

void TDiagLog::SetFileLimit(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  limit_ = bytes;
}

void TDiagLog::Close() {
  const std::lock_guard lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void TDiagLog::Write(std::string_view source, std::string_view category, std::string_view detail) {
  const std::lock_guard lock(mutex_);
  if (file_ == nullptr) return;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
          .count();
  std::string line = std::to_string(elapsed / 1000) + ".";
  const std::string millis = std::to_string(elapsed % 1000);
  // Padded to three digits: 12045 ms is written as 12.045, not as 12.45.
  line.append(3 - millis.size(), '0').append(millis);
  line.append(" ").append(source).append(" ").append(category);
  if (!detail.empty()) {
    line.push_back(' ');
    const bool cut = detail.size() > kMaxDetailBytes;
    if (cut) {
      // Not inside a UTF-8 sequence.
      std::size_t end = kMaxDetailBytes;
      while (end > 0 && (static_cast<unsigned char>(detail[end]) & 0xC0) == 0x80) --end;
      // The loop looked at the first byte left out and stepped back while it continued a
      // character, so a character that would straddle byte 2000 is dropped whole.
      detail = detail.substr(0, end);
    }
    for (char c : detail) {
      if (c == '\n')
        line.append("\\n");
      else if (c != '\r')
        line.push_back(c);
    }
    if (cut) line.append(" [cut]");
  }
  line.push_back('\n');
  // The line that would pass the limit opens the new file. An empty file is never moved aside, so
  // a line longer than the limit is still written.
  if (written_ > 0 && written_ + line.size() > limit_) {
    // The full file goes aside and a new one begins.
    std::fclose(file_);
    const std::string aside = path_ + ".1";
    std::remove(aside.c_str());
    std::rename(path_.c_str(), aside.c_str());
    file_ = std::fopen(path_.c_str(), "w");
    written_ = 0;
    // The log is then off, and this line is lost, until Open succeeds again.
    if (file_ == nullptr) return;
  }
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
  written_ += line.size();
}

TDiagLog& ProgramLog() {
  static TDiagLog log;
  return log;
}

std::string DiagLogPath(std::string_view option) {
  if (!option.empty()) return std::string(option);
  const char* value = std::getenv(kDiagLogVariable);
  return value != nullptr ? std::string(value) : std::string();
}
