// File names of saved games: the extension rule of the file dialogs, nicks
// made safe for a file name, and the interrupted games found again by nick
// and by the id kept beside them.
#include "game/SaveFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The extension is added unless its exact text already occurs somewhere in the last path
// component. Both '/' and '\\' end a folder, so "hry.mrv\\partia" is judged by "partia" alone and
// still gets ".mrv".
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
  // The extension constants carry their own dot, and the rule is the same for either of them.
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
  // size() counts bytes, not letters: the limit of 40 holds twenty two-byte letters. Here the cut
  // falls exactly between two letters, while 39 plus a two-byte letter would make 41 and has to
  // drop back to 39.
  EXPECT_EQ(FileNameNick("ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ").size(), 40u);
}

// Each nick passes through the same cleaning as FileNameNick, and the dots of the date turn into
// hyphens. A date that is empty or not of the expected form is left out together with its hyphen,
// so path characters in it cannot reach the file name.
TEST(SaveFileNames, SuggestedNameOfTheNicksAndTheDate) {
  const struct {
    const char* first;
    const char* second;
    const char* date;
    std::string_view extension;
    const char* name;
  } cases[] = {
      {"Alica", "Boris", "2024.06.11", kPgnExtension, "Alica-Boris-2024-06-11.pgn"},
      {"Ján Šťastný", "a/b", "2024.12.31", kSavedGameExtension, "Ján_Šťastný-a_b-2024-12-31.mrv"},
      {"Alica", "", "2024.06.11", kSavedGameExtension, "Alica-opponent-2024-06-11.mrv"},
      {"Alica", "Boris", "", kSavedGameExtension, "Alica-Boris.mrv"},  // no game date yet
      {"Alica", "Boris", "../../x.y", kPgnExtension, "Alica-Boris.pgn"},
  };
  for (const auto& c : cases) EXPECT_EQ(SuggestedFileName(c.first, c.second, c.date, c.extension), c.name);
}

// The first of the two remembered folders that exists is taken, and an empty path counts as one
// that does not exist. The start folder is the last resort and comes back as given.
TEST(SaveFileNames, DialogFolderIsTheLastUsedThenTheDocuments) {
  const std::filesystem::path here = std::filesystem::temp_directory_path();
  const std::filesystem::path gone = here / "morvane-no-such-folder";
  const std::filesystem::path start = "/start";
  EXPECT_EQ(FileDialogFolder(here, gone, start), here);
  EXPECT_EQ(FileDialogFolder(gone, here, start), here);
  EXPECT_EQ(FileDialogFolder({}, here, start), here);
  EXPECT_EQ(FileDialogFolder(gone, gone, start), start);
  EXPECT_EQ(FileDialogFolder({}, {}, start), start);
}

// Single digits are padded with zeros, 9:05:03 giving "09-05-03", so that names of one nick sort
// by time as plain text. The time uses hyphens because a colon is not allowed in file names
// everywhere.
TEST(SaveFileNames, InterruptedGameName) {
  EXPECT_EQ(InterruptedGameFileName("Boris", {2024, 3, 7, 9, 5, 3}), "Boris_2024-03-07_09-05-03.mrv");
  EXPECT_EQ(InterruptedGameFileName("a/b", {2024, 12, 31, 23, 59, 59}), "a_b_2024-12-31_23-59-59.mrv");
}

// Gives each test an empty folder of its own under the system's temporary directory.
class InterruptedGames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the test alone, without its fixture. Tests of this fixture and of
    // those derived from it therefore need different names if they may run at the same time.
    folder_ =
        fs::temp_directory_path() /
        ("morvane-saves-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an aborted earlier run may have left, since stray files would change what the
    // searches find.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Creates the file, or overwrites one of that name. The temporary stream is closed at the end of
  // its statement, so the file is complete on disk when the path is returned. The content is no
  // real game: the searches tested here go by name and kind of file.
  fs::path Touch(const std::string& name) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "x";
    return path;
  }
  fs::path folder_;
};

