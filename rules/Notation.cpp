// Move notation and the two move lists: algebraic (Nf3, exd5, O-O) and long
// algebraic (Ng1-f3, e4xd5, O-O). Row k of a list holds move k + 1: [1] is
// White's half-move, [0] Black's.
#include "rules/Board.h"
#include "rules/SquareName.h"

namespace {

constexpr char kLetters[] = "PNBRQK";

// The last row of a list, made first when the list is empty (an entry for
// Black before any row exists) or when `newRow` asks for one.
TMoveRow& LastRow(std::vector<TMoveRow>& list, bool newRow) {
  if (newRow || list.empty()) list.emplace_back();
  return list.back();
}

}  // namespace

void TBoard::BuildMoveTexts(uint8_t fc, uint8_t fr, uint8_t tc, uint8_t tr) {
  if (fc < 1 || fc > 8 || fr < 1 || fr > 8 || tc < 1 || tc > 8 || tr < 1 || tr > 8) return;
  const TSquareContent& mover = At(fc, fr);
  if (!mover || mover->kind < kPawn || mover->kind > kKing) return;
  const bool pawn = mover->kind == kPawn;
  const bool capture =
      At(tc, tr).has_value() || (pawn && (MoveSet(tc, tr) & SquareBit(enPassantSquare)) != 0);

  std::string letter;
  std::string disambiguation;
  if (!pawn) {
    letter = kLetters[mover->kind];
    // Another piece of the same kind that may move to the same square: the
    // rank is written when it stands on the mover's file, else the file. The
    // last such piece, file by file and within a file row by row, decides.
    const TSquareSet others = MoveSet(tc, tr) & ~SquareBit(static_cast<unsigned>((fr - 1) * 8 + fc));
    if (others != 0) {
      for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
          if (!(others & SquareBit(static_cast<unsigned>((r - 1) * 8 + c)))) continue;
          const TSquareContent& other = At(c, r);
          if (other && other->kind == mover->kind && other->colour == mover->colour)
            disambiguation = c == fc ? std::string(1, RankDigit(fr)) : std::string(1, FileLetter(fc));
        }
    }
  }
  const std::string pawnFile = pawn && capture ? std::string(1, FileLetter(fc)) : std::string();
  lastMoveText = letter + disambiguation + pawnFile + (capture ? "x" : "") + SquareName({tc, tr});
  lastLongMoveText = letter + SquareName({fc, fr}) + (capture ? "x" : "-") + SquareName({tc, tr});

  const bool white = Own() == kWhite;
  LastRow(moveTexts, white);
  LastRow(longMoveTexts, white);
  EnterOwnTexts(lastMoveText, lastLongMoveText);
}

void TBoard::EnterOwnTexts(const std::string& text, const std::string& longText) {
  LastRow(moveTexts, false)[Own()] = text;
  LastRow(longMoveTexts, false)[Own()] = longText;
}

void TBoard::EnterOpponentText(const std::string& text, bool algebraic) {
  std::vector<TMoveRow>& list = algebraic ? moveTexts : longMoveTexts;
  // The opponent's White half-move opens a row.
  LastRow(list, Own() == kBlack)[Opponent()] = text;
}

void TBoard::EnterResult(const std::string& text, bool own) {
  const uint8_t colour = own ? Own() : Opponent();
  const bool newRow = colour == kWhite;
  LastRow(moveTexts, newRow)[colour] = text;
  LastRow(longMoveTexts, newRow)[colour] = text;
}

void TBoard::ReplaceLastChar(char character, uint8_t colour) {
  if (colour > kWhite) return;
  for (std::vector<TMoveRow>* list : {&moveTexts, &longMoveTexts}) {
    if (list->empty()) continue;
    std::string& entry = list->back()[colour];
    if (!entry.empty()) entry.back() = character;
  }
}

std::string TBoard::MoveText(int32_t row, uint8_t colour, bool algebraic) const {
  const std::vector<TMoveRow>& list = algebraic ? moveTexts : longMoveTexts;
  if (row < 0 || colour > kWhite || row > LastMoveRow() || static_cast<size_t>(row) >= list.size()) return {};
  return list[static_cast<size_t>(row)][colour];
}

int32_t TBoard::LastMoveRow() const { return static_cast<int32_t>(moveTexts.size()) - 1; }

int32_t TBoard::LastPly() const { return history_.LastPly(); }
