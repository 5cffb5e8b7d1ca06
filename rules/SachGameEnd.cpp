// The end of a game, seen from the local player: checkmate, bare kings,
// stalemate, threefold repetition and the fifty-move rule, and the history of
// positions behind the repetition rule.
#include "rules/SachUnit.h"

uint8_t TSachovnica::BuildLegalMoves(bool& inCheck) {
  // The en-passant entries of the opponent's last move are held aside and put
  // back, checked, once the other moves are known.
  enPassantPawns_ = TakeEnPassantEntries();
  const uint8_t own = Own();
  for (int row = 1; row <= 8; ++row)
    for (int column = 1; column <= 8; ++column) {
      const PTKamen& piece = At(column, row);
      if (piece && piece->colour == own && piece->kind != kKing)
        AddPieceMoves(static_cast<uint8_t>(column), static_cast<uint8_t>(row), piece->kind);
    }
  const TSuradnice king = FindKing(squares, own);
  if (king.column != 0) RestrictPinned(king.column, king.row);
  inCheck = InCheck();
  return AddKingMoves(inCheck);
}

uint8_t TSachovnica::Evaluate() {
  bool inCheck = false;
  const uint8_t status = BuildLegalMoves(inCheck);
  if (inCheck) {
    if (status == 0) return kOutcomeCheckmate;
    if (checkNotice && host_ != nullptr) {
      const std::string text = host_->Text("FCHESS_MSG_CHESS");
      if (!text.empty()) host_->ShowMessage("Morvane", text, TMsgIcon::Information);
    }
    return kOutcomeGoesOn;
  }
  if (status == 0) return kOutcomeBareKings;
  if (status == 2) return kOutcomeStalemate;
  return kOutcomeGoesOn;
}

bool TSachovnica::InCheck() const {
  const uint8_t own = Own();
  for (int column = 1; column <= 8; ++column)
    for (int row = 1; row <= 8; ++row) {
      const PTKamen& piece = At(column, row);
      if (piece && piece->kind == kKing && piece->colour == own && AttackSet(column, row) != 0) return true;
    }
  return false;
}

uint64_t TSachovnica::PositionKey(const TPozicia& position) {
  uint64_t key = 0;
  for (int column = 0; column < 8; ++column)
    for (int row = 0; row < 8; ++row) {
      const PTKamen& piece = position[column][row];
      if (!piece) continue;
      // splitmix64 of (square, kind, colour): a fixed pseudo-random value per
      // piece on a square; the digest is their sum.
      uint64_t z = static_cast<uint64_t>((column * 8 + row) * 16 + piece->kind * 2 + piece->colour + 1) *
                   0x9E3779B97F4A7C15ULL;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      key += z ^ (z >> 31);
    }
  return key;
}

void TSachovnica::RecordPosition() {
  // Two positions are the same when every square holds the same piece (kind
  // and colour) or is empty in both. The side to move, the castling rights
  // and the en-passant chances are not compared; both programs count alike.
  if (positionCounts.size() != positions.size()) positionCounts.resize(positions.size(), 1);
  if (positionKeys_.size() != positions.size()) {
    positionKeys_.clear();
    for (const TPozicia& stored : positions) positionKeys_.push_back(PositionKey(stored));
  }
  const uint64_t key = PositionKey(squares);
  for (size_t i = 0; i < positions.size(); ++i) {
    if (positionKeys_[i] == key && positions[i] == squares) {
      ++positionCounts[i];
      positionHistory.push_back(static_cast<int32_t>(i));
      return;
    }
  }
  positions.push_back(squares);
  positionKeys_.push_back(key);
  positionCounts.push_back(1);
  positionHistory.push_back(static_cast<int32_t>(positions.size() - 1));
}

bool TSachovnica::IsThreefold() const {
  // A position on the board for the third time ends the game in a draw.
  for (const int32_t count : positionCounts)
    if (count >= 3) return true;
  return false;
}

uint8_t TSachovnica::DecideOutcome() {
  // Fifty-move rule: fifty half-moves of both players together (twenty-five
  // each) without a capture or a pawn move end the game in a draw. It is
  // tested before the repetition and before checkmate.
  if (halfmoveClock >= 50) return kOutcomeFiftyMoves;
  if (IsThreefold()) return kOutcomeThreefold;
  return Evaluate();
}