// The decoys below carry later stamps than the expected game, so accepting any one of them by
// mistake would change the result.
TEST_F(InterruptedGames, NewestOfTheNickIsFound) {
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), std::nullopt);
  // A folder that does not exist is treated like an empty one, without an exception.
  EXPECT_EQ(NewestInterruptedGame(folder_ / "missing", "Boris"), std::nullopt);
  Touch("Boris_2024-03-07_09-05-03.mrv");
  Touch("Boris_2024-03-07_21-00-00.mrv");
  Touch("Boris_2023-12-31_23-59-59.mrv");
  // What follows "Boris_" must be a stamp and nothing else; a bare prefix match would hand this
  // game to the wrong player.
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

// Stamps are exact only to the second, so two games broken off within one second need different
// names.
TEST_F(InterruptedGames, SameSecondGetsANumberAndSortsAfter) {
  const TFileStamp stamp{2024, 3, 7, 9, 5, 3};
  const fs::path first = NewInterruptedGamePath(folder_, "Boris", stamp);
  EXPECT_EQ(first, folder_ / "Boris_2024-03-07_09-05-03.mrv");
  Touch(first.filename().string());
  // The first name is taken on disk by now, so the same stamp yields "_2" before the extension.
  const fs::path second = NewInterruptedGamePath(folder_, "Boris", stamp);
  EXPECT_EQ(second, folder_ / "Boris_2024-03-07_09-05-03_2.mrv");
  Touch(second.filename().string());
  // The numbered file counts as the newer one. Plain text order agrees, because '.' comes before
  // '_' in ASCII.
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), second);
  EXPECT_TRUE(IsInterruptedGame(folder_, second));
}

// Retiring moves a game into the "resumed" subfolder instead of deleting it. The searches do not
// descend into that subfolder, so the game is no longer found.
TEST_F(InterruptedGames, RetiredGameIsNotOfferedAgain) {
  const fs::path game = Touch("Boris_2024-03-07_09-05-03.mrv");
  EXPECT_TRUE(IsInterruptedGame(folder_, game));
  EXPECT_FALSE(IsInterruptedGame(folder_, Touch("my-game.mrv")));
  // A fitting name is not enough: the file must also lie in the folder asked about.
  EXPECT_FALSE(IsInterruptedGame(folder_ / "other", game));
  ASSERT_TRUE(RetireInterruptedGame(game));
  EXPECT_FALSE(fs::exists(game));
  EXPECT_TRUE(fs::exists(folder_ / "resumed" / game.filename()));
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), std::nullopt);
  // A second game of the same name keeps the first one in the folder.
  Touch(game.filename().string());
  ASSERT_TRUE(RetireInterruptedGame(game));
  // The number in the retired folder is joined with a hyphen, unlike the "_2" given to a new game
  // of the same second.
  EXPECT_TRUE(fs::exists(folder_ / "resumed" / "Boris_2024-03-07_09-05-03-2.mrv"));
}

// An id is exactly 32 lower-case hexadecimal digits; the parser refuses capitals and shorter ones.
constexpr const char* kId = "0123456789abcdef0123456789abcdef";

// 32 bytes, which the id file holds as 64 lower-case hexadecimal digits.
const std::vector<std::uint8_t> kSecret(32, 0xab);

TEST(InterruptedIdFile, WrittenAndReadBack) {
  const std::string secretHex = [] {
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += "ab";
    return hex;
  }();
  const TInterruptedId id{kId, 1765843200, std::nullopt, kSecret};
  // The exact text is compared as well as the round trip, because a change made to writer and
  // reader alike would pass the round trip and still make existing files unreadable.
  EXPECT_EQ(FormatInterruptedId(id),
            "morvane-interrupted 2\nid 0123456789abcdef0123456789abcdef\ninterrupted "
            "1765843200\nsecret " +
                secretHex + "\n");
  EXPECT_EQ(ParseInterruptedId(FormatInterruptedId(id)), id);
  // A timed game keeps its clocks.
  const TInterruptedId timed{kId, 1765843200, TKeptClocks{2, 300, 61000, 7199000}, kSecret};
  EXPECT_EQ(FormatInterruptedId(timed),
            "morvane-interrupted 2\nid 0123456789abcdef0123456789abcdef\ninterrupted "
            "1765843200\nsecret " +
                secretHex + "\nclock 2 300 61000 7199000\n");
  EXPECT_EQ(ParseInterruptedId(FormatInterruptedId(timed)), timed);
  // A file of the first version, which kept no secret, is still read.
  EXPECT_EQ(ParseInterruptedId("morvane-interrupted 1\nid 0123456789abcdef0123456789abcdef\ninterrupted 5\n"
                               "clock 1 30 30000 30000\n"),
            (TInterruptedId{kId, 5, TKeptClocks{1, 30, 30000, 30000}, {}}));
}

