// Replaying a game from its long-algebraic move list, the way the two
// programs of a connection play it.
//
// The board object generates legal moves for the local player only and takes
// the opponent's moves as they come. A replay that must know every half-move
// to be legal therefore plays the game on two boards, one for each colour:
// the mover's board checks the half-move against its legal moves and makes
// it, the other board receives it as an opponent's move and reports how the
// game stands for its side. The same step, on one board, puts a checked game
// onto the live board of either player.
//
// Used by the saved-game text (load and its checks) and by the PGN export
// (standard algebraic notation from the replayed positions).
#pragma once

#include "rules/Board.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One half-move as the long list writes it: "Ng1-f3", "e4xd5", "e7-e8=Q+",
// "O-O", "O-O-O" (with or without a check mark) or "-" for a move passed on a
// time-out.
struct THalfMove {
  enum class TKind : uint8_t { Move, CastleShort, CastleLong, Pass };
  TKind kind = TKind::Move;
  TSquare from{};
  TSquare to{};
  int32_t piece = kPawn;  // the piece letter written; pawns have none
  bool capture = false;   // "x" rather than "-"
  uint8_t promotion = 0;  // 1..4 after "=" (N, B, R, Q), 0 without
  friend bool operator==(const THalfMove&, const THalfMove&) = default;
};

// The half-move of a long-list entry, or nothing when the entry does not have
// one of the forms above. Only the form is checked here.
std::optional<THalfMove> ParseLongMove(std::string_view text);

// How one board took a half-move.
enum class TStepStatus : uint8_t {
  Played,     // the game goes on
  Refused,    // the half-move is not legal (mover) or does not fit the position
  Checkmate,  // the receiving side is checkmated
  Drawn       // the receiving side ends the game as a draw (bare kings, stalemate,
              // threefold repetition, fifty half-moves)
};

// Plays one half-move on `board`. `mover` tells whether the board's local
// player makes it: then it must be one of the board's legal moves (castling
// and promotion included, with the text's capture mark, piece letter and
// promotion agreeing with the position), and the board writes its own move
// texts. Otherwise the board receives it as the opponent's move, entering
// `san` and `longText` into its move lists. A promotion of the local player
// is made to the piece written, and leaves the player's chosen promotion
// piece as it was; one of the opponent sets the opponent's piece, which the
// opponent's program announces anew after a load. A refused half-move may leave the board
// part-way changed; check on a scratch board first.
TStepStatus PlayHalfMove(TBoard& board, const THalfMove& move, bool mover, const std::string& san,
                         const std::string& longText);

// Both programs of a connection, on two scratch boards. Starts at the
// initial position with White to move.
class TTwoBoardReplay {
 public:
  TTwoBoardReplay();
  TTwoBoardReplay(const TTwoBoardReplay&) = delete;
  TTwoBoardReplay& operator=(const TTwoBoardReplay&) = delete;

  struct TStep {
    TStepStatus status = TStepStatus::Refused;
    std::string san;  // standard algebraic notation with "+" or "#", or "--" for a pass
  };
  // Plays the next half-move on both boards. After a refused half-move the
  // replay is spoiled and must not be used further.
  TStep Play(const THalfMove& move, const std::string& san = {}, const std::string& longText = {});

  int32_t Plies() const { return plies_; }
  uint8_t ToMove() const { return plies_ % 2 == 0 ? kWhite : kBlack; }
  // The board of the program that plays `colour`.
  const TBoard& Board(uint8_t colour) const { return colour == kWhite ? white_ : black_; }

 private:
  // The standard algebraic text of `move`, from the mover's board before it
  // is made: file, else rank, else both, where another piece of the kind may
  // legally reach the square.
  static std::string StandardSan(const TBoard& board, const THalfMove& move);

  TBoard white_;
  TBoard black_;
  int32_t plies_ = 0;
};
