// The PGN export: its layout, standard algebraic notation from the replayed
// positions, and whole games read back by pgn-extract, which must report no
// error or warning and reach the same final position.
#include "game/Pgn.h"

#include "tests/game/TwoPlayers.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTags =
    "[Event \"Morvane\"]\r\n[Site \"?\"]\r\n[Date \"2024.03.09\"]\r\n[Round \"4\"]\r\n"
    "[White \"Anna\"]\r\n[Black \"Boris\"]\r\n";

// `running`: the game still runs (the matches' part), which leaves its result open.
std::string Export(const TBoard& board, bool running, std::string_view timeControl = "-") {
  const bool white = board.ownColour == kWhite;
  const TPgnExport pgn = WritePgn(PgnGameOf(board, white ? "Anna" : "Boris", white ? "Boris" : "Anna",
                                            "2024.03.09", 4, timeControl, running));
  EXPECT_TRUE(pgn.ok) << "entry " << pgn.badHalfMove;
  return pgn.text;
}

// The move text: what follows the empty line after the tags.
std::string MoveText(const std::string& pgn) { return pgn.substr(pgn.find("\r\n\r\n") + 4); }

TEST(PgnLayout, RunningGameWithOneWhiteMove) {
  TTwoPlayers players;
  players.Play("e2e4");
  // Either side exports the same file.
  for (const TBoard* board : {&players.white, &players.black})
    EXPECT_EQ(Export(*board, players.running),
              std::string(kTags) + "[Result \"*\"]\r\n[TimeControl \"-\"]\r\n\r\n1. e4 *\r\n");
}

TEST(PgnLayout, ResultTokenEndsTheMoveTextAndFillsTheTag) {
  TTwoPlayers players;
  players.Play("f2f3 e7e5 g2g4 d8h4");
  ASSERT_EQ(players.lastOutcome, TOutcome::Checkmate);
  players.End("0-1", true);
  const std::string pgn = Export(players.white, players.running, "1/30");
  EXPECT_NE(pgn.find("[Result \"0-1\"]\r\n[TimeControl \"1/30\"]\r\n"), std::string::npos);
  EXPECT_EQ(MoveText(pgn), "1. f3 e5 2. g4 Qh4# 0-1\r\n");
}

// A pass is the null move with a comment; after a comment Black's move
// carries its number again, so that the text reads as a reader expects.
TEST(PgnLayout, PassesAndTheMoveNumbersAroundTheirComments) {
  const struct {
    const char* name;
    const char* moves;
    const char* result;  // entered after the moves; nullptr: still running
    const char* text;    // the move text written
  } cases[] = {
      {"Black's pass, White's move numbered as always", "e2e4 -- d2d4", nullptr,
       "1. e4 -- {move passed on time} 2. d4 *"},
      {"White's pass, Black's move numbered again", "-- f7f6", nullptr,
       "1. -- {move passed on time} 1... f6 *"},
      {"Black's move numbered again later on", "e2e4 -- d2d4 e7e5 -- g8f6", nullptr,
       "1. e4 -- {move passed on time} 2. d4 e5 3. -- {move passed on time} 3... Nf6 *"},
      // Two passes in a row put the same position up a third time.
      {"Black's pass after White's, drawn by repetition", "-- --", "1/2-1/2",
       "1. -- {move passed on time} 1... -- {move passed on time} 1/2-1/2"},
      {"a pass before the result", "e2e4 e7e5 --", "0-1", "1. e4 e5 2. -- {move passed on time} 0-1"},
      {"a Black move after a pass, then the result", "-- e7e5", "1-0",
       "1. -- {move passed on time} 1... e5 1-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTwoPlayers players;
    players.Play(c.moves);
    if (c.result != nullptr) players.End(c.result, false);
    // Either side writes the same text.
    for (const TBoard* board : {&players.white, &players.black})
      EXPECT_EQ(MoveText(Export(*board, players.running)), std::string(c.text) + "\r\n");
  }
}

TEST(PgnLayout, StandardNotationWhateverTheListsSay) {
  TTwoPlayers players;
  // The knights on b1 and f3 can both go to d2: the file tells them apart.
  // Check marks come from the position, castling is written as such.
  players.Play("d2d4 e7e5 g1f3 f8b4 b1d2 g8f6 e2e3 e8g8 f1d3 b4d2 e1d2 f6e4 d2e2 e4f2 e2f2 d8h4");
  EXPECT_EQ(
      MoveText(Export(players.white, players.running)),
      "1. d4 e5 2. Nf3 Bb4+ 3. Nbd2 Nf6 4. e3 O-O 5. Bd3 Bxd2+ 6. Kxd2 Ne4+ 7. Ke2 Nxf2 8. Kxf2 Qh4+ *\r\n");
}

TEST(PgnLayout, NewLinesStartBeforeAMoveNumber) {
  TTwoPlayers players;
  std::mt19937 random(7);
  players.PlayRandom(random, 160);
  const std::string text = MoveText(Export(players.white, players.running));
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r');
    EXPECT_NE(line.front(), ' ');
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line.front()))) << line;
    // The width, passed by one more move and a comment at most.
    EXPECT_LE(line.size(), 90u + 50u) << line;
  }
  EXPECT_GT(count, 5);
}

