/*
 * Turns written half-moves such as "Ng1-f3" into moves and replays them on chess boards. A
 * half-move is played in one of two ways: as the board's own side, where it must match the
 * position and the board's legal moves, or as the opponent's, arriving with its texts. The
 * two-board replay keeps one board per colour and sends each half-move first to the mover's board,
 * then to the receiver's. The short notation is built from the mover's board before it changes,
 * and the receiver's board then supplies the outcome and the check mark.
 */
#include "game/MoveReplay.h"

#include <cstdlib>

#include "rules/SquareName.h"

namespace {

// A letter's index is the piece's kind, and the code converts both ways, so the order must match
// the kind constants: "N" is found at 1, and kind 1 is written as "N".
constexpr std::string_view kPieceLetters = "PNBRQK";

// White's pieces start on row 8 and its pawns promote on row 1; Black's the
// other way round.
int HomeRow(uint8_t colour) { return colour == kWhite ? 8 : 1; }
int PromotionRow(uint8_t colour) { return colour == kWhite ? 1 : 8; }
uint8_t Other(uint8_t colour) { return colour == kWhite ? kBlack : kWhite; }
uint8_t OwnColour(const TBoard& board) { return board.ownColour == kWhite ? kWhite : kBlack; }

bool IsPieceOf(const TSquareContent& square, int32_t kind, uint8_t colour) {
  return square && square->kind == kind && square->colour == colour;
}

// Whatever is not a refusal, an ongoing game or checkmate counts as drawn, so a new outcome would
// be reported as a draw until it gets its own case here.
TStepStatus ByOutcome(TOutcome outcome) {
  if (outcome == kMoveRefused) return TStepStatus::Refused;
  if (outcome == TOutcome::GoesOn) return TStepStatus::Played;
  return outcome == TOutcome::Checkmate ? TStepStatus::Checkmate : TStepStatus::Drawn;
}

// The local player makes the half-move, as on a click: only a legal move of
// the board's move sets, written the way the position says it is.
TStepStatus PlayOwn(TBoard& board, const THalfMove& move) {
  const uint8_t own = OwnColour(board);
  switch (move.kind) {
    case THalfMove::TKind::Pass:
      // A move passes only on a time-out outside check; in check the game is
      // lost on time instead.
      if (board.InCheck()) return TStepStatus::Refused;
      board.EnterResult("-", true);
      board.RecordPosition();
      board.ClearSelection();
      return TStepStatus::Played;
    case THalfMove::TKind::CastleShort:
    case THalfMove::TKind::CastleLong: {
      const bool kingSide = move.kind == THalfMove::TKind::CastleShort;
      const uint8_t home = static_cast<uint8_t>(HomeRow(own));
      // Castling starts with the king on column 5 of the home row and ends on column 7 or 3;
      // White's short castling goes from (5, 8) to (7, 8).
      if (!IsPieceOf(board.At(5, home), kKing, own)) return TStepStatus::Refused;
      // The target test and the move name only the destination, so the starting square has to be
      // selected first.
      board.SelectSquare(5, home);
      const uint8_t target = kingSide ? 7 : 3;
      const TMoveResult result =
          board.IsMoveTarget(target, home) ? board.MakeOwnMove(target, home) : TMoveResult::Refused;
      board.ClearSelection();
      return result == (kingSide ? TMoveResult::CastleShort : TMoveResult::CastleLong) ? TStepStatus::Played
                                                                                       : TStepStatus::Refused;
    }
    case THalfMove::TKind::Move:
      break;
  }
  const TSquareContent& piece = board.At(move.from.column, move.from.row);
  if (!piece || piece->colour != own || piece->kind != move.piece) return TStepStatus::Refused;
  // A castling is written as one; a king's move of two columns is not.
  if (piece->kind == kKing && std::abs(move.to.column - move.from.column) == 2) return TStepStatus::Refused;
  const bool pawn = piece->kind == kPawn;
  // A pawn that changes column captures even when its target is empty, which covers en passant:
  // e5xd6 with nothing on d6 must still carry the "x".
  const bool capture =
      board.At(move.to.column, move.to.row).has_value() || (pawn && move.to.column != move.from.column);
  if (capture != move.capture) return TStepStatus::Refused;
  const bool promotes = pawn && move.to.row == PromotionRow(own);
  // Refuses both a pawn reaching its last row without a promotion piece and a promotion on any
  // other move.
  if (promotes != (move.promotion != 0)) return TStepStatus::Refused;

  board.SelectSquare(move.from.column, move.from.row);
  if (!board.IsMoveTarget(move.to.column, move.to.row)) {
    board.ClearSelection();
    return TStepStatus::Refused;
  }
  // The board promotes to the player's chosen piece; a replayed promotion
  // has its own, which is this game's only: the player's choice stays.
  const uint8_t chosen = board.promotionPiece;
  if (promotes) board.promotionPiece = move.promotion;
  const TMoveResult result = board.MakeOwnMove(move.to.column, move.to.row);
  board.promotionPiece = chosen;
  board.ClearSelection();
  return result == TMoveResult::Normal || result == TMoveResult::EnPassant ? TStepStatus::Played
                                                                           : TStepStatus::Refused;
}

// The opponent's half-move arrives, as the game flow takes it from the wire.
TStepStatus PlayOpponent(TBoard& board, const THalfMove& move, const std::string& san,
                         const std::string& longText) {
  const uint8_t theirs = Other(OwnColour(board));
  // The piece is compared before the texts are entered, so a mismatch here leaves the board
  // untouched. The capture mark is not compared on this side.
  if (move.kind == THalfMove::TKind::Move) {
    const TSquareContent& piece = board.At(move.from.column, move.from.row);
    if (!piece || piece->colour != theirs || piece->kind != move.piece) return TStepStatus::Refused;
  }
  board.EnterOpponentText(san, true);
  board.EnterOpponentText(longText, false);
  switch (move.kind) {
    case THalfMove::TKind::Pass:
      // As when the opponent's time ran out: the position counts once more,
      // and the turn comes back with the moves rebuilt.
      board.RecordPosition();
      // On a third repetition the game ends here, before the move sets are rebuilt.
      if (board.IsThreefold()) return TStepStatus::Drawn;
      board.ClearMoveSets();
      board.Evaluate();
      return TStepStatus::Played;
    case THalfMove::TKind::CastleShort:
      return ByOutcome(board.Castle(false, TMoveResult::CastleShort));
    case THalfMove::TKind::CastleLong:
      return ByOutcome(board.Castle(false, TMoveResult::CastleLong));
    case THalfMove::TKind::Move:
      break;
  }
  // Has to be set before the move is applied. Unlike the player's own choice, it is not restored
  // afterwards, and other moves leave it as it was.
  if (move.promotion != 0) board.opponentPromotionPiece = move.promotion;
  return ByOutcome(board.ApplyOpponentMove(move.from.column, move.from.row, move.to.column, move.to.row));
}

}  // namespace

