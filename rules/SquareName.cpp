/*
 * Turns board coordinates into square names and back, one character per axis.
 */
#include "rules/SquareName.h"

char FileLetter(int column) { return static_cast<char>('a' + column - 1); }
// Ranks run against rows: row 7 gives '2'.
char RankDigit(int row) { return static_cast<char>('0' + 9 - row); }

std::string SquareName(TSquare square) { return {FileLetter(square.column), RankDigit(square.row)}; }

std::optional<TSquare> SquareNamed(char file, char rank) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return std::nullopt;
  // "c2" becomes column 3, row 7.
  return TSquare{static_cast<uint8_t>(file - 'a' + 1), static_cast<uint8_t>('9' - rank)};
}
