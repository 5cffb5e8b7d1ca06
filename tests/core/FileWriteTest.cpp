// Files replaced whole or not at all, with the permissions each caller asks
// for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/FileWrite.h"

namespace fs = std::filesystem;

namespace {

class FileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("morvane-filewrite-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Path(const std::string& name) const { return dir_ / name; }
  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
  }
  int Entries() const {
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
    return entries;
  }

  fs::path dir_;
};

TEST_F(FileWrite, ReplacesTheFileAndReportsFailure) {
  for (const TFileSync sync : {TFileSync::Yes, TFileSync::No}) {
    SCOPED_TRACE(sync == TFileSync::Yes ? "synced" : "not synced");
    ASSERT_TRUE(WriteFileAtomically(Path("settings.cfg"), "a long old content;\r\n", false, sync));
    ASSERT_TRUE(WriteFileAtomically(Path("settings.cfg"), "nick = x;\r\n", false, sync));
    EXPECT_EQ(Read(Path("settings.cfg")), "nick = x;\r\n");
    EXPECT_FALSE(WriteFileAtomically(Path("no-such-folder/settings.cfg"), "nick = x;\r\n", false, sync));
    fs::create_directory(Path("folder.cfg"));
    EXPECT_FALSE(WriteFileAtomically(Path("folder.cfg"), "nick = x;\r\n", false, sync));
    fs::remove(Path("folder.cfg"));
    EXPECT_EQ(Entries(), 1) << "no temporary file is left behind";
  }
}

// A write that fails half-way (here: the file size limit, as a full disk
// would) reports failure and leaves the old file whole, with no temporary
// file left beside it.
TEST_F(FileWrite, FailedWriteLeavesTheOldFile) {
  const std::string old = "nick = Jano;\r\nlanguage = sk;\r\n";
  ASSERT_TRUE(WriteFileAtomically(Path("settings.cfg"), old, false));
  const std::string longer(4096, 'x');
  {
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteFileAtomically(Path("settings.cfg"), longer, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_FALSE(written);
  }
  EXPECT_EQ(Read(Path("settings.cfg")), old);
  EXPECT_EQ(Entries(), 1) << "no temporary file is left behind";
}

// Owner-only files are the player's alone, new or replaced; other files are
// new with the default for new files (0666 less the umask) and keep the
// permissions they had when replaced.
TEST_F(FileWrite, PermissionsAsTheCallerAsks) {
  const mode_t umask = ::umask(022);
  struct Case {
    const char* name;
    int before;  // -1: no file yet
    bool ownerOnly;
    unsigned after;
  };
  const Case cases[] = {
      {"new", -1, false, 0644},
      {"new secret", -1, true, 0600},
      {"kept", 0640, false, 0640},
      {"kept wider than the umask", 0666, false, 0666},
      {"read-only kept", 0444, false, 0444},
      {"made secret", 0644, true, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Path(c.name);
    if (c.before >= 0) {
      std::ofstream(path) << "old";
      fs::permissions(path, static_cast<fs::perms>(c.before));
    }
    EXPECT_TRUE(WriteFileAtomically(path, "new", c.ownerOnly));
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Mode(path), c.after);
  }
  ::umask(umask);
}

}  // namespace
