// The board object's position model: setting up, resetting and clearing the
// position, the history of positions, the selection and square numbers.
#include "rules/Board.h"

TBoard::~TBoard() { ClearPosition(true); }

TCheckWatcher* TBoard::SetCheckWatcher(TCheckWatcher* watcher) {
  TCheckWatcher* const previous = watcher_;
  watcher_ = watcher;
  return previous;
}

void TBoard::SetUpStartingPosition() {
  ClearPosition(true);
  PlaceInitialPieces();
  StartHistory();
  // A new game: both castlings allowed, no en-passant chance, no half-moves.
  selectedSquare = 0;
  castlingState = 0;
  halfmoveClock = 0;
  enPassantSquare = 0;
}

void TBoard::NewGame() {
  SetUpStartingPosition();
  Evaluate();
}

void TBoard::ResetBoard() {
  SetUpStartingPosition();
  // A replay that starts with the local player's move goes through
  // MakeOwnMove, which accepts only moves of the move sets: fill them for the
  // starting position (it holds no check, so there is nothing to announce).
  bool inCheck = false;
  BuildLegalMoves(inCheck);
}

void TBoard::ClearPosition(bool clearHistory) {
  selectedSquare = 0;
  for (auto& column : squares) column.fill(std::nullopt);
  ClearMoveSets();
  ClearAttackSets();
  for (auto& column : checkMap) column.fill(0);
  enPassantPawns_ = 0;
  if (!clearHistory) return;
  for (auto& kind : capturedCount) kind.fill(0);
  capturedValue.fill(0);
  moves.clear();
  moveTexts.clear();
  longMoveTexts.clear();
  history_.Clear();
}

void TBoard::PlaceInitialPieces() {
  static constexpr int32_t kBackRow[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
  for (int column = 1; column <= 8; ++column) {
    At(column, 1) = TPiece{kBackRow[column - 1], kBlack};
    At(column, 2) = TPiece{kPawn, kBlack};
    for (int row = 3; row <= 6; ++row) At(column, row).reset();
    At(column, 7) = TPiece{kPawn, kWhite};
    At(column, 8) = TPiece{kBackRow[column - 1], kWhite};
  }
}

void TBoard::StartHistory() {
  // White moves first; no en-passant capture is open before a move.
  history_.Start(squares, TPositionState{kWhite, CastlingRights(), 0});
}

void TBoard::CloseMoveList() { moves.push_back(TMove{}); }

void TBoard::SelectSquare(uint8_t column, uint8_t row) {
  selectedSquare = 0;
  if (column < 1 || column > 8 || row < 1 || row > 8) return;
  const TSquareContent& piece = At(column, row);
  if (piece && piece->colour == ownColour) selectedSquare = static_cast<uint8_t>((row - 1) * 8 + column);
}

void TBoard::ClearSelection() { selectedSquare = 0; }

uint8_t TBoard::ColumnOf(uint8_t n) {
  if (n == 0) return 0;
  const uint8_t column = n % 8;
  return column == 0 ? 8 : column;
}

uint8_t TBoard::RowOf(uint8_t n) { return static_cast<uint8_t>((n + 7) / 8); }

uint8_t TBoard::SelectedColumn() const { return ColumnOf(selectedSquare); }

uint8_t TBoard::SelectedRow() const { return RowOf(selectedSquare); }
