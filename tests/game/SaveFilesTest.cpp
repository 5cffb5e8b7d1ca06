// File names of saved games: the extension rule of the file dialogs, nicks
// made safe for a file name, and the interrupted games found again by nick.
#include "game/SaveFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(SaveFileNames, ExtensionRule) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"game", "game.mrv"},
      {"game.mrv", "game.mrv"},
      {"game.mrv.bak", "game.mrv.bak"},                      // the extension in the middle: unchanged
      {"game.MRV", "game.MRV.mrv"},                          // the rule looks for the text as given
      {"/home/a/old.mrv/game", "/home/a/old.mrv/game.mrv"},  // a folder's name does not count
      {"C:\\hry.mrv\\partia", "C:\\hry.mrv\\partia.mrv"},
      {"/home/a/game", "/home/a/game.mrv"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithExtension(c.name, kSavedGameExtension), c.expected) << c.name;
  EXPECT_EQ(WithExtension("moves", kPgnExtension), "moves.pgn");
  EXPECT_EQ(WithExtension("moves.pgn", kPgnExtension), "moves.pgn");
}

TEST(SaveFileNames, NickMadeSafe) {
  const struct {
    std::string nick;
    std::string expected;
  } cases[] = {
      {"Boris", "Boris"},
      {"Ján Šťastný", "Ján_Šťastný"},
      {"../../etc/passwd", "______etc_passwd"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {".hidden", "_hidden"},
      {"tab\there", "tab_here"},
      {std::string("bad\xC3\x28utf8"), "bad__utf8"},    // a lead byte without its follower
      {std::string("over\xC0\xAFlong"), "over__long"},  // an overlong '/'
      {std::string("c1\xC2\x85"), "c1__"},              // a C1 control character
      {"", "opponent"},
      {std::string(50, 'x'), std::string(40, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameNick(c.nick), c.expected) << c.nick;
  // A long nick of two-byte letters is cut between characters.
  EXPECT_EQ(FileNameNick(std::string(39, 'x') + "é"), std::string(39, 'x'));
  EXPECT_EQ(FileNameNick("ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ").size(), 40u);
}

TEST(SaveFileNames, InterruptedGameName) {
  EXPECT_EQ(InterruptedGameFileName("Boris", {2024, 3, 7, 9, 5, 3}), "Boris_2024-03-07_09-05-03.mrv");
  EXPECT_EQ(InterruptedGameFileName("a/b", {2024, 12, 31, 23, 59, 59}), "a_b_2024-12-31_23-59-59.mrv");
}

class InterruptedGames : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("morvane-saves-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Touch(const std::string& name) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "x";
    return path;
  }
  fs::path folder_;
};

TEST_F(InterruptedGames, NewestOfTheNickIsFound) {
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), std::nullopt);
  EXPECT_EQ(NewestInterruptedGame(folder_ / "missing", "Boris"), std::nullopt);
  Touch("Boris_2024-03-07_09-05-03.mrv");
  Touch("Boris_2024-03-07_21-00-00.mrv");
  Touch("Boris_2023-12-31_23-59-59.mrv");
  Touch("Boris_cd_2025-01-01_00-00-00.mrv");                        // the player "Boris_cd"
  Touch("Boris_2025-01-01_00-00-00.pgn");                           // not a saved game
  Touch("Boris_2025-01-01_00-00.mrv");                              // not the pattern
  fs::create_directory(folder_ / "Boris_2026-01-01_00-00-00.mrv");  // a folder
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), folder_ / "Boris_2024-03-07_21-00-00.mrv");
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris_cd"), folder_ / "Boris_cd_2025-01-01_00-00-00.mrv");
  EXPECT_EQ(NewestInterruptedGame(folder_, "Alica"), std::nullopt);
  // The nick is matched in its file-name form.
  Touch("a_b_2024-01-01_00-00-00.mrv");
  EXPECT_EQ(NewestInterruptedGame(folder_, "a/b"), folder_ / "a_b_2024-01-01_00-00-00.mrv");
}

TEST_F(InterruptedGames, SameSecondGetsANumberAndSortsAfter) {
  const TFileStamp stamp{2024, 3, 7, 9, 5, 3};
  const fs::path first = NewInterruptedGamePath(folder_, "Boris", stamp);
  EXPECT_EQ(first, folder_ / "Boris_2024-03-07_09-05-03.mrv");
  Touch(first.filename().string());
  const fs::path second = NewInterruptedGamePath(folder_, "Boris", stamp);
  EXPECT_EQ(second, folder_ / "Boris_2024-03-07_09-05-03_2.mrv");
  Touch(second.filename().string());
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), second);
  EXPECT_TRUE(IsInterruptedGame(folder_, second));
}

TEST_F(InterruptedGames, RetiredGameIsNotOfferedAgain) {
  const fs::path game = Touch("Boris_2024-03-07_09-05-03.mrv");
  EXPECT_TRUE(IsInterruptedGame(folder_, game));
  EXPECT_FALSE(IsInterruptedGame(folder_, Touch("my-game.mrv")));
  EXPECT_FALSE(IsInterruptedGame(folder_ / "other", game));
  ASSERT_TRUE(RetireInterruptedGame(game));
  EXPECT_FALSE(fs::exists(game));
  EXPECT_TRUE(fs::exists(folder_ / "resumed" / game.filename()));
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), std::nullopt);
  // A second game of the same name keeps the first one in the folder.
  Touch(game.filename().string());
  ASSERT_TRUE(RetireInterruptedGame(game));
  EXPECT_TRUE(fs::exists(folder_ / "resumed" / "Boris_2024-03-07_09-05-03-2.mrv"));
}

}  // namespace
