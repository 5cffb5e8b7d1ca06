// Legality of the opponent's moves as they arrive.
//
// The board generates the local player's moves only; the opponent's program
// checks the opponent's. A move that arrives is still checked here against the
// local position, so that a peer out of step (or a hostile one) cannot make
// this board play a move that the rules forbid.
#include <cstdlib>

#include "rules/Board.h"

namespace {

constexpr bool Inside(int column, int row) { return column >= 1 && column <= 8 && row >= 1 && row <= 8; }
// White's pawns move towards row 1, Black's towards row 8.
constexpr int PawnStep(uint8_t colour) { return colour == kWhite ? -1 : 1; }
// The row a side's pieces start on: row 8 for White, row 1 for Black.
constexpr int HomeRow(uint8_t colour) { return colour == kWhite ? 8 : 1; }

// Whether every square strictly between the two lies empty (they share a
// line: a row, a column or a diagonal).
bool PathClear(const TPosition& position, int fc, int fr, int tc, int tr) {
  const int dc = (tc > fc) - (tc < fc);
  const int dr = (tr > fr) - (tr < fr);
  for (int c = fc + dc, r = fr + dr; c != tc || r != tr; c += dc, r += dr)
    if (position[c - 1][r - 1]) return false;
  return true;
}

}  // namespace

bool TBoard::IsOpponentMoveLegal(uint8_t fc, uint8_t fr, uint8_t tc, uint8_t tr) const {
  if (!Inside(fc, fr) || !Inside(tc, tr) || (fc == tc && fr == tr)) return false;
  const uint8_t theirs = Opponent();
  const TSquareContent& mover = At(fc, fr);
  const TSquareContent& target = At(tc, tr);
  if (!mover || mover->colour != theirs) return false;
  if (target && (target->colour == theirs || target->kind == kKing)) return false;

  const int dc = std::abs(tc - fc);
  const int dr = std::abs(tr - fr);
  TPosition after = squares;
  switch (mover->kind) {
    case kPawn: {
      const int step = PawnStep(theirs);
      if (tc == fc) {
        // Straight ahead onto empty squares: one row, or two from the start row.
        if (target) return false;
        const bool single = tr == fr + step;
        const bool twice = fr == HomeRow(theirs) + step && tr == fr + 2 * step && !At(fc, fr + step);
        if (!single && !twice) return false;
      } else {
        if (dc != 1 || tr != fr + step) return false;
        if (!target) {
          // En passant: the local pawn beside it has just advanced two rows,
          // and that was the last move played.
          const TSquareContent& passed = At(tc, fr);
          if (!passed || passed->kind != kPawn || passed->colour != Own() || moves.empty()) return false;
          const TMove& last = moves.back();
          if (last.to.column != tc || last.to.row != fr || last.from.column != tc ||
              std::abs(last.from.row - last.to.row) != 2)
            return false;
          after[tc - 1][fr - 1].reset();
        }
      }
      break;
    }
    case kKnight:
      if (!((dc == 1 && dr == 2) || (dc == 2 && dr == 1))) return false;
      break;
    case kBishop:
      if (dc != dr || !PathClear(squares, fc, fr, tc, tr)) return false;
      break;
    case kRook:
      if ((dc != 0 && dr != 0) || !PathClear(squares, fc, fr, tc, tr)) return false;
      break;
    case kQueen:
      if ((dc != dr && dc != 0 && dr != 0) || !PathClear(squares, fc, fr, tc, tr)) return false;
      break;
    case kKing:
      if (dc > 1 || dr > 1) return false;
      break;
    default:
      return false;
  }
  // The move may not leave the opponent's own king attacked.
  after[tc - 1][tr - 1] = mover;
  after[fc - 1][fr - 1].reset();
  const TSquare king = FindKing(after, theirs);
  return king.column == 0 || !SquareAttacked(after, king.column, king.row, Own());
}

bool TBoard::CastlingRightKept(uint8_t colour, bool kingSide) const {
  const int home = HomeRow(colour);
  const int rookColumn = kingSide ? 8 : 1;
  const TSquareContent& king = At(5, home);
  const TSquareContent& rook = At(rookColumn, home);
  if (!king || king->kind != kKing || king->colour != colour) return false;
  if (!rook || rook->kind != kRook || rook->colour != colour) return false;
  // The right is gone once anything has left or reached the king's square or
  // the rook's corner since the game began (a capture there included).
  for (const TMove& move : moves) {
    for (const TSquare& square : {move.from, move.to}) {
      if (square.row == home && (square.column == 5 || square.column == rookColumn)) return false;
    }
  }
  return true;
}

bool TBoard::IsOpponentCastleLegal(bool kingSide) const {
  const uint8_t theirs = Opponent();
  const int home = HomeRow(theirs);
  if (!CastlingRightKept(theirs, kingSide)) return false;
  for (int c = kingSide ? 6 : 2; c <= (kingSide ? 7 : 4); ++c)
    if (At(c, home)) return false;
  // Not out of check, not across an attacked square, not into check.
  for (int c = 5; c != (kingSide ? 8 : 2); c += kingSide ? 1 : -1)
    if (SquareAttacked(squares, c, home, Own())) return false;
  return true;
}

TOutcome TBoard::OpponentOutcome() const {
  const uint8_t theirs = Opponent();
  bool material = false;
  for (const auto& column : squares)
    for (const TSquareContent& piece : column) material = material || (piece && piece->kind != kKing);
  const TSquare king = FindKing(squares, theirs);
  const bool inCheck = king.column != 0 && SquareAttacked(squares, king.column, king.row, Own());
  if (!inCheck && !material) return TOutcome::BareKings;
  // Castling is never the only move: a king that may castle may also step
  // towards its rook.
  bool anyMove = false;
  for (uint8_t fc = 1; fc <= 8 && !anyMove; ++fc)
    for (uint8_t fr = 1; fr <= 8 && !anyMove; ++fr) {
      const TSquareContent& piece = At(fc, fr);
      if (!piece || piece->colour != theirs) continue;
      for (uint8_t tc = 1; tc <= 8 && !anyMove; ++tc)
        for (uint8_t tr = 1; tr <= 8 && !anyMove; ++tr) anyMove = IsOpponentMoveLegal(fc, fr, tc, tr);
    }
  if (anyMove) return TOutcome::GoesOn;
  return inCheck ? TOutcome::Checkmate : TOutcome::Stalemate;
}
