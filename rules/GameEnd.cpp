// The end of a game, seen from the local player: checkmate, bare kings,
// stalemate, threefold repetition and the fifty-move rule, and the history of
// positions behind the repetition rule.
#include "rules/Board.h"

uint8_t TBoard::BuildLegalMoves(bool& inCheck) {
  // The en-passant entries of the opponent's last move are held aside and put
  // back, checked, once the other moves are known.
  enPassantPawns_ = TakeEnPassantEntries();
  const uint8_t own = Own();
  for (int row = 1; row <= 8; ++row)
    for (int column = 1; column <= 8; ++column) {
      const TSquareContent& piece = At(column, row);
      if (piece && piece->colour == own && piece->kind != kKing)
        AddPieceMoves(static_cast<uint8_t>(column), static_cast<uint8_t>(row), piece->kind);
    }
  const TSquare king = FindKing(squares, own);
  if (king.column != 0) RestrictPinned(king.column, king.row);
  inCheck = InCheck();
  return AddKingMoves(inCheck);
}

TOutcome TBoard::Evaluate() {
  bool inCheck = false;
  const uint8_t status = BuildLegalMoves(inCheck);
  if (inCheck) {
    if (status == 0) return TOutcome::Checkmate;
    if (watcher_ != nullptr) watcher_->Checked();
    return TOutcome::GoesOn;
  }
  if (status == 0) return TOutcome::BareKings;
  if (status == 2) return TOutcome::Stalemate;
  return TOutcome::GoesOn;
}

bool TBoard::InCheck() const {
  const uint8_t own = Own();
  for (int column = 1; column <= 8; ++column)
    for (int row = 1; row <= 8; ++row) {
      const TSquareContent& piece = At(column, row);
      if (piece && piece->kind == kKing && piece->colour == own && AttackSet(column, row) != 0) return true;
    }
  return false;
}

namespace {

// splitmix64: a fixed pseudo-random value for each input.
uint64_t Mix(uint64_t z) {
  z *= 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

uint64_t TPositionHistory::Key(const TPosition& position, const TPositionState& state) {
  // A value per piece on a square, and one for the state: the digest is
  // their sum. The state's values lie above those of the pieces.
  uint64_t key = 0;
  for (int column = 0; column < 8; ++column)
    for (int row = 0; row < 8; ++row) {
      const TSquareContent& piece = position[column][row];
      if (!piece) continue;
      key += Mix(static_cast<uint64_t>((column * 8 + row) * 16 + piece->kind * 2 + piece->colour + 1));
    }
  const uint64_t stateValue =
      (uint64_t{state.toMove} << 16) | (uint64_t{state.castling} << 8) | state.enPassant;
  return key + Mix((uint64_t{1} << 32) + stateValue);
}

void TPositionHistory::Clear() {
  stored_.clear();
  plies_.clear();
}

void TPositionHistory::Start(const TPosition& position, const TPositionState& state) {
  Clear();
  Record(position, state);
}

void TPositionHistory::Record(const TPosition& position, const TPositionState& state) {
  // The first equal stored position, found by its key and then confirmed
  // square by square.
  const uint64_t key = Key(position, state);
  for (size_t i = 0; i < stored_.size(); ++i) {
    if (stored_[i].key == key && stored_[i].state == state && stored_[i].position == position) {
      ++stored_[i].count;
      plies_.push_back(static_cast<int32_t>(i));
      return;
    }
  }
  stored_.push_back(TStoredPosition{position, state, key, 1});
  plies_.push_back(static_cast<int32_t>(stored_.size() - 1));
}

void TPositionHistory::ReplaceLast(const TPosition& position) {
  const TPositionState state = LastState();
  if (!plies_.empty()) {
    // Take the last ply back. A position counted only by the last ply was
    // first seen there, so it is the last one stored and goes with it.
    const auto index = static_cast<size_t>(plies_.back());
    plies_.pop_back();
    if (--stored_[index].count == 0) stored_.pop_back();
  }
  Record(position, state);
}

const TPosition* TPositionHistory::PositionAfter(int32_t ply) const {
  if (ply < 0 || ply > LastPly()) return nullptr;
  return &stored_[static_cast<size_t>(plies_[static_cast<size_t>(ply)])].position;
}

TPositionState TPositionHistory::LastState() const {
  if (plies_.empty()) return {};
  return stored_[static_cast<size_t>(plies_.back())].state;
}

int32_t TPositionHistory::Occurrences(int32_t ply) const {
  if (ply < 0 || ply > LastPly()) return 0;
  return stored_[static_cast<size_t>(plies_[static_cast<size_t>(ply)])].count;
}

bool TPositionHistory::IsThreefold() const {
  for (const TStoredPosition& entry : stored_)
    if (entry.count >= 3) return true;
  return false;
}

bool TPositionHistory::IsThreefoldByPlacement() const {
  // The stored positions of one placement differ by their state only; their
  // counts together are how often the placement has occurred.
  for (size_t i = 0; i < stored_.size(); ++i) {
    int32_t count = 0;
    for (size_t j = 0; j < stored_.size(); ++j)
      if (stored_[j].position == stored_[i].position) count += stored_[j].count;
    if (count >= 3) return true;
  }
  return false;
}

void TBoard::RecordHalfMove(uint8_t pushedPawn) {
  TPositionState state;
  state.toMove = history_.LastState().toMove == kWhite ? kBlack : kWhite;
  state.castling = CastlingRights();
  state.enPassant = EnPassantChance(squares, pushedPawn);
  history_.Record(squares, state);
}

uint8_t TBoard::CastlingRights() const {
  uint8_t rights = 0;
  if (CastlingRightKept(kWhite, true)) rights |= kWhiteKingSide;
  if (CastlingRightKept(kWhite, false)) rights |= kWhiteQueenSide;
  if (CastlingRightKept(kBlack, true)) rights |= kBlackKingSide;
  if (CastlingRightKept(kBlack, false)) rights |= kBlackQueenSide;
  return rights;
}

void TBoard::RecordPosition() { RecordHalfMove(0); }

void TBoard::RecordFinalPosition() { history_.Record(squares, history_.LastState()); }

void TBoard::ReplaceLastPosition() { history_.ReplaceLast(squares); }

bool TBoard::IsThreefold() const {
  // A position on the board for the third time ends the game in a draw.
  return history_.IsThreefold();
}

TOutcome TBoard::DecideOutcome() {
  // Fifty-move rule: fifty half-moves of both players together (twenty-five
  // each) without a capture or a pawn move end the game in a draw. It is
  // tested before the repetition and before checkmate.
  if (halfmoveClock >= 50) return TOutcome::FiftyMoves;
  if (IsThreefold()) return TOutcome::Threefold;
  return Evaluate();
}
