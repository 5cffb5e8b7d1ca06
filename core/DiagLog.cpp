#include "core/DiagLog.h"

#include <cstdlib>

TDiagLog::~TDiagLog() { Close(); }

bool TDiagLog::Open(const std::string& path) {
  const std::lock_guard lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  start_ = std::chrono::steady_clock::now();
  return file_ != nullptr;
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
  line.append(3 - millis.size(), '0').append(millis);
  line.append(" ").append(source).append(" ").append(category);
  if (!detail.empty()) {
    line.push_back(' ');
    for (char c : detail) {
      if (c == '\n')
        line.append("\\n");
      else if (c != '\r')
        line.push_back(c);
    }
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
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
