// The saved-game text: compose, check and replay on both sides, the checks
// over broken texts, the file content and the size limit of "nac".
#include "game/SavedGame.h"

#include "core/Passphrases.h"
#include "core/StrCipher.h"
#include "net/Envelope.h"
#include "net/MessageStream.h"
#include "tests/game/TwoPlayers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// Everything a loaded board must share with the board of the player it
// stands for: the position and what the rules derive from it, the lists,
// whose move it is.
void ExpectSameGame(const TBoard& loaded, const TBoard& played) {
  // EXPECT rather than ASSERT, so one bad load reports all the fields that differ. The promotion
  // pieces are left out on purpose: they are each player's setting, and the round trip checks them
  // apart.
  EXPECT_EQ(loaded.squares, played.squares);
  EXPECT_EQ(loaded.ownColour, played.ownColour);
  EXPECT_EQ(loaded.ownTurn, played.ownTurn);
  EXPECT_EQ(loaded.moveSets, played.moveSets);
  EXPECT_EQ(loaded.attackSets, played.attackSets);
  EXPECT_EQ(loaded.castlingState, played.castlingState);
  EXPECT_EQ(loaded.enPassantSquare, played.enPassantSquare);
  EXPECT_EQ(loaded.halfmoveClock, played.halfmoveClock);
  EXPECT_EQ(loaded.capturedCount, played.capturedCount);
  EXPECT_EQ(loaded.moves, played.moves);
  EXPECT_EQ(loaded.moveTexts, played.moveTexts);
  EXPECT_EQ(loaded.longMoveTexts, played.longMoveTexts);
  EXPECT_EQ(loaded.LastPly(), played.LastPly());
}

struct TRoundTrip {
  // Becomes the last part of the generated test name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  // In the notation of TTwoPlayers::Play: "--" passes, a fifth letter names the promotion piece.
  const char* moves;
  uint8_t whitePromotion;  // White's last promotion piece in the game, 0 when White never promotes
  uint8_t blackPromotion;
};

// In "Promotions" White promotes twice, to a knight on g8 and then to a rook on a8, so the
// expected piece is the later one, the rook; Black's only promotion is the bishop on c1. In
// "PassAfterDoubleStep" White passes just when e5xf6 en passant was possible, so the replayed pass
// has to leave the same en passant state as the played one.
const TRoundTrip kRoundTrips[] = {
    {"BeforeFirstMove", "", 0, 0},
    {"OnlyWhitesMoveInLastRow", "e2e4 e7e5 g1f3", 0, 0},
    {"Castlings", "e2e4 e7e5 g1f3 b8c6 f1c4 d7d6 e1g1 c8g4 d2d3 d8d7 b1c3 e8c8", 0, 0},
    {"EnPassant", "e2e4 a7a6 e4e5 d7d5 e5d6 a6a5", 0, 0},
    {"Promotions",
     "h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6h7 g7f6 h7g8n h8h1 g8f6 e7f6 a2a4 h1g1 a4a5 g1g2 a5a6 g2f2 a6b7 f2e2 "
     "f1e2 a7a5 b7a8r a5a4 b2b3 a4b3 e1f1 b3b2 c2c3 b2c1b",
     kRook, kBishop},
    {"Passes", "e2e4 -- d2d4 e7e5 -- g8f6 -- f6e4", 0, 0},
    {"PassAfterDoubleStep", "e2e4 a7a6 e4e5 f7f5 -- a6a5 e5e6", 0, 0},
};

class SavedGameRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