// Clocks are optional, so a bad clock line costs only the clocks, whereas a bad id or time refuses
// the whole file. The accepted line has exactly four numbers without leading zeros: the first 1 or
// 2, the second at most 7199, the last two from 0 to 7199000.
TEST(InterruptedIdFile, AClockLineThatCannotBeReadLeavesTheGameUntimed) {
  // The first version of the format is used because it needs no secret line.
  const std::string head = std::string("morvane-interrupted 1\nid ") + kId + "\ninterrupted 5\n";
  const struct {
    const char* line;
    std::optional<TKeptClocks> clocks;
  } cases[] = {
      {"clock 1 30 30000 30000\n", TKeptClocks{1, 30, 30000, 30000}},
      {"clock 2 7199 0 7199000\n", TKeptClocks{2, 7199, 0, 7199000}},
      {"clock 0 300 1 1\n", std::nullopt},
      {"clock 3 300 1 1\n", std::nullopt},
      {"clock 2 7200 1 1\n", std::nullopt},
      {"clock 2 300 7199001 1\n", std::nullopt},
      {"clock 2 300 -1 1\n", std::nullopt},
      {"clock 2 300 1\n", std::nullopt},
      {"clock 2 300 1 1 1\n", std::nullopt},
      {"clock 2 300 01 1\n", std::nullopt},
      {"clock 1/300 120000 90000\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<TInterruptedId> read = ParseInterruptedId(head + c.line);
    // The loop must stop here on failure, since the next line dereferences the result.
    ASSERT_TRUE(read.has_value()) << c.line;
    EXPECT_EQ(read->clocks, c.clocks) << c.line;
  }
}

// The version line comes first; then id, time and, in version 2, secret must each occur exactly
// once, in any order. Unknown lines are skipped, which lets later additions be read. Every line
// must end in a bare newline, so a file cut off in its last line is refused rather than read with
// a shortened number.
TEST(InterruptedIdFile, OnlyTheFormatIsRead) {
  const std::string head = "morvane-interrupted 2\n";
  const std::string id = std::string("id ") + kId + "\n";
  const std::string secret = "secret " + std::string(64, 'e') + "\n";
  // Holds the time and the secret together. Cases that spoil one of the two build their text from
  // "atOnly" or "secret" instead, so that just one thing is wrong in each.
  const std::string at = "interrupted 1765843200\n" + secret;
  const std::string atOnly = "interrupted 1765843200\n";
  const struct {
    const char* name;
    std::string text;
    bool read;
  } cases[] = {
      {"the lines in another order", head + at + id, true},
      {"a later addition is passed over", head + id + "rated yes\n" + at, true},
      {"empty", "", false},
      {"another first line", "morvane-interrupted 3\n" + id + at, false},
      {"the first version, without a secret", "morvane-interrupted 1\n" + id + atOnly, true},
      {"the first version's secret line is not its own", "morvane-interrupted 1\n" + id + at, true},
      {"no secret", head + id + atOnly, false},
      {"two secrets", head + id + at + secret, false},
      {"a secret too short", head + id + atOnly + "secret " + std::string(62, 'e') + "\n", false},
      {"a secret in capitals", head + id + atOnly + "secret " + std::string(64, 'E') + "\n", false},
      {"no first line", id + at, false},
      {"no id", head + at, false},
      {"no time", head + id + secret, false},
      {"two ids", head + id + id + at, false},
      {"an id in capitals", head + "id 0123456789ABCDEF0123456789ABCDEF\n" + at, false},
      {"an id too short", head + "id 0123456789abcdef\n" + at, false},
      {"an id with a space after", head + "id " + kId + " \n" + at, false},
      {"a negative time", head + id + secret + "interrupted -5\n", false},
      {"a time with letters", head + id + secret + "interrupted 12x\n", false},
      {"a time with a leading zero", head + id + secret + "interrupted 012\n", false},
      {"a time beyond 64 bits", head + id + secret + "interrupted 99999999999999999999\n", false},
      {"an empty time", head + id + secret + "interrupted \n", false},
      {"the last line without its end", head + id + secret + "interrupted 1765843200", false},
      {"Windows line ends", "morvane-interrupted 2\r\n" + id + at, false},
      {"far too long", head + id + at + std::string(5000, '#') + "\n", false},
  };
  // Only acceptance is checked here; the values read are compared in the tests above.
  for (const auto& c : cases) EXPECT_EQ(ParseInterruptedId(c.text).has_value(), c.read) << c.name;
}

class InterruptedGamesById : public InterruptedGames {
 protected:
  // A game file with an id file beside it.
  fs::path Game(const std::string& name, const std::string& id, std::int64_t at) {
    const fs::path game = Touch(name);
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a path.
    EXPECT_TRUE(WriteInterruptedId(game, {id, at, std::nullopt, kSecret}));
    return game;
  }
};

// A game is listed when its name fits the pattern, the game file exists and its id file can be
// read. Order follows the time in the id file, and equal times are settled by the later name.
TEST_F(InterruptedGamesById, ListedNewestFirstAndOnlyWithTheirGames) {
  EXPECT_TRUE(InterruptedGamesWithIds(folder_ / "missing").empty());
  const std::string other = "fedcba9876543210fedcba9876543210";
  const fs::path older = Game("Boris_2024-03-07_09-05-03.mrv", kId, 100);
  const fs::path newer = Game("Eva_2024-03-01_10-00-00.mrv", other, 200);  // the id's time counts
  const fs::path sameTime = Game("Eva_2024-03-02_10-00-00.mrv", other, 200);
  Touch("Boris_2024-03-08_09-05-03.mrv");  // no id: found by nick only
  // Written directly under the full game name plus ".id", as there is no game to pass to the
  // helper. Its time of 900 would put it ahead of the expected three if it were listed.
  std::ofstream(folder_ / "Boris_2024-03-09_09-05-03.mrv.id")
      << FormatInterruptedId({kId, 900, std::nullopt, kSecret});  // no game
  const fs::path damaged = Touch("Boris_2024-03-10_09-05-03.mrv");
  std::ofstream(InterruptedIdPath(damaged)) << "morvane-interrupted 1\nid zz\n";
  WriteInterruptedId(Touch("my-game.mrv"), {kId, 999, std::nullopt, kSecret});  // not an interrupted game

  const std::vector<TInterruptedGame> games = InterruptedGamesWithIds(folder_);
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].file, sameTime);
  EXPECT_EQ(games[1].file, newer);
  EXPECT_EQ(games[2].file, older);
  EXPECT_EQ(games[2].id, (TInterruptedId{kId, 100, std::nullopt, kSecret}));
  // The secret in it is the player's alone.
  EXPECT_EQ(fs::status(InterruptedIdPath(older)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadInterruptedId(damaged), std::nullopt);

  // By nick, a game with an id is left out on request; one with a damaged
  // id file stays findable by nick.
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris"), damaged);
  // With false, games whose id can be read are skipped. The damaged one has no readable id, so it
  // still counts, and nobody loses a game to a broken id file.
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris", false), damaged);
  fs::remove(damaged);
  EXPECT_EQ(NewestInterruptedGame(folder_, "Boris", false), folder_ / "Boris_2024-03-08_09-05-03.mrv");
  // By nick the stamp in the name decides, not the id's time: March 2 beats March 1, although both
  // ids say 200.
  EXPECT_EQ(NewestInterruptedGame(folder_, "Eva"), sameTime);
  EXPECT_EQ(NewestInterruptedGame(folder_, "Eva", false), std::nullopt);
}