std::optional<THalfMove> ParseLongMove(std::string_view text) {
  THalfMove move;
  if (text == "-") {
    move.kind = THalfMove::TKind::Pass;
    return move;
  }
  // One check or mate mark is dropped; a second one makes the text unreadable and gives nullopt.
  if (!text.empty() && (text.back() == '+' || text.back() == '#')) text.remove_suffix(1);
  if (text == "O-O" || text == "O-O-O") {
    move.kind = text.size() == 3 ? THalfMove::TKind::CastleShort : THalfMove::TKind::CastleLong;
    return move;
  }
  // Pawn moves carry no letter. A leading "P" is left in place, so "Pe2-e4" fails below because
  // its third character is "2", not "-" or "x".
  if (!text.empty() && kPieceLetters.find(text.front()) != std::string_view::npos && text.front() != 'P') {
    move.piece = static_cast<int32_t>(kPieceLetters.find(text.front()));
    text.remove_prefix(1);
  }
  // The length is tested first because the five characters are then read by index.
  if (text.size() < 5 || (text[2] != '-' && text[2] != 'x')) return std::nullopt;
  const std::optional<TSquare> from = SquareNamed(text[0], text[1]);
  const std::optional<TSquare> to = SquareNamed(text[3], text[4]);
  if (!from || !to) return std::nullopt;
  move.from = *from;
  move.capture = text[2] == 'x';
  move.to = *to;
  text.remove_prefix(5);
  if (!text.empty()) {
    if (text.size() != 2 || text[0] != '=') return std::nullopt;
    const std::size_t kind = kPieceLetters.find(text[1]);
    // Pawn and king are ruled out by the range, and so is an unknown letter, since npos lies above
    // kQueen. In "e7-e8=Q" the "Q" gives 4.
    if (kind < kKnight || kind > kQueen) return std::nullopt;
    move.promotion = static_cast<uint8_t>(kind);
  }
  return move;
}