TEST(PgnTags, ValuesEscaped) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"plain", "plain"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {"\\\"", "\\\\\\\""},
      {"two\r\nlines\tand tab", "two  lines and tab"},
      {"\xc5\xa0tef\xc3\xa1n", "\xc5\xa0tef\xc3\xa1n"},  // UTF-8 stays as it is
  };
  for (const auto& c : cases) EXPECT_EQ(PgnTagValue(c.value), c.written) << c.value;

  TTwoPlayers players;
  players.Play("e2e4");
  const TPgnExport pgn = WritePgn(PgnGameOf(players.white, "a\"]b", "c\\", "", 0, "", players.running));
  EXPECT_NE(pgn.text.find("[White \"a\\\"]b\"]\r\n[Black \"c\\\\\"]\r\n"), std::string::npos);
  EXPECT_NE(pgn.text.find("[Date \"????.??.??\"]"), std::string::npos);
}

TEST(PgnExport, RefusesAListThatDoesNotReplay) {
  TPgnGame game;
  game.longMoves = {"e2-e4", "e7-e5", "e4-e5"};
  TPgnExport pgn = WritePgn(game);
  EXPECT_FALSE(pgn.ok);
  EXPECT_EQ(pgn.badHalfMove, 3);
  game.longMoves = {"e2-e4", "junk"};
  EXPECT_EQ(WritePgn(game).badHalfMove, 2);
  game.longMoves = {"e2-e4", "1-0", "e7-e5"};
  EXPECT_FALSE(WritePgn(game).ok);
}

// ---- Read back by pgn-extract ----

std::string PgnExtract() {
  std::vector<std::filesystem::path> places;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream in(path);
    std::string dir;
    while (std::getline(in, dir, ':')) places.emplace_back(dir);
  }
  places.emplace_back("/usr/games");
  for (const auto& dir : places)
    if (std::filesystem::exists(dir / "pgn-extract")) return (dir / "pgn-extract").string();
  return {};
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TExtracted {
  std::string log;                // errors and warnings
  std::vector<std::string> fens;  // the final position of every game read, in order
};

TExtracted ReadBack(const std::string& pgn) {
  // One folder per process: ctest runs test processes side by side.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("morvane_pgn_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "games.pgn", std::ios::binary) << pgn; }
  std::filesystem::remove(dir / "log.txt");
  std::filesystem::remove(dir / "out.pgn");
  // Null moves stand for passes, which only --allownullmoves lets into the
  // main line; --nobadresults drops a game whose result contradicts its end;
  // the wide output lines keep the FEN comments from a line-length notice.
  const std::string command = "'" + PgnExtract() + "' -s --allownullmoves --nobadresults -F -w1000 -l'" +
                              (dir / "log.txt").string() + "' -o'" + (dir / "out.pgn").string() + "' '" +
                              (dir / "games.pgn").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  TExtracted result;
  result.log = ReadAll(dir / "log.txt");
  const std::string out = ReadAll(dir / "out.pgn");
  std::filesystem::remove_all(dir);
  const std::regex fen(R"(\{ "([^ "]+ [wb]) [^"]*" \})");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), fen); it != std::sregex_iterator(); ++it)
    result.fens.push_back((*it)[1]);
  return result;
}

struct TWholeGame {
  const char* name;
  const char* moves;
  const char* result;  // how the game ended; nullptr: still running
};