// The game and its id file must move or vanish together; an id left behind could attach itself to
// a later game of the same name.
TEST_F(InterruptedGamesById, RetiredAndRemovedWithTheirIds) {
  const fs::path game = Game("Boris_2024-03-07_09-05-03.mrv", kId, 100);
  // Written again in place: one id file, the newer time.
  ASSERT_TRUE(WriteInterruptedId(game, {kId, 150, std::nullopt, kSecret}));
  EXPECT_EQ(ReadInterruptedId(game), (TInterruptedId{kId, 150, std::nullopt, kSecret}));
  ASSERT_TRUE(RetireInterruptedGame(game));
  EXPECT_FALSE(fs::exists(InterruptedIdPath(game)));
  EXPECT_EQ(ReadInterruptedId(folder_ / "resumed" / game.filename()),
            (TInterruptedId{kId, 150, std::nullopt, kSecret}));
  // A second game of the name: its id goes with it to the numbered name.
  Game(game.filename().string(), kId, 300);
  ASSERT_TRUE(RetireInterruptedGame(game));
  EXPECT_EQ(ReadInterruptedId(folder_ / "resumed" / "Boris_2024-03-07_09-05-03-2.mrv"),
            (TInterruptedId{kId, 300, std::nullopt, kSecret}));
  EXPECT_TRUE(InterruptedGamesWithIds(folder_).empty());

  const fs::path ended = Game("Eva_2024-03-01_10-00-00.mrv", kId, 100);
  ASSERT_TRUE(RemoveInterruptedGame(ended));
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(InterruptedIdPath(ended)));
  // Removing a game that is already gone counts as success, so the call may be repeated.
  EXPECT_TRUE(RemoveInterruptedGame(ended)) << "nothing left to remove";
  // An id file that cannot be written leaves nothing behind.
  EXPECT_FALSE(WriteInterruptedId(folder_ / "missing" / "x.mrv", {kId, 1, std::nullopt, kSecret}));
}

