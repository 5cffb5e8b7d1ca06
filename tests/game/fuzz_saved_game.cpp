// Fuzzes the saved-game check and the replay onto the live board. Half of the
// inputs are taken as texts as they are; the other half build a full-form
// text whose moves are mostly legal (chosen from the mover's legal moves,
// passes and castlings included) with a wrong one now and then, so that the
// replay runs deep. Besides the sanitizers' checks:
//  - a text that passes the check is applied on both sides, and the two
//    boards then hold the same position with opposite colours and turns;
//  - the checked game composes to a text that checks to the same game.
#include "game/MoveReplay.h"
#include "game/SavedGame.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string SquareText(uint8_t n) {
  return {static_cast<char>('a' + TBoard::ColumnOf(n) - 1), static_cast<char>('0' + 9 - TBoard::RowOf(n))};
}

// A half-move for the side to move: mostly a legal one, as its long text.
std::string NextMove(FuzzedDataProvider& data, const TBoard& mover) {
  const int choice = data.ConsumeIntegralInRange(0, 19);
  if (choice == 0) return "-";
  if (choice == 1) return data.ConsumeBool() ? "O-O" : "O-O-O";
  if (choice == 2) return data.ConsumeRandomLengthString(10);
  std::string moves[218];
  int count = 0;
  for (uint8_t to = 1; to <= 64 && count < 218; ++to)
    for (uint8_t from = 1; from <= 64 && count < 218; ++from) {
      if (!(mover.MoveSet(TBoard::ColumnOf(to), TBoard::RowOf(to)) & SquareBit(from))) continue;
      const TSquareContent& piece = mover.At(TBoard::ColumnOf(from), TBoard::RowOf(from));
      if (!piece || piece->colour != mover.ownColour) continue;
      const bool capture = mover.At(TBoard::ColumnOf(to), TBoard::RowOf(to)).has_value() ||
                           (piece->kind == kPawn && TBoard::ColumnOf(to) != TBoard::ColumnOf(from));
      std::string text;
      if (piece->kind != kPawn) text += "PNBRQK"[piece->kind];
      text += SquareText(from) + (capture ? "x" : "-") + SquareText(to);
      const uint8_t lastRow = mover.ownColour == kWhite ? 1 : 8;
      if (piece->kind == kPawn && TBoard::RowOf(to) == lastRow) text += std::string("=") + "NBRQ"[count % 4];
      if (piece->kind == kKing && (to == from + 2 || to + 2 == from)) text = to > from ? "O-O" : "O-O-O";
      moves[count++] = text;
    }
  if (count == 0) return "-";
  return moves[data.ConsumeIntegralInRange(0, count - 1)];
}

std::string BuildText(FuzzedDataProvider& data) {
  std::string san, longList;
  TTwoBoardReplay replay;
  const int plies = data.ConsumeIntegralInRange(0, 120);
  int made = 0;
  for (; made < plies; ++made) {
    const std::string move = NextMove(data, replay.Board(replay.ToMove()));
    // The algebraic entry: the long one without its separator is a plausible one.
    std::string shortText;
    for (const char c : move)
      if (c != '-' || move == "-" || move[0] == 'O') shortText += c;
    san += " " + shortText;
    longList += " " + move;
    const std::optional<THalfMove> half = ParseLongMove(move);
    if (!half || replay.Play(*half, shortText, move).status != TStepStatus::Played) {
      ++made;
      break;
    }
  }
  if (made % 2 == 1) {
    san += ' ';
    longList += ' ';
  }
  const bool white = data.ConsumeBool();
  const bool whiteToMove = made % 2 == 0;
  const bool toMove = data.ConsumeIntegralInRange(0, 15) == 0 ? data.ConsumeBool() : white == whiteToMove;
  return std::to_string(data.ConsumeIntegralInRange(0, 1000)) + "/" +
         std::to_string(data.ConsumeIntegralInRange(0, 1000)) + "/" +
         std::to_string(data.ConsumeIntegralInRange(0, 1000)) + "/" + (data.ConsumeBool() ? "1" : "0") +
         "/2024.06.30/" + (white ? "1/" : "0/") + (toMove ? "1/" : "0/") + san + "/" + longList + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::string text = data.ConsumeBool() ? BuildText(data) : data.ConsumeRemainingBytesAsString();
  const TSavedGameParse parsed = ParseSavedGame(text);
  Check(parsed.game.has_value() == (parsed.error == TSavedGameError::None));
  if (!parsed.game) return 0;

  const TSavedGameParse again = ParseSavedGame(ComposeSavedGame(*parsed.game));
  Check(again.game && *again.game == *parsed.game);

  TBoard own;
  TBoard mirrored;
  const std::optional<TScores> ownScores = ApplySavedGame(own, *parsed.game, true);
  const std::optional<TScores> mirroredScores = ApplySavedGame(mirrored, *parsed.game, false);
  Check(ownScores && mirroredScores);
  Check(own.squares == mirrored.squares);
  Check(ownScores->own == mirroredScores->opponent && ownScores->opponent == mirroredScores->own);
  if (parsed.game->running) {
    Check(own.ownColour != mirrored.ownColour);
    Check(own.ownTurn != mirrored.ownTurn);
    Check(own.moves == mirrored.moves && own.LastPly() == mirrored.LastPly());
  }
  return 0;
}
