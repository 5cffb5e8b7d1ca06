#include "rules/TypedMove.h"

#include <cstddef>
#include <cstdlib>

#include "rules/SquareName.h"

namespace {

// What a text asks for: a piece of `kind` (any own piece when none, as
// coordinates name no piece) on the from-file and from-rank it names (0 for
// either when not named) that moves to `to`.
struct TPattern {
  std::optional<int32_t> kind;
  int fromColumn = 0;
  int fromRow = 0;
  TSquare to;
  std::optional<int32_t> promotion;
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The text without the spaces around it and the check and comment marks
// after it ("+", "#", "!", "?").
std::string_view Bare(std::string_view text) {
  auto trimEnd = [&] {
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  };
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  trimEnd();
  while (!text.empty() && std::string_view("+#!?").find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  trimEnd();
  return text;
}

// The kind an upper-case piece letter names; nothing for any other character.
std::optional<int32_t> PieceLetter(char c) {
  const std::size_t kind = std::string_view("PNBRQK").find(c);
  if (kind == std::string_view::npos) return std::nullopt;
  return static_cast<int32_t>(kind);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The kind a letter names as the moving piece: the upper-case letters, and
// the lower-case ones that name no file (all but b).
std::optional<int32_t> MoverLetter(char c) {
  if (c == 'b') return std::nullopt;
  return PieceLetter(Upper(c));
}

// The kind a pawn is promoted to, named in either case.
std::optional<int32_t> PromotionLetter(char c) {
  const std::optional<int32_t> kind = PieceLetter(Upper(c));
  if (!kind || *kind < kKnight || *kind > kQueen) return std::nullopt;
  return kind;
}

bool IsRankDigit(char c) { return c >= '1' && c <= '8'; }

// Reads the algebraic and coordinate forms, from the end: the promotion
// piece, the target square, a capture or move mark, then from the front the
// piece letter, the from-file and the from-rank.
std::optional<TPattern> ReadPattern(std::string_view s) {
  TPattern pattern;
  if (s.size() >= 3 && PromotionLetter(s.back()) &&
      (s[s.size() - 2] == '=' || IsRankDigit(s[s.size() - 2]))) {
    pattern.promotion = PromotionLetter(s.back());
    s.remove_suffix(s[s.size() - 2] == '=' ? 2 : 1);
  }
  if (s.size() < 2) return std::nullopt;
  const std::optional<TSquare> to = SquareNamed(s[s.size() - 2], s.back());
  if (!to) return std::nullopt;
  pattern.to = *to;
  s.remove_suffix(2);
  if (!s.empty() && (s.back() == 'x' || s.back() == '-')) s.remove_suffix(1);
  if (!s.empty() && MoverLetter(s.front())) {
    pattern.kind = MoverLetter(s.front());
    s.remove_prefix(1);
  }
  if (!s.empty() && s.front() >= 'a' && s.front() <= 'h') {
    pattern.fromColumn = s.front() - 'a' + 1;
    s.remove_prefix(1);
  }
  if (!s.empty() && IsRankDigit(s.front())) {
    pattern.fromRow = '9' - s.front();
    s.remove_prefix(1);
  }
  if (!s.empty()) return std::nullopt;
  // Without a piece letter a full from-square is a coordinate move of any
  // piece; anything less is a pawn's move.
  if (!pattern.kind && !(pattern.fromColumn != 0 && pattern.fromRow != 0)) pattern.kind = kPawn;
  // A pawn named without its file advances on the target's file: "d6" is no
  // capture from the e-file.
  if (pattern.kind == kPawn && pattern.fromColumn == 0) pattern.fromColumn = pattern.to.column;
  return pattern;
}

// A castling as the king's two-column step from the e-file of its home row
// (rank 1 for White, rank 8 for Black).
std::optional<TPattern> ReadCastling(std::string_view s, uint8_t own) {
  const bool kingSide = s == "O-O" || s == "0-0" || s == "o-o";
  const bool queenSide = s == "O-O-O" || s == "0-0-0" || s == "o-o-o";
  if (!kingSide && !queenSide) return std::nullopt;
  const uint8_t home = own == kWhite ? 8 : 1;
  return TPattern{kKing, 5, home, TSquare{static_cast<uint8_t>(kingSide ? 7 : 3), home}, std::nullopt};
}

TMoveResult KindOf(const TBoard& board, TSquare from, TSquare to) {
  const TPiece mover = *board.At(from.column, from.row);
  if (mover.kind == kKing && std::abs(to.column - from.column) == 2)
    return to.column > from.column ? TMoveResult::CastleShort : TMoveResult::CastleLong;
  if (mover.kind == kPawn && to.column != from.column && !board.At(to.column, to.row))
    return TMoveResult::EnPassant;
  return TMoveResult::Normal;
}

}  // namespace

TTypedMove ReadTypedMove(const TBoard& board, std::string_view text,
                         std::optional<int32_t> defaultPromotion) {
  TTypedMove move;
  const uint8_t own = board.ownColour == kWhite ? kWhite : kBlack;
  const std::string_view bare = Bare(text);
  std::optional<TPattern> pattern = ReadCastling(bare, own);
  if (!pattern) pattern = ReadPattern(bare);
  if (!pattern) return move;
  move.to = pattern->to;

  const TSquareSet movers = board.MoveSet(move.to.column, move.to.row);
  for (uint8_t column = 1; column <= 8; ++column) {
    for (uint8_t row = 8; row >= 1; --row) {
      if ((pattern->fromColumn != 0 && column != pattern->fromColumn) ||
          (pattern->fromRow != 0 && row != pattern->fromRow))
        continue;
      const TSquareContent& piece = board.At(column, row);
      if (!piece || piece->colour != own || (pattern->kind && piece->kind != *pattern->kind)) continue;
      if (movers & SquareBit(static_cast<unsigned>((row - 1) * 8 + column)))
        move.candidates.push_back(TSquare{column, row});
    }
  }
  if (move.candidates.empty()) {
    move.verdict = TTypedVerdict::Illegal;
    return move;
  }
  if (move.candidates.size() > 1) {
    move.verdict = TTypedVerdict::Ambiguous;
    return move;
  }

  move.from = move.candidates.front();
  move.candidates.clear();
  move.kind = KindOf(board, move.from, move.to);
  const bool promotes =
      board.At(move.from.column, move.from.row)->kind == kPawn && (move.to.row == 1 || move.to.row == 8);
  if (!promotes) {
    move.verdict = pattern->promotion ? TTypedVerdict::PromotionNotAllowed : TTypedVerdict::Move;
    return move;
  }
  move.promotion = pattern->promotion;
  if (!move.promotion && defaultPromotion && *defaultPromotion >= kKnight && *defaultPromotion <= kQueen)
    move.promotion = defaultPromotion;
  move.verdict = move.promotion ? TTypedVerdict::Move : TTypedVerdict::PromotionMissing;
  return move;
}
