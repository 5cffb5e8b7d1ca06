// The settings file: the lookup with its quirks, the checks on reading, and
// the file the program writes reading back to the same settings.
#include "core/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/BoardSettings.h"
#include "rules/Board.h"

namespace {

// The joined text is a std::string because one row gets it from JoinLines at run time. The name is
// printed when a row fails.
struct TextCase {
  const char* name;
  std::string joined;
  const char* key;
  std::string expected;
};

// SettingText searches for the key as plain text, with no notion of where a setting begins. In
// "nick = join_port = 1;join_port = 2;" the first hit lies inside the nick's value, so the answer
// is 1 and not 2. JoinLines puts nothing in place of a line break, so a line that lacks its
// semicolon swallows the next one up to the next semicolon.
TEST(SettingsLookup, TextValues) {
  const TextCase cases[] = {
      {"plain", "nick = Jano;create_port = 7000;", "create_port", "7000"},
      {"spaces skipped after the equals sign", "nick =    Jano;", "nick", "Jano"},
      {"value stops at the first semicolon", "nick = a;b;", "nick", "a"},
      {"missing key gives empty text", "nick = Jano;", "join_port", ""},
      {"key without equals sign is missing", "nick", "nick", ""},
      {"value without semicolon runs to the end", "nick = Jano", "nick", "Jano"},
      {"first occurrence wins, even inside a value", "nick = join_port = 1;join_port = 2;", "join_port", "1"},
      {"joined lines run on without a semicolon", JoinLines("nick = Jano\r\ncreate_port = 1;\r\n"), "nick",
       "Janocreate_port = 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingText(c.joined, c.key), c.expected) << c.name;
}

// A value counts only if the whole text is one decimal number with at most one sign that fits in
// 32 bits: a trailing space, a hex prefix or 2147483648 gives nullopt. The value -2 is refused
// too, although -7 and INT32_MIN are accepted, so no setting can use -2 as a real value.
TEST(SettingsLookup, IntegerValues) {
  const struct {
    std::string value;
    std::optional<int32_t> expected;
  } cases[] = {
      {"5", 5},
      {"-7", -7},
      {"+7", 7},
      {"0", 0},
      {"-2", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"7 ", std::nullopt},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"+-3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingInt("threats = " + c.value + ";", "threats"), c.expected) << "value '" << c.value << "'";
  // A missing key gives the same nullopt as a malformed number, so a caller cannot tell the two
  // apart and treats both alike.
  EXPECT_EQ(SettingInt("hints = 1;", "threats"), std::nullopt);
}

TEST(SettingsShell, ConnectionTextsLanguageAndWindow) {
  TShellSettings s;
  // Texts that are too long are cut, not refused: the 24 digits of the nick shrink to 20 and the
  // seven digits of create_port to five.
  ReadShellSettings(
      "nick = 123456789012345678901234;create_port = 1234567;join_ip_address = 2001:db8:100:200::7;"
      "join_port = 80;language = sk;window_x = -5;window_y = 300;port_mapping = 0;",
      s);
  EXPECT_EQ(s.nick, "12345678901234567890");
  EXPECT_EQ(s.createPort, "12345");
  // An IPv6 address or a host name is longer than a dotted IPv4 address.
  EXPECT_EQ(s.joinIpAddress, "2001:db8:100:200::7");
  EXPECT_EQ(s.joinPort, "80");
  EXPECT_EQ(s.language, "sk");
  // A negative position is valid, unlike a negative size, so it must not be taken for a missing
  // one.
  EXPECT_EQ(s.windowX, -5);
  EXPECT_EQ(s.windowY, 300);
  // A file of an older version keeps no size: the window takes its designed one.
  EXPECT_FALSE(s.windowWidth.has_value());
  EXPECT_FALSE(s.windowHeight.has_value());
  EXPECT_FALSE(s.windowMaximized);
  EXPECT_FALSE(s.portMapping);
  // The address is cut where the longest host name ends.
  ReadShellSettings("join_ip_address = " + std::string(300, 'a') + ";", s);
  // The expected text is built from the constant, so the 300 letters in the input must stay more
  // than kIpAddressBytes for this to exercise the cut.
  EXPECT_EQ(s.joinIpAddress, std::string(kIpAddressBytes, 'a'));
}

// The nick's limit counts bytes, not characters. A plain cut of the first text at 20 would keep
// \xC4 without its second byte, which is broken UTF-8, so the whole character goes and 19 bytes
// remain.
TEST(SettingsShell, NickCutNeverSplitsACharacter) {
  TShellSettings s;
  // 19 bytes, then a two-byte character across the 20-byte limit.
  ReadShellSettings("nick = 1234567890123456789\xC4\x8D;", s);
  EXPECT_EQ(s.nick, "1234567890123456789");
  // Here 18 digits and the two-byte character make exactly 20 bytes, so nothing is cut.
  ReadShellSettings("nick = 123456789012345678\xC4\x8D;", s);
  EXPECT_EQ(s.nick, "123456789012345678\xC4\x8D");
}

// Each row fails in its own way: no keys at all, a language in the wrong case with the refused -2,
// an unknown language with a fraction, and sizes that are zero or negative. A bad value ends up
// the same as an absent one.
TEST(SettingsShell, EmptyOrOddFileGivesEmptyTextsEnglishAndNoMove) {
  const struct {
    const char* joined;
  } cases[] = {{""},
               {"language = SK;window_x = -2;"},
               {"language = fr;window_y = 1.5;"},
               {"window_width = 0;window_height = -40;window_maximized = 0;"}};
  for (const auto& c : cases) {
    TShellSettings s;
    // Set to something other than the expected result, so the check below proves that reading
    // resets the language to English and does not just leave it alone.
    s.language = "sk";
    ReadShellSettings(c.joined, s);
    EXPECT_EQ(s.nick, "") << c.joined;
    EXPECT_EQ(s.createPort, "") << c.joined;
    EXPECT_EQ(s.joinPort, "") << c.joined;
    EXPECT_EQ(s.language, "en") << c.joined;
    EXPECT_FALSE(s.windowX.has_value()) << c.joined;
    EXPECT_FALSE(s.windowY.has_value()) << c.joined;
    EXPECT_FALSE(s.windowWidth.has_value()) << c.joined;
    EXPECT_FALSE(s.windowHeight.has_value()) << c.joined;
    EXPECT_FALSE(s.windowMaximized) << c.joined;
    EXPECT_TRUE(s.portMapping) << "on unless the file turns it off: " << c.joined;
  }
}

// Get picks the one field a row checks, so fields of different types share a table. It returns
// int64_t because a colour of 0xFFFFFFFF has to stay positive in the comparison.
TEST(SettingsBoard, ChecksOnReading) {
  using Get = std::function<int64_t(const TBoardSettings&)>;
  const Get threats = [](const TBoardSettings& b) { return b.showThreats; };
  const Get promotion = [](const TBoardSettings& b) { return b.promotionPiece; };
  const Get notation = [](const TBoardSettings& b) { return b.notation; };
  const Get mode = [](const TBoardSettings& b) { return b.terms.timeMode; };
  // The record keeps the limit as one total in seconds. TTimeLimit::Of splits it again, so minutes
  // and seconds can be checked apart.
  const Get minutes = [](const TBoardSettings& b) { return TTimeLimit::Of(b.terms.limitSeconds).minutes; };
  const Get seconds = [](const TBoardSettings& b) { return TTimeLimit::Of(b.terms.limitSeconds).seconds; };
  const Get color1 = [](const TBoardSettings& b) { return b.color1; };
  const Get animate = [](const TBoardSettings& b) { return b.animateMoves; };
  // The checks on the time limit depend on the mode: 3 minutes is kept in mode 0 but becomes 5 in
  // mode 2. In mode 1, 200 minutes becomes 0, and the 10 seconds left are then too short and
  // become 30, while the same 10 seconds stand beside 2 minutes. Threats of 256 gives 0 although 7
  // gives 1. In "forbid_threats = 0;threats = 1;" the search for threats hits the longer key first
  // and reads 0.
  const struct {
    const char* joined;
    Get field;
    int64_t expected;
  } cases[] = {
      {"threats = 256;", threats, 0},
      {"threats = 7;", threats, 1},
      {"threats = -2;", threats, 1},
      {"forbid_threats = 0;threats = 1;", threats, 0},
      {"promotion = 0;", promotion, 4},
      {"promotion = 5;", promotion, 4},
      {"promotion = 1;", promotion, 1},
      {"motion = 0;promotion = 2;", promotion, 2},
      {"motion = 0;promotion = 2;", animate, 0},
      {"promotion = 0;motion = 1;", animate, 0},  // "motion" is found inside "promotion"
      {"notation = 3;", notation, 1},
      {"notation = 0;", notation, 0},
      {"time_limit = 3;", mode, 0},
      {"time_limit = 2;time_limit_min = 3;", minutes, 5},
      {"time_limit = 2;time_limit_min = 120;", minutes, 5},
      {"time_limit = 2;time_limit_min = 119;", minutes, 119},
      {"time_limit = 0;time_limit_min = 200;", minutes, 5},
      {"time_limit = 0;time_limit_min = 3;", minutes, 3},
      {"time_limit = 1;time_limit_min = 200;time_limit_sec = 10;", minutes, 0},
      {"time_limit = 1;time_limit_min = 200;time_limit_sec = 10;", seconds, 30},
      {"time_limit = 1;time_limit_min = 0;time_limit_sec = 45;", seconds, 45},
      {"time_limit = 1;time_limit_min = 0;time_limit_sec = 60;", seconds, 30},
      {"time_limit = 1;time_limit_min = 2;time_limit_sec = 10;", seconds, 10},
      {"time_limit = 1;time_limit_min = 2;time_limit_sec = 10;", minutes, 2},
      {"time_limit = 1;", seconds, 30},
      {"time_limit = 2;time_limit_min = 7;time_limit_sec = 60;", seconds, 0},
      {"time_limit = 0;time_limit_sec = 59;", seconds, 59},
      {"color1 = 255;", color1, 255},
      {"color1 = -1;", color1, 0xFFFFFFFF},
      {"color1 = blue;", color1, RGB(136, 117, 183)},
  };
  for (const auto& c : cases) {
    // A fresh record for each row, so a refused value shows the default and not what an earlier
    // row left.
    TBoardSettings board;
    ReadBoardSettings(c.joined, board);
    EXPECT_EQ(c.field(board), c.expected) << c.joined;
  }
}

// Give each field a value other than its default: a field left at its default would read back
// right even if its key were never written.
TEST(SettingsFile, WrittenFileReadsBackToTheSameSettings) {
  TShellSettings shell;
  shell.nick = "Ján Novák";
  shell.createPort = "1024";
  shell.joinIpAddress = "10.0.0.1";
  shell.joinPort = "65535";
  shell.language = "sk";
  shell.portMapping = false;
  shell.onlySecureLinks = true;
  // A folder whose name holds other keys: read back whole all the same.
  shell.fileFolder = "/home/ján/notation = 2/threats";
  // The password holds a text found nowhere else in the settings, so searching the output for it
  // is conclusive.
  shell.ice = {"stun.example.org:3478 [2001:db8::1]:19302", "turn.example.org:3478", "ján", "s3cret=;pass"};
  TBoardSettings board;
  board.color1 = RGB(1, 2, 3);
  board.color2 = 0xFFFFFFFF;
  board.showThreats = false;
  board.showHints = false;
  board.showLastMove = false;
  // Together with promotionPiece this guards the order of writing. If promotion came before
  // motion, the search for motion would hit inside promotion and read 2, and the animation would
  // come back switched on.
  board.animateMoves = false;
  board.showCoordinates = false;
  board.showCaptured = false;
  board.checkNotice = false;
  board.chatSounds = false;
  board.moveSounds = false;
  board.promotionPiece = 2;
  // If the folder were written ahead of this key, the lookup would find "notation = 2/threats"
  // first, which is no integer, and the 2 would not be read.
  board.notation = 2;
  board.terms.timeMode = 1;
  // The total is 187 seconds, 3 minutes and 7 seconds. Both parts must survive for it to come back
  // equal.
  board.terms.limitSeconds = 3 * 60 + 7;
  board.terms.threatsForbidden = true;
  board.terms.serverChoosesColours = false;

  const std::string text = FormatSettings(shell, board, {-20, 700, 1000, 640, true});
  // 34 lines, each "key = value;" ended by CR LF; never the TURN password.
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  std::size_t lines = 0;
  // The search resumes two characters on, past the CR LF just counted. A new setting in the file
  // changes the count checked below.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    EXPECT_EQ(text[at - 1], ';');
    ++lines;
  }
  EXPECT_EQ(lines, 34u);
  // With a start position of 0, rfind can match only at the very beginning, so this checks how the
  // file starts.
  EXPECT_EQ(text.rfind("nick = Ján Novák;\r\ncreate_port = 1024;\r\n", 0), 0u);
  // Colours are written as signed numbers, so 0xFFFFFFFF appears as -1. The leading CR LF ties the
  // match to the start of a line.
  EXPECT_NE(text.find("\r\ncolor2 = -1;\r\nthreats = 0;\r\n"), std::string::npos);

  const std::string joined = JoinLines(text);
  TShellSettings shellBack;
  ReadShellSettings(joined, shellBack);
  TBoardSettings back;
  ReadBoardSettings(joined, back);
  EXPECT_EQ(shellBack.nick, shell.nick);
  EXPECT_EQ(shellBack.createPort, shell.createPort);
  EXPECT_EQ(shellBack.joinIpAddress, shell.joinIpAddress);
  EXPECT_EQ(shellBack.joinPort, shell.joinPort);
  EXPECT_EQ(shellBack.language, shell.language);
  EXPECT_EQ(shellBack.portMapping, shell.portMapping);
  EXPECT_EQ(shellBack.onlySecureLinks, shell.onlySecureLinks);
  EXPECT_EQ(shellBack.fileFolder, shell.fileFolder);
  EXPECT_EQ(shellBack.ice.stunServers, shell.ice.stunServers);
  EXPECT_EQ(shellBack.ice.turnServer, shell.ice.turnServer);
  EXPECT_EQ(shellBack.ice.turnUser, shell.ice.turnUser);
  // The settings file does not carry the password, so after reading it is empty and not the one
  // set above.
  EXPECT_EQ(shellBack.ice.turnPassword, "");
  EXPECT_EQ(shellBack.windowX, -20);
  EXPECT_EQ(shellBack.windowY, 700);
  EXPECT_EQ(shellBack.windowWidth, 1000);
  EXPECT_EQ(shellBack.windowHeight, 640);
  EXPECT_TRUE(shellBack.windowMaximized);
  EXPECT_EQ(back.color1, board.color1);
  EXPECT_EQ(back.color2, board.color2);
  EXPECT_EQ(back.showThreats, board.showThreats);
  EXPECT_EQ(back.showHints, board.showHints);
  EXPECT_EQ(back.showLastMove, board.showLastMove);
  EXPECT_EQ(back.animateMoves, board.animateMoves);
  EXPECT_EQ(back.showCoordinates, board.showCoordinates);
  EXPECT_EQ(back.showCaptured, board.showCaptured);
  EXPECT_EQ(back.checkNotice, board.checkNotice);
  EXPECT_EQ(back.chatSounds, board.chatSounds);
  EXPECT_EQ(back.moveSounds, board.moveSounds);
  EXPECT_EQ(back.promotionPiece, board.promotionPiece);
  EXPECT_EQ(back.notation, board.notation);
  EXPECT_EQ(back.terms.timeMode, board.terms.timeMode);
  EXPECT_EQ(back.terms.limitSeconds, board.terms.limitSeconds);
  EXPECT_EQ(back.terms.threatsForbidden, board.terms.threatsForbidden);
  EXPECT_EQ(back.terms.serverChoosesColours, board.terms.serverChoosesColours);
}

// A folder name that the file cannot hold as a value is not kept: the next
// run opens the dialogs in the documents folder instead.
TEST(SettingsFile, AFolderTheFileCannotHoldIsLeftOut) {
  // A semicolon would end the value early, giving "/home/a". JoinLines would drop either line
  // break and give "/home/ab", a different folder. An empty text is better than a wrong path.
  for (const char* folder : {"/home/a;b", "/home/a\nb", "/home/a\rb"}) {
    TShellSettings shell;
    shell.fileFolder = folder;
    TShellSettings back;
    ReadShellSettings(JoinLines(FormatSettings(shell, TBoardSettings{}, {})), back);
    EXPECT_EQ(back.fileFolder, "") << folder;
  }
}

// The servers of games by invitation code: a file of an older version keeps
// the default STUN servers, a list the player emptied stays empty, and a
// text the file cannot hold is left out.
TEST(SettingsFile, InvitationServersOfOlderAndNewerFiles) {
  const TIceServerSettings defaults;
  // With empty defaults, the first two rows below could not tell an absent key from an emptied
  // one.
  EXPECT_FALSE(defaults.stunServers.empty());
  // SettingText gives empty text both for a missing key and for an empty value, so that alone
  // cannot decide here: only a missing key may leave the defaults in place.
  const struct {
    const char* joined;
    TIceServerSettings expected;
  } cases[] = {
      {"nick = Jano;only_secure_links = 1;file_folder = ;", defaults},
      {"ice_stun_servers = ;ice_turn_server = ;ice_turn_user = ;", {"", "", "", ""}},
      {"ice_stun_servers = a.example:1 b.example;ice_turn_server = t.example:5349;ice_turn_user = me;",
       {"a.example:1 b.example", "t.example:5349", "me", ""}},
  };
  for (const auto& c : cases) {
    TShellSettings shell;
    ReadShellSettings(c.joined, shell);
    EXPECT_EQ(shell.ice, c.expected) << c.joined;
  }
  TShellSettings odd;
  // Each of the three texts holds a semicolon or a line break. They are dropped whole, not
  // trimmed, and the STUN key must still be written with an empty value, or the default servers
  // would come back.
  odd.ice = {"a.example;b", "t.example\r\n", "x;y", ""};
  TShellSettings back;
  ReadShellSettings(JoinLines(FormatSettings(odd, TBoardSettings{}, {})), back);
  // The outer parentheses are needed: without them the macro would take the commas inside the
  // braces as separators of its own arguments.
  EXPECT_EQ(back.ice, (TIceServerSettings{"", "", "", ""}));
}

// Gives each test an empty folder of its own under the system's temporary folder, named after the
// test so that the tests do not share files.
class SettingsFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("morvane-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run may have left under the same name. A folder that does not exist
    // is no error here.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(SettingsFileOnDisk, ReadingJoinsLinesAndTreatsUnreadableAsMissing) {
  {
    // Binary mode keeps CR and LF exactly as given on every platform. The enclosing block closes
    // the file, so its content is written out before it is read.
    std::ofstream file(Path("settings.cfg"), std::ios::binary);
    file << "nick = Jano;\r\ncreate_port\n = 7000;\r\n";
  }
  EXPECT_EQ(ReadJoinedFile(Path("settings.cfg")), "nick = Jano;create_port = 7000;");
  { std::ofstream empty(Path("empty.cfg")); }
  // An empty file was read successfully, so it gives empty text, while a missing one gives
  // nullopt.
  EXPECT_EQ(ReadJoinedFile(Path("empty.cfg")), "");
  EXPECT_EQ(ReadJoinedFile(Path("missing.cfg")), std::nullopt);
  // On some systems a folder can be opened like a file and fails only when read, so a successful
  // open is not enough.
  std::filesystem::create_directory(Path("folder.cfg"));
  EXPECT_EQ(ReadJoinedFile(Path("folder.cfg")), std::nullopt);
}

// The TURN password lives in a file of its own that only the player may
// read; an empty password leaves no file behind.
TEST_F(SettingsFileOnDisk, TurnPasswordIsKeptOwnerOnly) {
  const std::string path = Path(kTurnPasswordFileName);
  EXPECT_EQ(ReadTurnPassword(path), "");
  // The semicolon and the space survive because this file holds the bare password and not a "key =
  // value;" line.
  ASSERT_TRUE(WriteTurnPassword(path, "pa ss;word"));
  EXPECT_EQ(ReadTurnPassword(path), "pa ss;word");
  // The mask leaves the nine read, write and execute bits, which must be exactly read and write
  // for the owner.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Writing an empty password has to remove the file made above, or the old password would still
  // be read.
  ASSERT_TRUE(WriteTurnPassword(path, ""));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(ReadTurnPassword(path), "");
}

// The record starts from the board's own defaults and the terms', so a file
// without a key leaves the board and the terms as they were created, and a
// copy there and back is exact.
TEST(BoardSettingsRecord, DefaultsAndCopiesMatchTheBoard) {
  TBoard board;
  TDisplaySettings display;
  TGameTerms terms;
  // This fails when a default in TBoardSettings drifts from the one in the board, the display or
  // the terms, so change them together.
  EXPECT_EQ(BoardSettingsOf(board, display, terms), TBoardSettings{});
  TBoardSettings changed;
  changed.color2 = 0xFFFFFFFF;
  changed.moveSounds = false;
  changed.terms.limitSeconds = 5 * 60 + 45;
  changed.terms.serverChoosesColours = false;
  // Spreads the record over all three objects, which BoardSettingsOf then gathers again. A field
  // handled in only one of the two functions would show up as a difference if it was changed
  // above.
  ApplyBoardSettings(changed, board, display, terms);
  EXPECT_EQ(BoardSettingsOf(board, display, terms), changed);
}

}  // namespace
