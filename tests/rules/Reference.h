// A plain, brute-force chess model for checking the board object against:
// it tries every move a piece could make and keeps those that leave its own
// king unattacked. It shares no code with the board object.
//
// Squares use the board's coordinates: column 1..8 is file a..h, row 1 is
// rank 8, White's pieces start on rows 7 and 8.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

struct Move {
  int fc = 0, fr = 0, tc = 0, tr = 0;
  auto operator<=>(const Move&) const = default;
  // "e2e4" in file and rank letters.
  std::string Name() const;
  // from * 64 + to in square numbers 1..64 (row by row, column 1 first).
  int Code() const { return ((fr - 1) * 8 + fc) * 64 + (tr - 1) * 8 + tc; }
};

class Game {
 public:
  // The standard starting position, White to move, every castling allowed.
  Game();
  // A position given by FEN piece placement (rank 8 first), the side to move,
  // FEN castling letters ("KQkq", "-") and the file of a pawn that has just
  // advanced two rows (0 for none).
  Game(std::string_view placement, bool whiteToMove, std::string_view castling = "-", int enPassantFile = 0);

  // Pieces as FEN letters, '.' for an empty square.
  char At(int column, int row) const { return board_[Index(column, row)]; }
  bool WhiteToMove() const { return white_; }
  int HalfmoveClock() const { return clock_; }

  std::vector<Move> LegalMoves() const;
  // Whether a move of LegalMoves is a castling (the king going two columns)
  // or an en-passant capture (a pawn going aside to an empty square).
  bool IsCastling(const Move& move) const;
  bool IsEnPassant(const Move& move) const;
  bool InCheck(bool white) const;
  // Plays a move of LegalMoves; a pawn reaching its last row becomes
  // `promotion` (1 knight, 2 bishop, 3 rook, 4 queen).
  void Play(const Move& move, int promotion);

  // The outcome the side to move is told by the board object's rules:
  // 5 fifty half-moves, 4 a position for the third time (the same pieces,
  // side to move, castling rights and en-passant captures), 2 bare kings,
  // 0 checkmate, 3 stalemate, 1 the game goes on.
  int Outcome() const;

  // The FEN piece placement of the position.
  std::string Placement() const;

 private:
  static int Index(int column, int row) { return (row - 1) * 8 + column - 1; }
  static bool Inside(int column, int row) { return column >= 1 && column <= 8 && row >= 1 && row <= 8; }
  bool Mine(char piece, bool white) const;
  bool Attacked(const std::array<char, 64>& board, int column, int row, bool byWhite) const;
  void PseudoMoves(std::vector<Move>& out) const;
  std::array<char, 64> After(const Move& move) const;
  // What makes a position the same one for the repetition rule.
  std::string RepetitionKey() const;

  std::array<char, 64> board_{};
  bool white_ = true;
  // [0] White, [1] Black; [0] king's side, [1] queen's side.
  bool castle_[2][2] = {{false, false}, {false, false}};
  int enPassantFile_ = 0;
  int clock_ = 0;
  std::map<std::string, int> seen_;
  bool threefold_ = false;
};

}  // namespace reference
