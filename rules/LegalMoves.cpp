// Legal moves of the local player, threats against that player, and the moves
// that change the position: the own move, the opponent's move and castling.
//
// Only the local player's moves are generated. The opponent's program checks
// the opponent's moves; here they are only checked for their shape (squares on
// the board, a piece of the right colour to move, nothing of its own taken), so
// that nothing arriving from the network can damage the position.
#include <bit>
#include <cstdlib>

#include "rules/Board.h"

namespace {

constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int kDiagonal[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
constexpr int kLeaps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kAround[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

// Piece values, by kind, for the captured tallies.
constexpr uint8_t kValues[6] = {1, 3, 3, 5, 9, 0};

constexpr bool Inside(int column, int row) { return column >= 1 && column <= 8 && row >= 1 && row <= 8; }
constexpr uint8_t SquareOf(int column, int row) { return static_cast<uint8_t>((row - 1) * 8 + column); }
constexpr TSquareSet BitOf(int column, int row) { return SquareBit(SquareOf(column, row)); }

// The row step of a pawn: White's pawns move towards row 1, Black's towards row 8.
constexpr int PawnStep(uint8_t colour) { return colour == kWhite ? -1 : 1; }
// The row a side's pieces start on (and castle on): row 8 for White, row 1 for Black.
constexpr int HomeRow(uint8_t colour) { return colour == kWhite ? 8 : 1; }
// The row a side's pawns promote on.
constexpr int LastRow(uint8_t colour) { return colour == kWhite ? 1 : 8; }

// An 8-bit counter that stops at 255 instead of wrapping to 0.
uint8_t Bump(uint8_t value, unsigned by) {
  const unsigned sum = value + by;
  return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

// The kind a pawn is promoted to: the announced piece when it is a knight,
// bishop, rook or queen, a queen for anything else.
int32_t PromotionKind(uint8_t piece) {
  return piece >= kKnight && piece <= kQueen ? static_cast<int32_t>(piece) : kQueen;
}

bool IsPiece(const TSquareContent& square, int32_t kind, uint8_t colour) {
  return square && square->kind == kind && square->colour == colour;
}

}  // namespace

bool TBoard::SquareAttacked(const TPosition& position, int column, int row, uint8_t byColour) {
  auto holds = [&](int c, int r, int32_t kind) {
    return Inside(c, r) && IsPiece(position[c - 1][r - 1], kind, byColour);
  };
  const int pawnRow = row - PawnStep(byColour);
  if (holds(column - 1, pawnRow, kPawn) || holds(column + 1, pawnRow, kPawn)) return true;
  for (const auto& d : kLeaps)
    if (holds(column + d[0], row + d[1], kKnight)) return true;
  for (const auto& d : kAround)
    if (holds(column + d[0], row + d[1], kKing)) return true;
  auto slider = [&](const int(&dirs)[4][2], int32_t kind) {
    for (const auto& d : dirs) {
      for (int c = column + d[0], r = row + d[1]; Inside(c, r); c += d[0], r += d[1]) {
        const TSquareContent& p = position[c - 1][r - 1];
        if (!p) continue;
        if (p->colour == byColour && (p->kind == kind || p->kind == kQueen)) return true;
        break;
      }
    }
    return false;
  };
  return slider(kStraight, kRook) || slider(kDiagonal, kBishop);
}

TSquare TBoard::FindKing(const TPosition& position, uint8_t colour) {
  for (int row = 1; row <= 8; ++row)
    for (int column = 1; column <= 8; ++column)
      if (IsPiece(position[column - 1][row - 1], kKing, colour))
        return TSquare{static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
  return TSquare{};
}

void TBoard::CountCapture(int32_t kind, uint8_t colour) {
  if (kind < kPawn || kind > kKing) return;
  capturedCount[kind][colour] = Bump(capturedCount[kind][colour], 1);
  capturedValue[colour] = Bump(capturedValue[colour], kValues[kind]);
}

bool TBoard::IsMoveTarget(uint8_t column, uint8_t row) const {
  if (!Inside(column, row) || selectedSquare < 1 || selectedSquare > 64) return false;
  return (MoveSet(column, row) & SquareBit(selectedSquare)) != 0;
}

TMoveResult TBoard::MakeOwnMove(uint8_t column, uint8_t row) {
  // Only a move of the move sets is made: anything else would corrupt the game.
  if (!IsMoveTarget(column, row)) return kMoveRefused;
  const uint8_t fc = SelectedColumn();
  const uint8_t fr = SelectedRow();
  const uint8_t own = Own();
  if (!At(fc, fr) || At(fc, fr)->colour != own) return kMoveRefused;
  const TPiece mover = *At(fc, fr);
  TSquareContent& target = At(column, row);
  if (target && target->colour == own) return kMoveRefused;

  const bool king = mover.kind == kKing;
  const bool shortCastle = king && (castlingState == 0 || castlingState == 1) && column == fc + 2;
  const bool longCastle = king && (castlingState == 0 || castlingState == 2) && fc == column + 2;
  if (shortCastle && !(Inside(fc + 3, fr) && IsPiece(At(fc + 3, fr), kRook, own))) return kMoveRefused;
  if (longCastle && !(Inside(fc - 4, fr) && IsPiece(At(fc - 4, fr), kRook, own))) return kMoveRefused;
  const bool enPassant =
      mover.kind == kPawn && !target && (MoveSet(column, row) & SquareBit(enPassantSquare)) != 0;

  halfmoveClock = Bump(halfmoveClock, 1);
  BuildMoveTexts(fc, fr, column, row);
  TMoveResult result = TMoveResult::Normal;
  if (target) {
    halfmoveClock = 0;
    CountCapture(target->kind, Opponent());
  }
  if (mover.kind == kPawn) halfmoveClock = 0;

  if (shortCastle || longCastle) {
    const int rookFrom = shortCastle ? fc + 3 : fc - 4;
    const int rookTo = shortCastle ? fc + 1 : fc - 1;
    target = mover;
    At(rookTo, fr) = At(rookFrom, fr);
    At(rookFrom, fr).reset();
    lastMoveText = lastLongMoveText = shortCastle ? "O-O" : "O-O-O";
    EnterOwnTexts(lastMoveText, lastLongMoveText);
    castlingState = 3;
    result = shortCastle ? TMoveResult::CastleShort : TMoveResult::CastleLong;
  } else {
    TPiece placed = mover;
    if (mover.kind == kPawn && row == LastRow(own)) {
      placed.kind = PromotionKind(promotionPiece);
      const std::string suffix = std::string("=") + "PNBRQK"[placed.kind];
      lastMoveText += suffix;
      lastLongMoveText += suffix;
      EnterOwnTexts(lastMoveText, lastLongMoveText);
    }
    target = placed;
    if (enPassant) {
      At(ColumnOf(enPassantSquare), RowOf(enPassantSquare)).reset();
      CountCapture(kPawn, Opponent());
      result = TMoveResult::EnPassant;
    }
  }

  // Castling rights: a rook leaving its corner gives up that side, a king
  // move gives up both.
  if (castlingState != 3) {
    if (mover.kind == kRook && fr == HomeRow(own)) {
      if (fc == 1) castlingState = castlingState == 0 ? 1 : castlingState == 2 ? 3 : castlingState;
      if (fc == 8) castlingState = castlingState == 0 ? 2 : castlingState == 1 ? 3 : castlingState;
    } else if (king) {
      castlingState = 3;
    }
  }
  At(fc, fr).reset();

  // The check mark goes into the move lists only; the last texts stay bare.
  const TSquare theirKing = FindKing(squares, Opponent());
  if (theirKing.column != 0 && SquareAttacked(squares, theirKing.column, theirKing.row, own))
    EnterOwnTexts(lastMoveText + "+", lastLongMoveText + "+");

  // The move goes into the list first: the castling rights recorded with the
  // position are read from it.
  moves.push_back(TMove{{fc, fr}, {column, row}});
  const bool pushed = mover.kind == kPawn && fc == column && std::abs(fr - row) == 2;
  RecordHalfMove(pushed ? SquareOf(column, row) : 0);
  ComputeThreats();
  return result;
}

TOutcome TBoard::ApplyOpponentMove(uint8_t fc, uint8_t fr, uint8_t tc, uint8_t tr) {
  if (!Inside(fc, fr) || !Inside(tc, tr) || (fc == tc && fr == tr)) return kMoveRefused;
  const uint8_t own = Own();
  const uint8_t theirs = Opponent();
  TSquareContent& from = At(fc, fr);
  TSquareContent& target = At(tc, tr);
  // The opponent moves one of its own pieces, and takes neither one of its
  // own pieces nor a king.
  if (!from || from->colour != theirs) return kMoveRefused;
  if (target && (target->colour == theirs || target->kind == kKing)) return kMoveRefused;
  const TPiece mover = *from;
  // A pawn stepping diagonally onto an empty square takes the local pawn
  // beside its start square en passant; with no such pawn it is no move.
  const bool enPassant = mover.kind == kPawn && !target && std::abs(fr - tr) == 1 && std::abs(fc - tc) == 1;
  if (enPassant && !IsPiece(At(tc, fr), kPawn, own)) return kMoveRefused;

  halfmoveClock = Bump(halfmoveClock, 1);
  if (enPassant) {
    At(tc, fr).reset();
    CountCapture(kPawn, own);
  }
  if (target && castlingState != 3 && target->kind == kRook && tr == HomeRow(own)) {
    // The own rook taken in its corner takes that side's castling with it.
    if (tc == 1) castlingState = castlingState == 0 ? 1 : castlingState == 2 ? 3 : castlingState;
    if (tc == 8) castlingState = castlingState == 0 ? 2 : castlingState == 1 ? 3 : castlingState;
  }
  if (target) {
    halfmoveClock = 0;
    CountCapture(target->kind, own);
  }
  TPiece placed = mover;
  if (mover.kind == kPawn) {
    halfmoveClock = 0;
    if (tr == LastRow(theirs)) placed.kind = PromotionKind(opponentPromotionPiece);
  }
  target = placed;
  from.reset();

  ClearMoveSets();
  enPassantSquare = 0;
  if (placed.kind == kPawn && fc == tc && std::abs(fr - tr) == 2) {
    // A two-row advance: local pawns beside it may take it on the square it
    // passed over. The move set of that square holds them and, as the mark of
    // the en-passant capture, the advanced pawn's own square.
    const int passedRow = (fr + tr) / 2;
    const TSquareSet advanced = BitOf(tc, tr);
    bool found = false;
    for (const int c : {tc - 1, tc + 1}) {
      if (Inside(c, tr) && IsPiece(At(c, tr), kPawn, own)) {
        MoveSet(tc, passedRow) |= BitOf(c, tr) | advanced;
        found = true;
      }
    }
    if (found) enPassantSquare = SquareOf(tc, tr);
  }
  // The move goes into the list first: the castling rights recorded with the
  // position are read from it.
  moves.push_back(TMove{{fc, fr}, {tc, tr}});
  const bool pushed = placed.kind == kPawn && fc == tc && std::abs(fr - tr) == 2;
  RecordHalfMove(pushed ? SquareOf(tc, tr) : 0);
  ComputeThreats();
  return DecideOutcome();
}

TOutcome TBoard::Castle(bool own, uint8_t side) {
  if (side != 1 && side != 2) return kMoveRefused;
  const uint8_t colour = own ? Own() : Opponent();
  const int home = HomeRow(colour);
  const bool kingSide = side == 1;
  const int rookFrom = kingSide ? 8 : 1;
  const int rookTo = kingSide ? 6 : 4;
  const int kingTo = kingSide ? 7 : 3;
  if (!IsPiece(At(5, home), kKing, colour) || !IsPiece(At(rookFrom, home), kRook, colour))
    return kMoveRefused;
  // The squares between king and rook must be empty: a castling takes nothing.
  for (int c = kingSide ? 6 : 2; c <= (kingSide ? 7 : 4); ++c)
    if (At(c, home)) return kMoveRefused;

  At(rookTo, home) = At(rookFrom, home);
  At(rookFrom, home).reset();
  At(kingTo, home) = At(5, home);
  At(5, home).reset();
  moves.push_back(
      TMove{{5, static_cast<uint8_t>(home)}, {static_cast<uint8_t>(kingTo), static_cast<uint8_t>(home)}});
  if (own) castlingState = 3;
  halfmoveClock = Bump(halfmoveClock, 1);
  // A castling is no two-row pawn advance: no en-passant chance follows it.
  enPassantSquare = 0;
  ClearMoveSets();
  RecordHalfMove(0);
  ComputeThreats();
  return DecideOutcome();
}

void TBoard::ComputeThreats() {
  ClearAttackSets();
  const uint8_t own = Own();
  for (int row = 1; row <= 8; ++row)
    for (int column = 1; column <= 8; ++column) {
      const TSquareContent& piece = At(column, row);
      if (piece && piece->colour != own)
        AddPieceAttacks(static_cast<uint8_t>(column), static_cast<uint8_t>(row), piece->kind);
    }
}

void TBoard::ClearMoveSets() {
  for (auto& column : moveSets) column.fill(0);
}

void TBoard::ClearAttackSets() {
  for (auto& column : attackSets) column.fill(0);
}

void TBoard::AddPieceMoves(uint8_t column, uint8_t row, int32_t kind) {
  if (!Inside(column, row)) return;
  const TSquareSet s = BitOf(column, row);
  const uint8_t own = Own();
  switch (kind) {
    case kPawn: {
      const int step = PawnStep(own);
      const int ahead = row + step;
      if (row == HomeRow(own) + step) {
        // The two-row advance from the start row, over an empty square.
        if (!At(column, ahead)) {
          MoveSet(column, ahead) |= s;
          if (!At(column, ahead + step)) MoveSet(column, ahead + step) |= s;
        }
      }
      if (!Inside(column, ahead)) return;
      if (!At(column, ahead)) MoveSet(column, ahead) |= s;
      for (const int c : {column - 1, column + 1}) {
        if (!Inside(c, ahead)) continue;
        const TSquareContent& victim = At(c, ahead);
        if (victim && victim->colour != own) MoveSet(c, ahead) |= s;
      }
      return;
    }
    case kKnight:
      TraceLines(column, row, true, 4, SquareOf(column, row));
      return;
    case kBishop:
      TraceLines(column, row, true, 2, SquareOf(column, row));
      return;
    case kRook:
      TraceLines(column, row, true, 1, SquareOf(column, row));
      return;
    case kQueen:
      TraceLines(column, row, true, 3, SquareOf(column, row));
      return;
    default:
      return;  // the king's moves come from AddKingMoves
  }
}

void TBoard::AddPieceAttacks(uint8_t column, uint8_t row, int32_t kind) {
  if (!Inside(column, row)) return;
  const TSquareSet s = BitOf(column, row);
  switch (kind) {
    case kPawn: {
      const int ahead = row + PawnStep(Opponent());
      for (const int c : {column - 1, column + 1})
        if (Inside(c, ahead)) AttackSet(c, ahead) |= s;
      return;
    }
    case kKing:
      for (const auto& d : kAround)
        if (Inside(column + d[0], row + d[1])) AttackSet(column + d[0], row + d[1]) |= s;
      return;
    case kKnight:
      TraceLines(column, row, false, 4, SquareOf(column, row));
      return;
    case kBishop:
      TraceLines(column, row, false, 2, SquareOf(column, row));
      return;
    case kRook:
      TraceLines(column, row, false, 1, SquareOf(column, row));
      return;
    case kQueen:
      TraceLines(column, row, false, 3, SquareOf(column, row));
      return;
    default:
      return;
  }
}

void TBoard::TraceLines(uint8_t column, uint8_t row, bool forMoves, uint8_t directions, uint8_t square) {
  if (!Inside(column, row)) return;
  TBoardTable<TSquareSet>& sets = forMoves ? moveSets : attackSets;
  const TSquareSet bit = SquareBit(square);
  const uint8_t own = Own();
  // Moves may end on an opponent's piece; attacks reach (cover) any piece.
  auto reaches = [&](const TSquareContent& piece) { return !forMoves || piece->colour != own; };
  auto line = [&](int dc, int dr) {
    for (int c = column + dc, r = row + dr; Inside(c, r); c += dc, r += dr) {
      const TSquareContent& piece = At(c, r);
      if (piece && !reaches(piece)) return;
      sets[c - 1][r - 1] |= bit;
      if (piece) return;
    }
  };
  if (directions & 1)
    for (const auto& d : kStraight) line(d[0], d[1]);
  if (directions & 2)
    for (const auto& d : kDiagonal) line(d[0], d[1]);
  if (directions & 4)
    for (const auto& d : kLeaps) {
      const int c = column + d[0];
      const int r = row + d[1];
      if (!Inside(c, r)) continue;
      const TSquareContent& piece = At(c, r);
      if (!piece || reaches(piece)) sets[c - 1][r - 1] |= bit;
    }
}

void TBoard::RestrictPinned(uint8_t kingColumn, uint8_t kingRow) {
  if (!Inside(kingColumn, kingRow)) return;
  const uint8_t own = Own();
  auto walk = [&](int dc, int dr, int32_t slider) {
    TSquareSet line = 0;
    int c = kingColumn + dc;
    int r = kingRow + dr;
    // The first piece from the king: an own piece may be pinned.
    for (; Inside(c, r) && !At(c, r); c += dc, r += dr) line |= BitOf(c, r);
    if (!Inside(c, r) || At(c, r)->colour != own) return;
    const TSquareSet pinned = BitOf(c, r);
    line |= pinned;
    // The next piece beyond it: an opponent's slider along this line pins it.
    for (c += dc, r += dr; Inside(c, r) && !At(c, r); c += dc, r += dr) line |= BitOf(c, r);
    if (!Inside(c, r)) return;
    const TSquareContent& pinner = At(c, r);
    if (pinner->colour == own || (pinner->kind != kQueen && pinner->kind != slider)) return;
    line |= BitOf(c, r);
    // The pinned piece keeps only the squares of the line, the pinner's included.
    for (int tc = 1; tc <= 8; ++tc)
      for (int tr = 1; tr <= 8; ++tr)
        if (!(line & BitOf(tc, tr))) MoveSet(tc, tr) &= ~pinned;
  };
  for (const auto& d : kStraight) walk(d[0], d[1], kRook);
  for (const auto& d : kDiagonal) walk(d[0], d[1], kBishop);
}

void TBoard::BuildCheckMap(uint8_t kingColumn, uint8_t kingRow) {
  for (auto& column : checkMap) column.fill(0);
  if (!Inside(kingColumn, kingRow)) return;
  const uint8_t theirs = Opponent();
  auto code = [&](int c, int r) -> uint8_t& { return checkMap[c - 1][r - 1]; };

  // 3: a pawn giving check.
  const int pawnRow = kingRow - PawnStep(theirs);
  for (const int c : {kingColumn - 1, kingColumn + 1})
    if (Inside(c, pawnRow) && IsPiece(At(c, pawnRow), kPawn, theirs)) code(c, pawnRow) = 3;

  // 3: a queen, rook or bishop giving check; 1: the squares between it and the
  // king; 2: the square behind the king, which the king's own body shields
  // from the checking line.
  auto line = [&](int dc, int dr, int32_t slider) {
    int c = kingColumn + dc;
    int r = kingRow + dr;
    while (Inside(c, r) && !At(c, r)) {
      c += dc;
      r += dr;
    }
    if (!Inside(c, r)) return;
    const TSquareContent& checker = At(c, r);
    if (checker->colour != theirs || (checker->kind != kQueen && checker->kind != slider)) return;
    code(c, r) = 3;
    for (int bc = kingColumn + dc, br = kingRow + dr; bc != c || br != r; bc += dc, br += dr)
      code(bc, br) = 1;
    const int behindC = kingColumn - dc;
    const int behindR = kingRow - dr;
    if (Inside(behindC, behindR) && code(behindC, behindR) != 1) code(behindC, behindR) = 2;
  };
  for (const auto& d : kStraight) line(d[0], d[1], kRook);
  for (const auto& d : kDiagonal) line(d[0], d[1], kBishop);

  // 3: a knight giving check.
  for (const auto& d : kLeaps) {
    const int c = kingColumn + d[0];
    const int r = kingRow + d[1];
    if (Inside(c, r) && IsPiece(At(c, r), kKnight, theirs)) code(c, r) = 3;
  }
}

uint8_t TBoard::CountAttackers(uint8_t column, uint8_t row) const {
  if (!Inside(column, row)) return 0;
  return static_cast<uint8_t>(std::popcount(AttackSet(column, row)));
}

TSquareSet TBoard::TakeEnPassantEntries() {
  const uint8_t v = enPassantSquare;
  if (v < 1 || v > 64) return 0;
  const int vc = ColumnOf(v);
  const int vr = RowOf(v);
  const int passedRow = vr - PawnStep(Opponent());
  if (!Inside(vc, passedRow)) return 0;
  TSquareSet pawns = 0;
  for (const int c : {vc - 1, vc + 1})
    if (Inside(c, vr) && IsPiece(At(c, vr), kPawn, Own())) pawns |= BitOf(c, vr);
  TSquareSet& passed = MoveSet(vc, passedRow);
  const TSquareSet offered = passed & pawns;
  if (offered != 0) passed &= ~(offered | SquareBit(v));
  return offered;
}

void TBoard::SettleEnPassant(TSquare king) {
  const TSquareSet offered = enPassantPawns_;
  enPassantPawns_ = 0;
  if (offered == 0) return;
  const uint8_t v = enPassantSquare;
  const int vc = ColumnOf(v);
  const int vr = RowOf(v);
  const int passedRow = vr - PawnStep(Opponent());
  if (!IsPiece(At(vc, vr), kPawn, Opponent()) || At(vc, passedRow)) return;
  // Each capture is kept when it leaves the own king safe.
  TSquareSet kept = 0;
  for (const int c : {vc - 1, vc + 1}) {
    if (Inside(c, vr) && (offered & BitOf(c, vr)) && EnPassantKeepsKingSafe(squares, vc, vr, c, king))
      kept |= BitOf(c, vr);
  }
  if (kept != 0) MoveSet(vc, passedRow) |= kept | SquareBit(v);
}

bool TBoard::EnPassantKeepsKingSafe(const TPosition& position, int column, int row, int takerColumn,
                                    TSquare king) {
  const TSquareContent& taken = position[column - 1][row - 1];
  if (!taken) return false;
  const int passedRow = row - PawnStep(taken->colour);
  TPosition after = position;
  after[column - 1][passedRow - 1] = after[takerColumn - 1][row - 1];
  after[takerColumn - 1][row - 1].reset();
  after[column - 1][row - 1].reset();
  return king.column == 0 || !SquareAttacked(after, king.column, king.row, taken->colour);
}

uint8_t TBoard::EnPassantChance(const TPosition& position, uint8_t pushed) {
  if (pushed < 1 || pushed > 64) return 0;
  const int vc = ColumnOf(pushed);
  const int vr = RowOf(pushed);
  const TSquareContent& pawn = position[vc - 1][vr - 1];
  if (!pawn || pawn->kind != kPawn) return 0;
  const uint8_t taker = pawn->colour == kWhite ? kBlack : kWhite;
  const int passedRow = vr - PawnStep(pawn->colour);
  if (!Inside(vc, passedRow) || position[vc - 1][passedRow - 1]) return 0;
  // Open when some pawn beside it may take it: the chance is the same
  // whichever side of the game computes it.
  const TSquare king = FindKing(position, taker);
  for (const int c : {vc - 1, vc + 1})
    if (Inside(c, vr) && IsPiece(position[c - 1][vr - 1], kPawn, taker) &&
        EnPassantKeepsKingSafe(position, vc, vr, c, king))
      return pushed;
  return 0;
}

uint8_t TBoard::AddKingMoves(bool inCheck) {
  const uint8_t own = Own();
  const TSquare king = FindKing(squares, own);
  const int kc = king.column;
  const int kr = king.row;
  if (inCheck && kc != 0) {
    BuildCheckMap(king.column, king.row);
    // One checker: only blocking it and taking it remain. Two: only the king.
    const bool single = CountAttackers(king.column, king.row) == 1;
    for (int c = 1; c <= 8; ++c)
      for (int r = 1; r <= 8; ++r)
        if (!single || (checkMap[c - 1][r - 1] != 1 && checkMap[c - 1][r - 1] != 3)) MoveSet(c, r) = 0;
  } else {
    for (auto& column : checkMap) column.fill(0);
  }
  SettleEnPassant(king);

  if (kc != 0) {
    const TSquareSet k = BitOf(kc, kr);
    auto empty = [&](int c) { return Inside(c, kr) && !At(c, kr); };
    auto safe = [&](int c) { return AttackSet(c, kr) == 0; };
    if (!inCheck && kc == 5 && kr == HomeRow(own)) {
      // Castling: the squares between king and rook empty, the rook in its
      // corner, and the two squares the king crosses and reaches unattacked.
      if ((castlingState == 0 || castlingState == 1) && empty(6) && empty(7) &&
          IsPiece(At(8, kr), kRook, own) && safe(6) && safe(7))
        MoveSet(7, kr) |= k;
      if ((castlingState == 0 || castlingState == 2) && empty(4) && empty(3) && empty(2) &&
          IsPiece(At(1, kr), kRook, own) && safe(4) && safe(3))
        MoveSet(3, kr) |= k;
    }
    for (const auto& d : kAround) {
      const int c = kc + d[0];
      const int r = kr + d[1];
      if (!Inside(c, r) || AttackSet(c, r) != 0) continue;
      const TSquareContent& piece = At(c, r);
      if (piece && piece->colour == own) continue;
      if (inCheck && checkMap[c - 1][r - 1] != 0 && checkMap[c - 1][r - 1] != 3) continue;
      MoveSet(c, r) |= k;
    }
  }

  bool anyMove = false;
  for (const auto& column : moveSets)
    for (const TSquareSet set : column) anyMove = anyMove || set != 0;
  if (inCheck) return anyMove ? 1 : 0;
  // Not in check: 0 when only the two kings are left, 2 when nothing can
  // move (stalemate, whatever material is left), 1 otherwise. The two bare
  // kings are the only draw by material: a king with a bishop or a knight
  // against a king plays on.
  bool material = false;
  for (const auto& column : squares)
    for (const TSquareContent& piece : column) material = material || (piece && piece->kind != kKing);
  if (!material) return 0;
  return anyMove ? 1 : 2;
}
