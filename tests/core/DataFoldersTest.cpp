// Where the program finds its data and which folder it works in: the order of
// the data folders, and the choice between the start folder and the player's
// own folder.
#include "core/DataFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch tree: start/ (the folder started from), prefix/bin/ (the program
// file's folder) and prefix/share/morvane/ (installed data). Also puts the
// current folder back.
class Folders : public ::testing::Test {
 protected:
  // Each test gets a tree named after itself, so tests running side by side don't share files. The
  // current folder is saved first because some tests move into the tree.
  void SetUp() override {
    previous_ = fs::current_path();
    top_ =
        fs::temp_directory_path() /
        ("morvane-folders-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was stopped early can leave its tree behind, and its old files would change what
    // the lookups find.
    fs::remove_all(top_);
    for (const fs::path& folder : {Start(), Bin(), Share()}) fs::create_directories(folder);
  }
  // The current folder goes back first, so the process isn't left standing in a folder that is
  // then deleted.
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(top_);
  }
  fs::path Start() const { return top_ / "start"; }
  fs::path Bin() const { return top_ / "prefix" / "bin"; }
  fs::path Share() const { return top_ / "prefix" / "share" / "morvane"; }
  fs::path Top() const { return top_; }
  // Makes missing parent folders too. The stream is a temporary, so the file is closed and on disk
  // when the call returns.
  static void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }

 private:
  fs::path previous_;
  fs::path top_;
};

TEST_F(Folders, DataFoldersAreStartThenProgramThenShare) {
  const std::vector<fs::path> folders = DataFolders(Start(), Bin());
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], Start());
  EXPECT_EQ(folders[1], Bin());
  // Compared as the same folder on disk, which needs it to exist; the next check demands a path
  // with no ".." left in it. From prefix/bin the result is prefix/share/morvane.
  EXPECT_TRUE(fs::equivalent(folders[2], Share())) << folders[2];
  EXPECT_EQ(folders[2], folders[2].lexically_normal());
}

TEST_F(Folders, FirstFolderHoldingTheFileWins) {
  struct Case {
    const char* name;
    bool inStart, inBin, inShare;
    // With the file in bin and share but not in start, the answer is 1, since bin comes earlier in
    // the order.
    int expected;  // index into start, bin, share; -1: the name as asked for
  };
  const Case cases[] = {
      {"everywhere", true, true, true, 0},       {"beside the program and installed", false, true, true, 1},
      {"installed only", false, false, true, 2}, {"start and installed", true, false, true, 0},
      {"nowhere", false, false, false, -1},
  };
  const char* relative = "gfx/biely_kral.bmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path roots[] = {Start(), Bin(), Share()};
    const bool present[] = {c.inStart, c.inBin, c.inShare};
    for (int i = 0; i < 3; ++i) {
      // The tree outlives each case, so a copy from the case before has to go or it would be found
      // again.
      fs::remove_all(roots[i] / "gfx");
      if (present[i]) Touch(roots[i] / relative);
    }
    const std::string found = FindDataFile(relative, DataFolders(Start(), Bin()));
    if (c.expected < 0)
      EXPECT_EQ(found, relative);
    else
      EXPECT_TRUE(fs::equivalent(found, roots[c.expected] / relative)) << found;
  }
}

TEST_F(Folders, WithoutDataFoldersNamesStayRelative) {
  // The folder list is kept between calls and outlives a test, so this one empties it at the start
  // and again at the end.
  SetDataFolders({});
  EXPECT_EQ(DataFile("lng/en.lng"), "lng/en.lng");
  Touch(Share() / "snd" / "chat.wav");
  SetDataFolders(DataFolders(Start(), Bin()));
  EXPECT_TRUE(fs::equivalent(DataFile("snd/chat.wav"), Share() / "snd" / "chat.wav"));
  // A file that is in none of the folders comes back under the name asked for, as it does with no
  // folders set.
  EXPECT_EQ(DataFile("snd/move.wav"), "snd/move.wav");
  SetDataFolders({});
}

// An absolute first argument wins and gets "morvane" appended; unset, empty or relative, it gives
// way to the home folder plus .local/share/morvane. A relative home counts for nothing either, so
// the last case yields no folder.
TEST(PlayerFolder, FromXdgDataHomeOrHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;  // nullptr: none
  };
  const Case cases[] = {
      {"/x/data", "/home/jano", "/x/data/morvane"},
      {nullptr, "/home/jano", "/home/jano/.local/share/morvane"},
      {"", "/home/jano", "/home/jano/.local/share/morvane"},
      {"relative/data", "/home/jano", "/home/jano/.local/share/morvane"},
      {nullptr, nullptr, nullptr},
      {"relative", "also-relative", nullptr},
  };
  for (const Case& c : cases) {
    // Building a std::string from a null pointer is undefined, so unset values are given a text
    // here.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    const auto folder = PlayerFolder(c.xdg, c.home);
    if (c.expected == nullptr)
      EXPECT_FALSE(folder.has_value()) << *folder;
    else
      EXPECT_EQ(folder, fs::path(c.expected));
  }
}

TEST_F(Folders, StartFolderWithSettingsOrTranslationsIsKept) {
  const std::string xdg = (Top() / "xdg").string();
  for (const char* marker : {"settings.cfg", "lng/en.lng"}) {
    SCOPED_TRACE(marker);
    // On the second pass this deletes the folder the process stands in. Touch makes a new one
    // under the same name, and the process must enter it again before the call.
    fs::remove_all(Start());
    Touch(Start() / marker);
    fs::current_path(Start());
    // No value means the working folder was left alone. The xdg folder offered here is usable, so
    // only the marker file keeps the program in the start folder.
    EXPECT_FALSE(EnterWorkingFolder(Start(), xdg.c_str(), nullptr).has_value());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), Start()));
    EXPECT_FALSE(fs::exists(Top() / "xdg"));
  }
}

TEST_F(Folders, OtherStartsWorkInTheOwnFolderMadeOnFirstStart) {
  const std::string xdg = (Top() / "xdg" / "data").string();
  fs::current_path(Start());
  // The first pass has to make the folder along with its missing parents xdg and data; the second
  // finds it there and must enter it just the same.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const auto entered = EnterWorkingFolder(Start(), xdg.c_str(), "/nonexistent-home");
    ASSERT_TRUE(entered.has_value());
    EXPECT_EQ(*entered, Top() / "xdg" / "data" / "morvane");
    EXPECT_TRUE(fs::equivalent(fs::current_path(), *entered));
    fs::current_path(Start());
  }
  // Nothing may be left in the start folder when the work goes on elsewhere.
  EXPECT_TRUE(fs::is_empty(Start()));
}

TEST_F(Folders, StaysWhenTheOwnFolderCannotBeMade) {
  Touch(Top() / "file");
  const std::string blocked = (Top() / "file").string();  // a file where a folder should be
  fs::current_path(Start());
  // The folder would be file/morvane, which can't be made below a plain file. The next call offers
  // no folder at all; both must leave the current folder as it was.
  EXPECT_FALSE(EnterWorkingFolder(Start(), blocked.c_str(), nullptr).has_value());
  EXPECT_FALSE(EnterWorkingFolder(Start(), nullptr, nullptr).has_value());
  EXPECT_TRUE(fs::equivalent(fs::current_path(), Start()));
}

}  // namespace