TStepStatus PlayHalfMove(TBoard& board, const THalfMove& move, bool mover, const std::string& san,
                         const std::string& longText) {
  return mover ? PlayOwn(board, move) : PlayOpponent(board, move, san, longText);
}

TTwoBoardReplay::TTwoBoardReplay() {
  white_.ownColour = kWhite;
  black_.ownColour = kBlack;
  for (TBoard* board : {&white_, &black_}) board->NewGame();
}

// Must be called before the move is made, because it reads the piece placement and move sets of
// the current position. Check and mate marks are left to Play.
std::string TTwoBoardReplay::StandardSan(const TBoard& board, const THalfMove& move) {
  switch (move.kind) {
    case THalfMove::TKind::Pass:
      return "--";
    case THalfMove::TKind::CastleShort:
      return "O-O";
    case THalfMove::TKind::CastleLong:
      return "O-O-O";
    case THalfMove::TKind::Move:
      break;
  }
  std::string san;
  const uint8_t own = OwnColour(board);
  if (move.piece != kPawn) {
    san += kPieceLetters[move.piece];
    // The other pieces of the kind that may legally go to the same square.
    bool others = false, sameFile = false, sameRank = false;
    const TSquareSet set = board.MoveSet(move.to.column, move.to.row);
    for (int column = 1; column <= 8; ++column)
      for (int row = 1; row <= 8; ++row) {
        if (column == move.from.column && row == move.from.row) continue;
        // Squares are numbered row by row from 1 to 64: column 5 on row 8 is 7 * 8 + 5 = 61.
        if (!(set & SquareBit(static_cast<unsigned>((row - 1) * 8 + column)))) continue;
        if (!IsPieceOf(board.At(column, row), move.piece, own)) continue;
        others = true;
        // Rooks on a1 and h1 share only the rank, so a move to d1 is "Rad1". Knights on b1 and b5
        // share only the file, so the first goes to c3 as "N1c3". Pieces sharing neither still get
        // the file.
        sameFile = sameFile || column == move.from.column;
        sameRank = sameRank || row == move.from.row;
      }
    // The file when it tells them apart, else the rank, else both.
    if (others && (!sameFile || sameRank)) san += FileLetter(move.from.column);
    if (others && sameFile) san += RankDigit(move.from.row);
  } else if (move.capture) {
    // A capturing pawn is named by its file even when no other pawn could capture there, as in
    // "exd5".
    san += FileLetter(move.from.column);
  }
  if (move.capture) san += 'x';
  san += FileLetter(move.to.column);
  san += RankDigit(move.to.row);
  if (move.promotion != 0) {
    san += '=';
    san += kPieceLetters[move.promotion];
  }
  return san;
}

TTwoBoardReplay::TStep TTwoBoardReplay::Play(const THalfMove& move, const std::string& san,
                                             const std::string& longText) {
  TBoard& mover = ToMove() == kWhite ? white_ : black_;
  TBoard& receiver = ToMove() == kWhite ? black_ : white_;
  TStep step;
  step.san = StandardSan(mover, move);
  if (PlayHalfMove(mover, move, true, san, longText) == TStepStatus::Refused) return step;
  // The receiver's status is the one reported, since playing one's own move yields only played or
  // refused; mate and draws show up on this side.
  step.status = PlayHalfMove(receiver, move, false, san, longText);
  if (step.status == TStepStatus::Refused) return step;
  // The mark goes on the generated notation only; the boards were given the caller's texts.
  if (move.kind != THalfMove::TKind::Pass && receiver.InCheck())
    step.san += step.status == TStepStatus::Checkmate ? '#' : '+';
  // Reached only when both boards took the half-move, so refused ones are not counted.
  ++plies_;
  return step;
}
