// The board object's view operations. The pixels are painted by the host the
// windows supply; what to paint, and the board geometry, is decided here.
#include "rules/Board.h"

void TBoard::AttachSurface() {
  if (surface || host_ == nullptr) return;
  host_->AttachSurface(*this);
  surface = true;
}

void TBoard::ClearSurface() {
  if (host_ != nullptr) host_->ClearSurface(*this);
}

void TBoard::LoadPieces() {
  if (host_ != nullptr) host_->LoadPieces(*this);
}

void TBoard::DrawBoard() {
  reviewing = false;
  if (host_ != nullptr) host_->PaintBoard(*this, -1);
}

bool TBoard::DrawPly(int32_t ply) {
  const int32_t last = LastPly();
  if (ply > last) return false;
  if (ply >= 0 && ply < last) {
    reviewing = true;
  } else if (GameRunning() || ply < 0) {
    DrawBoard();
    return true;
  }
  // A past position, or the last one of a finished game.
  if (host_ != nullptr) host_->PaintBoard(*this, ply);
  return true;
}

void TBoard::DrawCaptured() {
  // Only once a game has been set up.
  if (showCaptured && !history_.Empty() && host_ != nullptr) host_->PaintCaptured(*this);
}

uint8_t TBoard::ColumnAt(int32_t x) const {
  const int32_t u = (x - boardLeft - 45) / squareSize;
  return static_cast<uint8_t>(ownColour == kWhite ? u + 1 : 8 - u);
}

uint8_t TBoard::RowAt(int32_t y) const {
  const int32_t v = (y - boardTop - 45) / squareSize;
  return static_cast<uint8_t>(ownColour == kWhite ? v + 1 : 8 - v);
}

bool TBoard::IsOnBoard(int32_t x, int32_t y) const {
  const int32_t side = 8 * squareSize;
  return boardLeft + 45 < x && x < boardLeft + 45 + side && boardTop + 45 < y && y < boardTop + 45 + side;
}