const TWholeGame kWholeGames[] = {
    {"WhiteMates", "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7", "1-0"},
    {"BlackMates", "f2f3 e7e5 g2g4 d8h4", "0-1"},
    // Lasker - Thomas, London 1912, with the mate by castling that the
    // game allowed on its last move.
    {"CastlingMate",
     "d2d4 e7e6 g1f3 f7f5 b1c3 g8f6 c1g5 f8e7 g5f6 e7f6 e2e4 f5e4 c3e4 b7b6 f3e5 e8g8 f1d3 c8b7 d1h5 d8e7 "
     "h5h7 g8h7 e4f6 h7h6 e5g4 h6g5 h2h4 g5f4 g2g3 f4f3 d3e2 f3g2 h1h2 g2g1 e1c1",
     "1-0"},
    {"PromotionsWithCheck",
     "h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6h7 g7f6 h7g8n h8h1 g8f6 e7f6 a2a4 h1g1 a4a5 g1g2 a5a6 g2f2 a6b7 f2e2 "
     "f1e2 a7a5 b7a8r a5a4 b2b3 a4b3 e1f1 b3b2 c2c3 b2c1b b1a3 c1a3 a8b8 a3c5 b8b7 c5b6 d1a4 d8e7 a4d7 e8f8 "
     "b7b6",
     "1-0"},
    {"Passes", "e2e4 -- d2d4 e7e5 -- g8f6 -- f6e4 g1f3 --", nullptr},
    {"WhitePassesFirst", "-- e7e5 g1f3 -- d2d4 b8c6", nullptr},
    {"DrawByRepetition", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "1/2-1/2"},
    {"Resigned", "e2e4 e7e5 g1f3 b8c6 f1b5", "0-1"},
    {"Running", "d2d4 d7d5 c2c4 d5c4 e2e3", nullptr},
    {"RunningBeforeAnyBlackMove", "c2c4", nullptr},
};

class PgnReadBack : public ::testing::TestWithParam<TWholeGame> {};

TEST_P(PgnReadBack, SameFinalPositionWithoutComplaint) {
  if (PgnExtract().empty())
    GTEST_SKIP() << "pgn-extract is not installed (scripts/install-deps.sh installs it)";
  TTwoPlayers players;
  players.Play(GetParam().moves);
  const std::string fen = players.Fen();
  if (GetParam().result) players.End(GetParam().result, players.lastOutcome == TOutcome::Checkmate);
  for (const TBoard* board : {&players.white, &players.black}) {
    const TExtracted back = ReadBack(Export(*board, players.running));
    EXPECT_EQ(back.log, "");
    ASSERT_EQ(back.fens.size(), 1u) << "the game was not read back";
    EXPECT_EQ(back.fens[0], fen);
  }
}

INSTANTIATE_TEST_SUITE_P(Games, PgnReadBack, ::testing::ValuesIn(kWholeGames),
                         [](const auto& info) { return std::string(info.param.name); });

// Random games reach what no hand-made game does: three queens or knights
// that can reach one square, promotions with check, mates and draws of
// every kind, passes at any point. All of them in one file, read back at once.
TEST(PgnReadBack, RandomGames) {
  if (PgnExtract().empty())
    GTEST_SKIP() << "pgn-extract is not installed (scripts/install-deps.sh installs it)";
  std::string file;
  std::vector<std::string> fens;
  int fileAndRank = 0;
  const std::regex bothNamed("[NBRQ][a-h][1-8]x?[a-h][1-8]");
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    TTwoPlayers players;
    const bool ended = players.PlayRandom(random, 40 + static_cast<int>(random() % 260));
    fens.push_back(players.Fen());
    if (ended)
      players.End(players.ResultOfOutcome(), players.lastOutcome == TOutcome::Checkmate);
    else if (seed % 3 == 0)
      players.End(seed % 2 ? "1-0" : "0-1", false);  // resigned or lost on time
    const std::string pgn = Export(seed % 2 ? players.white : players.black, players.running);
    file += pgn + "\r\n";
    fileAndRank += static_cast<int>(
        std::distance(std::sregex_iterator(pgn.begin(), pgn.end(), bothNamed), std::sregex_iterator()));
  }
  EXPECT_GT(fileAndRank, 0) << "no move needed both file and rank: the games miss what they are for";
  const TExtracted back = ReadBack(file);
  EXPECT_EQ(back.log, "");
  EXPECT_EQ(back.fens, fens);
}

}  // namespace
