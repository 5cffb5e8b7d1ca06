// The diagnostic log stays bounded whatever a peer sends: long details are
// cut, and a full file is moved aside for a new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/DiagLog.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class DiagLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("morvane-diaglog-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    path_ = folder_ / "log.txt";
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  fs::path path_;
};

TEST_F(DiagLogFile, ALongDetailIsCutOnACharacterBoundary) {
  TDiagLog log;
  ASSERT_TRUE(log.Open(path_.string()));
  // Two-byte characters: the cut must not split one.
  std::string detail;
  for (int i = 0; i < 3000; ++i) detail += "\xC5\xA1";
  log.Write("A", "chat", detail);
  log.Close();
  const std::string written = ReadAll(path_);
  EXPECT_LE(written.size(), TDiagLog::kMaxDetailBytes + 64);
  const std::size_t at = written.find(" chat ") + 6;
  const std::string kept = written.substr(at, written.find(" [cut]\n") - at);
  EXPECT_EQ(kept.size() % 2, 0u);
  EXPECT_EQ(kept.substr(0, 2), "\xC5\xA1");
}

TEST_F(DiagLogFile, AFullFileGoesAsideAndANewOneBegins) {
  TDiagLog log;
  ASSERT_TRUE(log.Open(path_.string()));
  log.SetFileLimit(1000);
  for (int i = 0; i < 100; ++i) log.Write("A", "chat", "line " + std::to_string(i) + std::string(30, 'x'));
  log.Close();
  const fs::path aside = path_.string() + ".1";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_LE(fs::file_size(path_), 1000u);
  EXPECT_LE(fs::file_size(aside), 1000u);
  // The newest line is in the new file, the one before it where it was.
  EXPECT_NE(ReadAll(path_).find("line 99x"), std::string::npos);
  EXPECT_EQ(ReadAll(path_).find("line 0x"), std::string::npos);
}

// A program started again with the same file keeps what the last run wrote.
TEST_F(DiagLogFile, ARestartGoesOnAfterTheLastRun) {
  for (const char* run : {"first", "second"}) {
    TDiagLog log;
    ASSERT_TRUE(log.Open(path_.string()));
    log.Write("A", "state", run);
  }
  const std::string written = ReadAll(path_);
  EXPECT_NE(written.find(" state first\n"), std::string::npos);
  EXPECT_NE(written.find(" state second\n"), std::string::npos);
  EXPECT_LT(written.find("first"), written.find("second"));
  EXPECT_EQ(written.find("log opened"), 0u + std::string("0.000 ").size());
}

}  // namespace
