// The rules of interrupted games without a window: the running game kept
// from its start while the peer resumes games, taken along when it ends,
// left behind when its link goes; written only as far as it changed; offered
// only to a peer that proves it, retired when a peer's load names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/InterruptedGames.h"

namespace {

namespace fs = std::filesystem;
using TWrite = TInterruptedGames::TWrite;

const TFileStamp kNow{2026, 12, 16, 10, 0, 0};
const std::string kId(32, 'a');
const std::string kOtherId(32, 'b');

class KeptGames : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("morvane-kept-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    games_.SetFolder(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  TInterruptedGames::TFollowed Follow(TMatchState state, const TGameId& id = kId, bool resumes = true) {
    return games_.Follow(state, {id, secret_}, resumes, "Boris", kNow);
  }

  fs::path folder_;
  TInterruptedGames games_;
  std::vector<std::uint8_t> secret_ = std::vector<std::uint8_t>(32, 7);
};

TEST_F(KeptGames, KeptFromTheStartOnlyWhereThePeerResumesGames) {
  const struct {
    const char* what;
    bool resumes;
    TGameId id;
    bool kept;
  } cases[] = {
      {"a peer that resumes games, a game with an id", true, kId, true},
      {"a peer that does not", false, kId, false},
      {"a game without an id", true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    games_ = TInterruptedGames(folder_);
    EXPECT_EQ(Follow(TMatchState::Running, c.id, c.resumes).writeSoon, c.kept);
    EXPECT_EQ(games_.Keeps(), c.kept);
  }
}

TEST_F(KeptGames, AGameThatEndsTakesItsFileALostLinkLeavesIt) {
  Follow(TMatchState::Running);
  ASSERT_EQ(games_.WriteKept("game 1", std::nullopt, 100), TWrite::Written);
  const fs::path kept = games_.KeptFile();
  EXPECT_TRUE(fs::exists(kept));
  // The game ends as games end: nothing is left behind, and the id is not
  // kept again.
  EXPECT_FALSE(Follow(TMatchState::Idle).withdrawOffer);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(InterruptedIdPath(kept)));
  EXPECT_FALSE(Follow(TMatchState::Running).writeSoon);

  // A new game whose link goes without a save on the way: its file stays.
  Follow(TMatchState::Running, kOtherId);
  ASSERT_EQ(games_.WriteKept("game 2", std::nullopt, 100), TWrite::Written);
  const fs::path left = games_.KeptFile();
  const auto followed = Follow(TMatchState::NotConnected, kOtherId);
  EXPECT_TRUE(followed.withdrawOffer);
  EXPECT_TRUE(fs::exists(left));
  EXPECT_EQ(ReadInterruptedId(left)->id, kOtherId);
  EXPECT_FALSE(games_.Keeps());
}

TEST_F(KeptGames, ALoadThatReplacesTheGameTakesTheOldFileAlong) {
  Follow(TMatchState::Running);
  games_.WriteKept("game 1", std::nullopt, 100);
  const fs::path old = games_.KeptFile();
  // The loaded game runs under a new id: kept anew, the old file gone.
  Follow(TMatchState::Running, kOtherId);
  EXPECT_FALSE(fs::exists(old));
  ASSERT_TRUE(games_.Keeps());
  games_.WriteKept("loaded", std::nullopt, 100);
  EXPECT_EQ(ReadInterruptedId(games_.KeptFile())->id, kOtherId);
}