// The game is played once, then saved from each side in turn. Each text is parsed and loaded into
// two fresh boards, one for the player who saved and one for the opponent, and both are compared
// with the boards that played.
TEST_P(SavedGameRoundTrip, BothSidesReachThePlayedGame) {
  TTwoPlayers players;
  players.Play(GetParam().moves);
  // A finished game would be refused by the parser with GameOver, so the table may hold only games
  // that go on. An empty move list passes too, as the outcome starts as GoesOn.
  ASSERT_EQ(players.lastOutcome, TOutcome::GoesOn);
  // Own score first, then the opponent's. The two numbers differ so that a swapped pair can't
  // pass.
  const TScores whiteScores{3, 5};
  const TScores blackScores{5, 3};

  // Both sides save because the text is written from the saver's view: the order of the scores,
  // the colour flag and the turn flag depend on who writes it.
  for (const bool whiteSaves : {true, false}) {
    SCOPED_TRACE(whiteSaves ? "White saves" : "Black saves");
    const TBoard& saver = whiteSaves ? players.white : players.black;
    const TBoard& other = whiteSaves ? players.black : players.white;
    const TScores saverScores = whiteSaves ? whiteScores : blackScores;
    const TScores otherScores = whiteSaves ? blackScores : whiteScores;
    const std::string text = ComposeSavedGame(SavedGameOf(
        saver, {.scores = saverScores, .round = 7, .date = "2024.02.29", .running = players.running}));
    const TSavedGameParse parsed = ParseSavedGame(text);
    // Has to stop the test here, since everything below reads the parsed game.
    ASSERT_EQ(parsed.error, TSavedGameError::None)
        << SavedGameErrorName(parsed.error) << " at " << parsed.halfMove << " in " << text;
    ASSERT_TRUE(parsed.game);
    // Composing the parsed game again must give the same text byte for byte, which shows that
    // parsing dropped or changed nothing.
    EXPECT_EQ(ComposeSavedGame(*parsed.game), text);
    EXPECT_EQ(parsed.game->round, 7);
    EXPECT_EQ(parsed.game->date, "2024.02.29");

    // Each player's chosen promotion piece, which no replayed promotion may change.
    constexpr uint8_t kChosen = kKnight;
    // Counts the check notices. Games with checks in them would raise the count if the replay left
    // the watcher connected.
    struct TCountingWatcher : TCheckWatcher {
      void Checked() override { ++checks; }
      int checks = 0;
    } watcher;
    TBoard own(&watcher);
    // A knight is neither the queen the helper plays with by default nor the last piece promoted
    // to in the table, so a replay that overwrote the choice would show.
    own.promotionPiece = kChosen;
    // With true the board belongs to the player who saved. The result is the scores as that player
    // sees them, or empty on failure, which also compares unequal and stops the test.
    ASSERT_EQ(ApplySavedGame(own, *parsed.game, true), saverScores);
    ExpectSameGame(own, saver);
    EXPECT_EQ(watcher.checks, 0) << "the replay shows no check notice";
    // SetCheckWatcher hands back the watcher it replaces, which is how the test learns what was
    // set after the load.
    EXPECT_EQ(own.SetCheckWatcher(nullptr), &watcher) << "the check watcher comes back after the replay";

    TBoard mirrored;
    mirrored.promotionPiece = kChosen;
    // With false the same text is turned round for the opponent: the other colour, the other
    // side's turn and the scores swapped, 3 and 5 becoming 5 and 3.
    ASSERT_EQ(ApplySavedGame(mirrored, *parsed.game, false), otherScores);
    ExpectSameGame(mirrored, other);

    // A replayed promotion is the game's only: each player's own choice
    // stays, and the opponent's piece is the one it promoted to (until its
    // program announces its choice).
    EXPECT_EQ(own.promotionPiece, kChosen);
    EXPECT_EQ(mirrored.promotionPiece, kChosen);
    // The promotion columns go by colour, the boards by who saved, so they are matched up here.
    const TBoard& whiteBoard = saver.ownColour == kWhite ? own : mirrored;
    const TBoard& blackBoard = saver.ownColour == kWhite ? mirrored : own;
    // White's piece is known to Black's board as the opponent's, and the other way round. In
    // "Promotions" Black's board must hold the rook and White's the bishop. With 0 there was no
    // promotion to carry over, so nothing is checked.
    if (GetParam().whitePromotion != 0) {
      EXPECT_EQ(blackBoard.opponentPromotionPiece, GetParam().whitePromotion);
    }
    if (GetParam().blackPromotion != 0) {
      EXPECT_EQ(whiteBoard.opponentPromotionPiece, GetParam().blackPromotion);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, SavedGameRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SavedGameRoundTrip, LoadedGamePlaysOn) {
  // After a load on both sides the two boards go on as two programs: the
  // player to move can move, and the other side takes the move.
  TTwoPlayers players;
  players.Play("e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
  // Black saves here, so below the black board loads with true and the white one with false.
  const TSavedGame game =
      *ParseSavedGame(
           ComposeSavedGame(SavedGameOf(players.black, {.round = 1, .date = "2024.01.01", .running = true})))
           .game;
  TTwoPlayers loaded;
  // Asks whether the load gave scores at all, not what they are; a score of 0 to 0 would pass as
  // well.
  ASSERT_TRUE(ApplySavedGame(loaded.black, game, true));
  ASSERT_TRUE(ApplySavedGame(loaded.white, game, false));
  // Loading goes past Move, so the helper's count is set by hand. Six half-moves are played, and
  // an even count makes White the mover.
  loaded.plies = 6;
  // Castling needs the rights and the empty squares to have survived the load, and Move checks on
  // the loaded board that the target is legal.
  EXPECT_EQ(loaded.Move("e1", "g1"), TOutcome::GoesOn);
  EXPECT_EQ(loaded.Move("f6", "e4"), TOutcome::GoesOn);
  // The original pair plays the same two half-moves, so the comparison covers the state after the
  // load and what later moves made of it.
  players.Play("e1g1 f6e4");
  ExpectSameGame(loaded.white, players.white);
  ExpectSameGame(loaded.black, players.black);
}

TEST(SavedGameShortForm, CarriesScoresAndRoundAndClearsTheGame) {
  TTwoPlayers players;
  players.Play("e2e4 e7e5");
  // Ends the game as a draw, which clears both boards and sets running to false; that flag selects
  // the short form of the text.
  players.End("1/2-1/2", false);
  const std::string text = ComposeSavedGame(SavedGameOf(players.white, {.scores = {2, 1},
                                                                        .round = 12,
                                                                        .date = "2024.01.01",
                                                                        .threatsForbidden = true,
                                                                        .running = players.running}));
  // Own score 2, opponent's 1, round 12, threats forbidden 1. The date and the lists are left out
  // even though a date was given.
  EXPECT_EQ(text, "2/1/12/1/");
  const TSavedGameParse parsed = ParseSavedGame(text);
  ASSERT_TRUE(parsed.game);
  EXPECT_FALSE(parsed.game->running);

  TTwoPlayers other;  // a game running on the loading side is stopped
  // White saved 2 to 1, so Black loads 1 to 2.
  EXPECT_EQ(ApplySavedGame(other.black, *parsed.game, false), (TScores{1, 2}));
  EXPECT_TRUE(parsed.game->threatsForbidden);
  EXPECT_FALSE(other.black.ownTurn);
  EXPECT_TRUE(other.black.moveTexts.empty());
  // Column 5, row 1 is e8, as rows count down from the eighth rank. The black king stood there
  // before the load.
  EXPECT_EQ(other.black.At(5, 1), TSquareContent{});
}

TEST(SavedGameCompose, ListsAsWrittenInTheFile) {
  TTwoPlayers players;
  players.Play("e2e4 e7e5 g1f3 --");
  const TMatchFacts whiteFacts{.scores = {10, 0}, .round = 3, .date = "2023.12.31", .running = true};
  const TMatchFacts blackFacts{.scores = {0, 10}, .round = 3, .date = "2023.12.31", .running = true};
  // The two flags after the date say that the saver is White and is to move. Each entry has a
  // space before it, and a row with both moves ends without one.
  EXPECT_EQ(ComposeSavedGame(SavedGameOf(players.white, whiteFacts)),
            "10/0/3/0/2023.12.31/1/1/ e4 e5 Nf3 -/ e2-e4 e7-e5 Ng1-f3 -/");
  // A fifth half-move opens a new row. Its missing reply leaves a space before the slash, and
  // Black's text now reads 0/1: not White, and to move.
  players.Move("f1", "c4");
  EXPECT_EQ(ComposeSavedGame(SavedGameOf(players.black, blackFacts)),
            "0/10/3/0/2023.12.31/0/1/ e4 e5 Nf3 - Bc4 / e2-e4 e7-e5 Ng1-f3 - Bf1-c4 /");
}

// ---- The checks over broken texts ----

struct TBroken {
  const char* name;
  std::string text;
  TSavedGameError error;
  // Counted from 1, and 0 where the fault is not in one move. For GameOver it is the move that
  // ended the game: in "MovesAfterMate" that is the mate, 4, not the move after it, 5.
  int32_t halfMove;
};

// Must stay above kBroken, whose initialisation calls Full and so reads this string.
const std::string kDate = "2024.05.06";
// Builds a text of nine fields. The lists must bring their own spaces, as the spacing is one of
// the things tested. The default flags mean White saves and is to move, which fits an even number
// of half-moves; after an odd number the flags have to be "1/0/" or "0/1/".
std::string Full(const std::string& san, const std::string& longText, const char* whiteToMove = "1/1/") {
  return "1/0/2/0/" + kDate + "/" + whiteToMove + san + "/" + longText + "/";
}

// "TooLong" has no slash either, so it also pins that the size is checked before the fields. In
// "ThreefoldRepetition" the start position counts once, comes back after half-move 4 and a third
// time after 8, hence the 8.
const TBroken kBroken[] = {
    {"TooLong", std::string(kMaxSavedGameTextBytes + 1, '1'), TSavedGameError::TooLong, 0},
    {"TooFewFields", "1/0/2/", TSavedGameError::Fields, 0},
    {"FiveFields", "1/0/2/0/" + kDate + "/", TSavedGameError::Fields, 0},
    {"NoClosingSlash", "1/0/2/0", TSavedGameError::Fields, 0},
    {"TextAfterLastField", "1/0/2/0/x", TSavedGameError::Fields, 0},
    {"TenFields", Full("", "") + "1/", TSavedGameError::Fields, 0},
    {"Empty", "", TSavedGameError::Fields, 0},
    {"ScoreNotANumber", "a/0/2/0/", TSavedGameError::Number, 0},
    {"ScoreEmpty", "/0/2/0/", TSavedGameError::Number, 0},
    {"ScoreNegative", "-1/0/2/0/", TSavedGameError::Number, 0},
    {"ScoreTenDigits", "1234567890/0/2/0/", TSavedGameError::Number, 0},
    {"RoundWithSpace", "1/0/ 2/0/", TSavedGameError::Number, 0},
    {"ThreatsFlag", "1/0/2/2/", TSavedGameError::Flag, 0},
    {"ColourFlag", Full("", "", "x/1/"), TSavedGameError::Flag, 0},
    {"TurnFlagEmpty", Full("", "", "1//"), TSavedGameError::Flag, 0},
    {"DateWithDashes", "1/0/2/0/2024-05-06/1/1///", TSavedGameError::Date, 0},
    {"DateShortYear", "1/0/2/0/24.05.06/1/1///", TSavedGameError::Date, 0},
    {"DateMonth13", "1/0/2/0/2024.13.01/1/1///", TSavedGameError::Date, 0},
    {"DateFebruary30", "1/0/2/0/2024.02.30/1/1///", TSavedGameError::Date, 0},
    {"DateNotLeap", "1/0/2/0/2023.02.29/1/1///", TSavedGameError::Date, 0},
    {"DateDayZero", "1/0/2/0/2024.01.00/1/1///", TSavedGameError::Date, 0},
    {"ListWithoutLeadingSpace", Full("e4 e5", " e2-e4 e7-e5"), TSavedGameError::MoveList, 0},
    {"ListDoubleSpace", Full(" e4  e5", " e2-e4  e7-e5"), TSavedGameError::MoveList, 0},
    {"ListLoneSpace", Full(" ", " "), TSavedGameError::MoveList, 0},
    {"ListFullRowWithTrailingSpace", Full(" e4 e5 ", " e2-e4 e7-e5 "), TSavedGameError::MoveList, 0},
    {"ListOpenRowWithoutTrailingSpace", Full(" e4", " e2-e4", "1/0/"), TSavedGameError::MoveList, 0},
    {"ListsOfDifferentLength", Full(" e4 e5", " e2-e4 "), TSavedGameError::ListLength, 0},
    {"LongEntryWithoutSeparator", Full(" e4 ", " e2e4 ", "1/0/"), TSavedGameError::MoveText, 1},
    {"LongEntryPawnLetter", Full(" e4 ", " Pe2-e4 ", "1/0/"), TSavedGameError::MoveText, 1},
    {"LongEntryPromotionToKing", Full(" e4 ", " e2-e4=K ", "1/0/"), TSavedGameError::MoveText, 1},
    {"LongEntryOffTheBoard", Full(" e4 ", " e2-e9 ", "1/0/"), TSavedGameError::MoveText, 1},
    {"PassWithoutPassInOtherList", Full(" e4 ", " - ", "1/0/"), TSavedGameError::MoveText, 1},
    {"CastlingTextsDiffer",
     Full(" e4 e5 Nf3 Nc6 Bc4 Nf6 O-O-O ", " e2-e4 e7-e5 Ng1-f3 Nb8-c6 Bf1-c4 Ng8-f6 O-O ", "1/0/"),
     TSavedGameError::MoveText, 7},
    {"AlgebraicEntryWithStrangeCharacter", Full(" e4! ", " e2-e4 ", "1/0/"), TSavedGameError::MoveText, 1},
    {"WrongPlayerToMove", Full(" e4 ", " e2-e4 ", "1/1/"), TSavedGameError::Turn, 0},
    {"WrongPlayerToMoveMirrored", Full("", "", "0/1/"), TSavedGameError::Turn, 0},
    {"PawnThreeRows", Full(" e5 ", " e2-e5 ", "1/0/"), TSavedGameError::IllegalMove, 1},
    {"BlackMovesFirst", Full(" e5 ", " e7-e5 ", "1/0/"), TSavedGameError::IllegalMove, 1},
    {"WrongPieceLetter", Full(" Bf3 ", " Bg1-f3 ", "1/0/"), TSavedGameError::IllegalMove, 1},
    {"CaptureMarkOnQuietMove", Full(" e4 ", " e2xe4 ", "1/0/"), TSavedGameError::IllegalMove, 1},
    {"CaptureWithoutMark", Full(" e4 d5 d5 ", " e2-e4 d7-d5 e4-d5 ", "0/1/"), TSavedGameError::IllegalMove,
     3},
    {"KingStepsTwoWithoutCastling",
     Full(" e4 e5 Nf3 Nc6 Bc4 Nf6 Kg1 ", " e2-e4 e7-e5 Ng1-f3 Nb8-c6 Bf1-c4 Ng8-f6 Ke1-g1 ", "1/0/"),
     TSavedGameError::IllegalMove, 7},
    {"CastlingThroughPieces", Full(" O-O ", " O-O ", "1/0/"), TSavedGameError::IllegalMove, 1},
    {"PassInCheck", Full(" e4 f5 Qh5+ -", " e2-e4 f7-f5 Qd1-h5+ -"), TSavedGameError::IllegalMove, 4},
    {"MovingIntoCheck", Full(" f3 e5 Kf2 Qh4+ Kg3 ", " f2-f3 e7-e5 Ke1-f2 Qd8-h4+ Kf2-g3 ", "0/1/"),
     TSavedGameError::IllegalMove, 5},
    {"PromotionWithoutPiece",
     Full(" h4 g5 hxg5 h6 gxh6 Bg7 h7 Bf6 hxg8 ", " h2-h4 g7-g5 h4xg5 h7-h6 g5xh6 Bf8-g7 h6-h7 Bg7-f6 h7xg8 ",
          "1/0/"),
     TSavedGameError::IllegalMove, 9},
    {"MovesAfterMate", Full(" f3 e5 g4 Qh4# a3 ", " f2-f3 e7-e5 g2-g4 Qd8-h4# a2-a3 ", "1/0/"),
     TSavedGameError::GameOver, 4},
    {"EndsInMate", Full(" f3 e5 g4 Qh4#", " f2-f3 e7-e5 g2-g4 Qd8-h4#"), TSavedGameError::GameOver, 4},
    {"ThreefoldRepetition",
     Full(" Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8", " Ng1-f3 Ng8-f6 Nf3-g1 Nf6-g8 Ng1-f3 Ng8-f6 Nf3-g1 Nf6-g8"),
     TSavedGameError::GameOver, 8},
    // Each pass hands the move over: the start with White to move comes a
    // third time after four passes, not two.
    {"ThreefoldByPasses", Full(" - - - -", " - - - -"), TSavedGameError::GameOver, 4},
};

class SavedGameCheck : public ::testing::TestWithParam<TBroken> {};

TEST_P(SavedGameCheck, RefusesBrokenText) {
  const TSavedGameParse parsed = ParseSavedGame(GetParam().text);
  EXPECT_EQ(parsed.error, GetParam().error)
      << "got: " << SavedGameErrorName(parsed.error) << ", wanted: " << SavedGameErrorName(GetParam().error);
  EXPECT_EQ(parsed.halfMove, GetParam().halfMove);
  // A refused text leaves no game behind, so a caller can't load half of one.
  EXPECT_FALSE(parsed.game);
}

INSTANTIATE_TEST_SUITE_P(Rules, SavedGameCheck, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepted neighbours of the refused texts: nine digits where ten are too many, 29 February in
// a leap year, castling with the squares free, and the position one move before the mate.
TEST(SavedGameCheck, AcceptsWhatTheBrokenOnesAreMadeFrom) {
  for (const std::string& text :
       {std::string("0/0/0/0/"), std::string("000000001/999999999/1/1/"), Full("", ""),
        std::string("1/0/2/0/2024.02.29/0/0///"),
        Full(" e4 e5 Nf3 Nc6 Bc4 Nf6 O-O ", " e2-e4 e7-e5 Ng1-f3 Nb8-c6 Bf1-c4 Ng8-f6 O-O ", "1/0/"),
        Full(" f3 e5 g4 ", " f2-f3 e7-e5 g2-g4 ", "0/1/"), Full(" - ", " - ", "0/1/")}) {
    const TSavedGameParse parsed = ParseSavedGame(text);
    EXPECT_EQ(parsed.error, TSavedGameError::None) << text << ": " << SavedGameErrorName(parsed.error);
  }
}

TEST(SavedGameApply, LeavesTheBoardAloneWhenTheMovesDoNotReplay) {
  TTwoPlayers players;
  players.Play("e2e4 e7e5");
  TSavedGame game;
  game.running = true;
  game.saverWhite = true;
  game.saverToMove = true;
  // Built by hand, so the parser never saw it. The first move is legal and the second takes a pawn
  // three rows, from e7 to e4, so the replay fails after it has already made a move.
  game.moves = {{"e4", "e2-e4"}, {"e4", "e7-e4"}};
  const TBoard& before = players.white;
  // A copy, since `before` refers to the very board that is about to be loaded.
  const auto squares = before.squares;
  const auto texts = before.moveTexts;
  EXPECT_FALSE(ApplySavedGame(players.white, game, true));
  EXPECT_EQ(players.white.squares, squares);
  EXPECT_EQ(players.white.moveTexts, texts);
  EXPECT_EQ(players.white.ownColour, kWhite);
}

// ---- The file and the message ----

TEST(SavedGameFile, OneEncipheredLineThatReadsBack) {
  const std::string text = "1/0/2/0/2024.05.06/1/0/ e4 / e2-e4 /";
  const std::string content = SavedGameFileContent(text);
  // The reader stops at the first line end, so one inside the enciphered text would cut the game
  // short.
  EXPECT_EQ(content.find_first_of("\r\n"), std::string::npos);
  // Holds while the passphrase variable is not set in the environment; the default is used then.
  EXPECT_EQ(content, EncipherString(kDefaultSavedGamePassphrase, text));
  EXPECT_EQ(SavedGameTextOfFile(content), text);
  EXPECT_EQ(SavedGameTextOfFile(content + "\r\nanything after the first line"), text);
  EXPECT_EQ(SavedGameTextOfFile(content + "\n"), text);
}

TEST(SavedGameFile, AnotherPassphraseGivesTextThatIsRefused) {
  const std::string content = SavedGameFileContent("1/0/2/0/2024.05.06/1/0/ e4 / e2-e4 /");
  // Set after the content was enciphered, so that writing and reading use different passphrases.
  setenv(kSavedGamePassphraseVariable, "someone else's passphrase", 1);
  const std::string text = SavedGameTextOfFile(content);
  // The environment belongs to the whole process, so the variable is removed before the check and
  // later tests get the default again.
  unsetenv(kSavedGamePassphraseVariable);
  EXPECT_FALSE(ParseSavedGame(text).game);
}

// "nac" with the longest text goes through the receiver's splitter whole,
// also when "prem" follows at once; one byte more than the limit would make
// a message the receiver drops once its cap is reached.
TEST(SavedGameMessage, LongestTextReachesTheReceiver) {
  const std::string wrappedKey =
      WrapConnectionKey("0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz0123");
  // The filler is no valid saved game; only its length matters, as nothing here parses it.
  const std::string text(kMaxSavedGameTextBytes, 'x');
  const std::string load = EncodeMessage(wrappedKey, kGameTag, "nac" + text);
  const std::string promotion = EncodeMessage(wrappedKey, kGameTag, "prem4");
  // Seven is the largest part of the next message that the loop below delivers together with this
  // one, so both must fit under the cap.
  EXPECT_LE(load.size() + 7, TMessageSplitter::kDefaultCap);
  EXPECT_GT(EncodeMessage(wrappedKey, kGameTag, "nac" + text + std::string(3, 'x')).size() + 7,
            TMessageSplitter::kDefaultCap);

  // The first delivery ends exactly with "nac", or four or seven bytes into "prem". The splitter
  // must find the same border each time.
  for (const std::size_t held : {std::size_t{0}, std::size_t{4}, std::size_t{7}}) {
    TMessageSplitter splitter(wrappedKey);
    // Time is passed in by the caller, so the second that goes by before Take needs no sleep.
    const auto start = TMessageSplitter::Clock::now();
    // What has arrived so far: the whole "nac" and the start of "prem".
    splitter.Feed(load + promotion.substr(0, held), start);
    splitter.Feed(promotion.substr(held), start);
    const auto chunks = splitter.Take(start + std::chrono::seconds(1));
    // Stops before the indexing below if the messages were joined or one was lost.
    ASSERT_EQ(chunks.size(), 2u) << held;
    EXPECT_EQ(DecodeMessage(wrappedKey, chunks[0]), "/hra/nac" + text);
    EXPECT_EQ(DecodeMessage(wrappedKey, chunks[1]), "/hra/prem4");
  }
}

}  // namespace