// Both sides run the rule on their own games and the other's list and must
// come to the same game; nobody else can tell a game in a list.
TEST(SharedInterruptedGame, TheSameGameOnBothSides) {
  // Builds a game whose id and secret are told apart by one digit and one byte value. The time
  // stays 0 because the rule takes the order from the list, not from the times.
  const auto game = [](char digit, std::uint8_t secret) {
    return TInterruptedId{std::string(32, digit), 0, std::nullopt, std::vector<std::uint8_t>(32, secret)};
  };
  const TInterruptedId a = game('a', 1), b = game('b', 2), c = game('c', 3), d = game('d', 4);
  const TInterruptedId unproven{std::string(32, 'e'), 0, std::nullopt, {}};
  // Both sides must use the same link value, since the tags depend on it.
  const std::vector<std::uint8_t> link(32, 9);
  const struct {
    const char* name;
    std::vector<TInterruptedId> host, joiner;  // newest first
    std::optional<TGameId> shared;
  } cases[] = {
      {"nothing held", {}, {}, std::nullopt},
      {"nothing in common: a stranger, or a game the other side resumed", {a}, {b}, std::nullopt},
      {"the one in common", {a, b}, {c, b}, b.id},
      // Each side's newest differs: the host's order decides.
      {"the host's first of those in common", {b, a}, {a, d, b}, b.id},
      {"the host's first, whatever the joiner's order", {c, a}, {a, c}, c.id},
      {"a game without a secret (an older file) is offered to nobody",
       {unproven, a},
       {unproven},
       std::nullopt},
  };
  // Inside the loop "c" is the test case and hides the game "c" above.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hostTags = OwnOfferTags(c.host, 'H', link);
    const auto joinerTags = OwnOfferTags(c.joiner, 'J', link);
    // The list always has the full length, even for a side holding no games, so its size does not
    // reveal how many there are.
    EXPECT_EQ(hostTags.size(), kMaxOfferedIds);
    // Each side passes its own games, the other's tags and its own letter. With host {b, a} and
    // joiner {a, d, b}, a and b are both shared. The host takes b as the first of its own games
    // found in the joiner's tags; the joiner reaches b by following the order of the host's tags,
    // so that order must be kept in transit.
    EXPECT_EQ(SharedInterruptedGame(c.host, joinerTags, 'H', link), c.shared);
    EXPECT_EQ(SharedInterruptedGame(c.joiner, hostTags, 'J', link), c.shared);
    // A list sent back to its sender names nothing there.
    EXPECT_EQ(SharedInterruptedGame(c.host, hostTags, 'H', link), std::nullopt);
    // Nor does the joiner's list of another link.
    EXPECT_EQ(SharedInterruptedGame(c.host, OwnOfferTags(c.joiner, 'J', std::vector<std::uint8_t>(32, 8)),
                                    'H', link),
              std::nullopt);
  }
}

}  // namespace
