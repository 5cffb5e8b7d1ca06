// Square names of the notation ("e4") and the board's coordinates: column 1
// to 8 is file a to h, row 1 is rank 8 and row 8 is rank 1.
#pragma once

#include <optional>
#include <string>

#include "rules/Square.h"

char FileLetter(int column);
char RankDigit(int row);
std::string SquareName(TSquare square);
// The square that file `file` ('a' to 'h') and rank `rank` ('1' to '8') name;
// nothing for any other character.
std::optional<TSquare> SquareNamed(char file, char rank);
