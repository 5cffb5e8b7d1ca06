// Fuzzes the typed-move reader with a game: each line of the input is typed
// by the side to move, on the two boards of a game as the two programs hold
// them. A line read as a move must be one the mover's board makes with the
// result the reading announced, and the other board must take it as the
// opponent's; an ambiguous reading names at least two own pieces. Both boards
// hold the same position after every move. Besides the sanitizers' checks
// nothing may crash or read past the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/Board.h"
#include "rules/TypedMove.h"

namespace {

bool HoldsOwnPiece(const TBoard& board, TSquare square) {
  if (square.column < 1 || square.column > 8 || square.row < 1 || square.row > 8) return false;
  const TSquareContent& piece = board.At(square.column, square.row);
  return piece && piece->colour == board.ownColour;
}

// Plays one typed line on the mover's board and passes a move on to the
// receiver; false when the game has ended.
bool Play(TBoard& mover, TBoard& receiver, std::string_view line) {
  const TTypedMove move = ReadTypedMove(mover, line, kQueen);
  if (move.verdict == TTypedVerdict::Ambiguous) {
    if (move.candidates.size() < 2) std::abort();
    for (const TSquare& square : move.candidates)
      if (!HoldsOwnPiece(mover, square)) std::abort();
  }
  if (move.verdict != TTypedVerdict::Move) return true;
  if (!HoldsOwnPiece(mover, move.from)) std::abort();
  mover.promotionPiece = static_cast<uint8_t>(move.promotion.value_or(kQueen));
  mover.SelectSquare(move.from.column, move.from.row);
  if (mover.MakeOwnMove(move.to.column, move.to.row) != move.kind) std::abort();
  mover.ClearSelection();
  TOutcome outcome;
  if (move.kind == TMoveResult::CastleShort || move.kind == TMoveResult::CastleLong) {
    outcome = receiver.Castle(false, move.kind);
  } else {
    receiver.opponentPromotionPiece = static_cast<uint8_t>(move.promotion.value_or(0));
    outcome = receiver.ApplyOpponentMove(move.from.column, move.from.row, move.to.column, move.to.row);
  }
  if (outcome == kMoveRefused || mover.squares != receiver.squares) std::abort();
  return outcome == TOutcome::GoesOn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TBoard white;
  TBoard black;
  white.ownColour = kWhite;
  black.ownColour = kBlack;
  white.NewGame();
  black.NewGame();
  bool whiteMoves = true;
  for (int lines = 0; !text.empty() && lines < 400; ++lines) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    TBoard& mover = whiteMoves ? white : black;
    TBoard& receiver = whiteMoves ? black : white;
    const int32_t before = mover.LastPly();
    if (!Play(mover, receiver, line)) break;
    if (mover.LastPly() != before) whiteMoves = !whiteMoves;
  }
  return 0;
}
