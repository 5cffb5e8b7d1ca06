// A move the local player types instead of clicking it: the text is read
// against the live position for the local side, and the answer is either the
// move (the two squares the window selects and moves to, as a click would) or
// why it is refused.
//
// Read are the standard algebraic notation ("Nf3", "exd5", "e4", "O-O",
// "O-O-O", "0-0", "e8=Q", "e8Q", "Nbd2", "R1e2", "Qh4xe1") and coordinates
// ("g1f3", "e2-e4", "e7e8q", "e1g1" for a castling), with any number of "+",
// "#", "!" and "?" after them and spaces around. Piece letters are English
// and upper case, files lower case: "bxc3" is a pawn and "Bxc3" a bishop. The
// other lower-case piece letters ("nf3") name no file and are read as pieces
// too; the promotion piece may be written either way ("e7e8q").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/Board.h"

enum class TTypedVerdict : uint8_t {
  Move,                 // a legal move: from, to, promotion and kind are set
  Unreadable,           // the text is no move in any accepted form
  Illegal,              // no legal move of the local player fits the text
  Ambiguous,            // more than one piece fits: candidates names their squares
  PromotionMissing,     // a pawn reaches its last rank and no piece is named
  PromotionNotAllowed,  // a piece to promote to is named for a move that promotes nothing
};

struct TTypedMove {
  TTypedVerdict verdict = TTypedVerdict::Unreadable;
  TSquare from;
  TSquare to;
  // The piece a pawn becomes (kKnight to kQueen) on its last rank; none for
  // any other move. The window sets it as the board's promotion piece.
  std::optional<int32_t> promotion;
  // What MakeOwnMove will answer for the move: Normal, CastleShort,
  // CastleLong or EnPassant.
  TMoveResult kind = TMoveResult::Normal;
  // An ambiguous text: the squares of the pieces that fit it, file by file
  // from a and within a file rank by rank from 1.
  std::vector<TSquare> candidates;
};

// Reads `text` as a move of the local player in the board's live position
// (its move sets). A pawn move to the last rank without a piece takes
// `defaultPromotion` when it is given (kKnight to kQueen), and is refused as
// PromotionMissing when it is not. Whether it is the local player's turn is
// the caller's to check.
TTypedMove ReadTypedMove(const TBoard& board, std::string_view text,
                         std::optional<int32_t> defaultPromotion = std::nullopt);