TEST_F(KeptGames, OnlyWhatChangedIsWritten) {
  Follow(TMatchState::Running);
  EXPECT_EQ(games_.WriteKept("1. e4", std::nullopt, 100), TWrite::Written);
  EXPECT_EQ(games_.WriteKept("1. e4", std::nullopt, 101), TWrite::Unchanged);
  // A half-move: the game's file, not its id file (its time stays).
  EXPECT_EQ(games_.WriteKept("1. e4 e5", std::nullopt, 102), TWrite::Written);
  EXPECT_EQ(ReadInterruptedId(games_.KeptFile())->interruptedAt, 100);
  // New clocks, or a new secret after a restored link: the id file too.
  EXPECT_EQ(games_.WriteKept("1. e4 e5", TKeptClocks{2, 300, 1000, 2000}, 103), TWrite::Written);
  EXPECT_EQ(ReadInterruptedId(games_.KeptFile())->interruptedAt, 103);
  secret_[0] ^= 1;
  Follow(TMatchState::Running);
  EXPECT_EQ(games_.WriteKept("1. e4 e5", TKeptClocks{2, 300, 1000, 2000}, 104), TWrite::Written);
  EXPECT_EQ(ReadInterruptedId(games_.KeptFile())->secret, secret_);
  // A folder that cannot be written to.
  fs::remove_all(folder_);
  std::ofstream(folder_) << "a file where the folder was";
  EXPECT_EQ(games_.WriteKept("1. e4 e5 2. Nf3", std::nullopt, 105), TWrite::Failed);
  fs::remove(folder_);
}

TEST_F(KeptGames, TheFinalSaveOfALostLink) {
  // A kept game is saved once more in its own file, under its id.
  Follow(TMatchState::Running);
  games_.WriteKept("game", std::nullopt, 100);
  const fs::path kept = games_.KeptFile();
  auto save = games_.EndWithLink({kId, secret_}, "Boris", kNow);
  EXPECT_EQ(save.file, kept);
  EXPECT_EQ(save.id, kId);
  EXPECT_EQ(save.secret, secret_);
  EXPECT_FALSE(games_.Keeps());
  // A game never kept (the link went before the peer's hello) gets a new
  // file; under its id unless that game has ended here.
  save = games_.EndWithLink({kOtherId, secret_}, "Boris", kNow);
  EXPECT_NE(save.file, kept);
  EXPECT_EQ(save.id, kOtherId);
  save = games_.EndWithLink({kOtherId, secret_}, "Boris", kNow);
  EXPECT_TRUE(save.id.empty());
  EXPECT_TRUE(games_.EndWithLink({"", {}}, "Boris", kNow).id.empty());
}

TEST_F(KeptGames, OfferedByProofOrByNickAndRetiredWhenAPeerLoadsIt) {
  fs::create_directories(folder_);
  const auto put = [&](const std::string& name, const TInterruptedId& id) {
    const fs::path file = folder_ / name;
    std::ofstream(file) << "x";
    if (!id.id.empty()) EXPECT_TRUE(WriteInterruptedId(file, id));
    return file;
  };
  const fs::path proven = put("Boris_2026-01-01_10-00-00.mrv", {kId, 200, std::nullopt, secret_});
  // A game of the first version's id file, which kept no secret.
  const fs::path older = put("Boris_2026-01-02_10-00-00.mrv", {});
  std::ofstream(InterruptedIdPath(older))
      << "morvane-interrupted 1\nid " << kOtherId << "\ninterrupted 300\n";
  const fs::path byNick = put("Boris_2025-01-01_10-00-00.mrv", {});
  const std::vector<std::uint8_t> link(32, 9);

  // The peer (the joiner) holds the proven game.
  const std::vector<std::string> peerTags =
      OwnOfferTags(std::vector<TInterruptedId>{{kId, 1, std::nullopt, secret_}}, 'J', link);
  games_.OwnTags('H', link);
  EXPECT_EQ(games_.SharedWithPeer(peerTags, 'H', link), proven);
  // A stranger's list, or ours sent back, names nothing.
  EXPECT_EQ(games_.SharedWithPeer(PaddedOfferTags({}), 'H', link), std::nullopt);
  EXPECT_EQ(games_.SharedWithPeer(games_.OwnTags('H', link), 'H', link), std::nullopt);
  // By nick, only the game without an id.
  EXPECT_EQ(games_.ByNick("Boris"), byNick);

  // The peer loads the game: the tag of its load retires our copy.
  EXPECT_TRUE(games_.RetireLoadedByPeer(LoadTag(secret_, 'H', link), 'J', link).empty()) << "our own tag";
  EXPECT_EQ(games_.RetireLoadedByPeer(LoadTag(secret_, 'J', link), 'J', link), std::vector<fs::path>{proven});
  EXPECT_FALSE(fs::exists(proven));
  EXPECT_TRUE(fs::exists(folder_ / "resumed" / proven.filename()));
}

}  // namespace
