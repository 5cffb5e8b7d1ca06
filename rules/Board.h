// The board object: the rules' model of a game, which every part of the
// program reads.
//
// It holds the live position, the local player's legal moves and the threats
// against that player, how the game ends, the notation, the history of
// positions and moves, the move texts, the captured pieces, the local
// player's colour, whose turn it is, the selected square and the promotion
// pieces. The state of the match (who has started a game, the scores, the
// game's terms) is the match's (game/Match.h). It builds on the standard
// library alone and knows nothing of the screen: the windows draw it, and
// learn of a check through TCheckWatcher.
//
// Coordinates: column 1..8 is file a..h; row 1 is rank 8 and row 8 is rank 1.
// A square number is (row - 1) * 8 + column, 1..64; 0 means no square.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Square.h"

// Piece kinds, also the index into "PNBRQK", the picture table and the values.
enum : int32_t { kPawn = 0, kKnight = 1, kBishop = 2, kRook = 3, kQueen = 4, kKing = 5 };
// Colours.
enum : uint8_t { kBlack = 0, kWhite = 1 };

// Outcome of ApplyOpponentMove, Castle and Evaluate, seen from the local player.
enum class TOutcome : uint8_t {
  Checkmate = 0,   // the local player is checkmated
  GoesOn = 1,      // the game goes on
  BareKings = 2,   // only the two kings are left
  Stalemate = 3,   // the local player has no legal move and is not in check
  Threefold = 4,   // a position has occurred for the third time
  FiftyMoves = 5,  // fifty half-moves without a capture or a pawn move
  Refused = 255,   // the board refused the move and left the position unchanged
};

// Result of MakeOwnMove. The castling values are also the sides that Castle
// takes (1 king's side, 2 queen's side).
enum class TMoveResult : uint8_t {
  Normal = 0,
  CastleShort = 1,
  CastleLong = 2,
  EnPassant = 3,
  Refused = 255,  // the board refused the move and left the position unchanged
};

// The refusal of a move, whichever of the two results a call gives: it
// converts to TOutcome::Refused and to TMoveResult::Refused, so that
// `result == kMoveRefused` reads the same for both.
struct TMoveRefused {
  constexpr operator TOutcome() const { return TOutcome::Refused; }
  constexpr operator TMoveResult() const { return TMoveResult::Refused; }
};
inline constexpr TMoveRefused kMoveRefused{};

struct TPiece {
  int32_t kind = kPawn;
  uint8_t colour = kBlack;
  friend bool operator==(const TPiece&, const TPiece&) = default;
};
// A square's content: empty, or a piece held by value.
using TSquareContent = std::optional<TPiece>;

// A set of square numbers 1..64: square n is bit n - 1.
using TSquareSet = uint64_t;
constexpr TSquareSet SquareBit(unsigned n) { return n == 0 ? 0 : TSquareSet{1} << (n - 1); }

// 8 x 8 table indexed [column - 1][row - 1].
template <typename T>
using TBoardTable = std::array<std::array<T, 8>, 8>;
using TPosition = TBoardTable<TSquareContent>;

// Castling rights kept, as bits of TPositionState::castling: the right on a
// wing lasts while neither the king nor that wing's rook has left its square
// since the game began, and neither has been taken there.
enum : uint8_t {
  kWhiteKingSide = 1,
  kWhiteQueenSide = 2,
  kBlackKingSide = 4,
  kBlackQueenSide = 8,
};

// What besides its pieces makes a position the one it is for the repetition
// rule. Every value is absolute (by colour, by square number), so that the two
// programs of a game, each seeing the game from its own side, hold the same.
struct TPositionState {
  uint8_t toMove = kWhite;  // the colour to move
  uint8_t castling = 0;     // castling rights of both sides, the bits above
  uint8_t enPassant = 0;    // square number of a pawn that the side to move may take en passant, 0 none
  friend bool operator==(const TPositionState&, const TPositionState&) = default;
};

// The positions a game has gone through, for the repetition rule and for
// showing past positions. Each distinct position is stored once, with its
// repetition key (a 64-bit digest of its pieces and state) and how often it
// has occurred; each ply names the stored position reached after that many
// half-moves (ply 0 is the starting position). Two positions are the same
// when every square holds the same piece (kind and colour) or is empty in
// both, the same side is to move, both sides keep the same castling rights
// and the same en-passant capture is open. A move passed on time is a
// half-move like any other: it hands the move to the other side.
//
// The operations keep these true at all times: every stored position is named
// by at least one ply, its count is the number of plies that name it, its key
// is the digest of its pieces and state, and no two stored positions are
// equal.
class TPositionHistory {
 public:
  struct TStoredPosition {
    TPosition position{};
    TPositionState state{};
    uint64_t key = 0;   // Key(position, state)
    int32_t count = 0;  // plies that name this position, at least 1
    friend bool operator==(const TStoredPosition&, const TStoredPosition&) = default;
  };

  // Empties the history: no plies, no stored positions.
  void Clear();
  // Starts a game's history at `position`: ply 0, counted once.
  void Start(const TPosition& position, const TPositionState& state);
  // Enters `position` as the position after one more half-move: an equal
  // stored position is counted once more, otherwise it is stored.
  void Record(const TPosition& position, const TPositionState& state);
  // Replaces the pieces of the last ply by `position`, its state kept,
  // leaving the history exactly as if that had been recorded instead. An
  // empty history is started with it, White to move.
  void ReplaceLast(const TPosition& position);

  bool Empty() const { return plies_.empty(); }
  // The last ply (the number of half-moves recorded after the start), or -1.
  int32_t LastPly() const { return static_cast<int32_t>(plies_.size()) - 1; }
  // The position after `ply` half-moves, or null outside 0..LastPly().
  const TPosition* PositionAfter(int32_t ply) const;
  // The state of the last ply; the default state (White to move, no rights,
  // no en passant) while the history is empty.
  TPositionState LastState() const;
  // How often the position after `ply` half-moves has occurred so far
  // (0 outside 0..LastPly()).
  int32_t Occurrences(int32_t ply) const;
  // Some position has occurred three times (or more).
  bool IsThreefold() const;
  // Some placement of the pieces has occurred three times (or more), whatever
  // the side to move, the castling rights and the en-passant chances. A peer
  // that compares the pieces alone finds a repetition by this; it lets such
  // a peer's report be checked.
  bool IsThreefoldByPlacement() const;

  // The distinct positions in the order they first occurred, and for each ply
  // the index of its position among them.
  const std::vector<TStoredPosition>& Positions() const { return stored_; }
  const std::vector<int32_t>& Plies() const { return plies_; }

  // The repetition key of a position: equal positions have equal keys.
  static uint64_t Key(const TPosition& position, const TPositionState& state);

 private:
  std::vector<TStoredPosition> stored_;
  std::vector<int32_t> plies_;
};

// A half-move: from and to. The record 0,0,0,0 closes a finished game's list.
struct TMove {
  TSquare from;
  TSquare to;
  friend bool operator==(const TMove&, const TMove&) = default;
};

// One row of a move list: [0] black's half-move, [1] white's half-move.
using TMoveRow = std::array<std::string, 2>;
// Whether a move list entry is the result of a finished game rather than a
// half-move.
inline bool IsResultText(std::string_view entry) {
  return entry == "1-0" || entry == "0-1" || entry == "1/2-1/2";
}

// Told when Evaluate finds the local king in check and not mated. The window
// decides whether and how to show a notice; the rules open nothing
// themselves. A board without one tells nobody.
class TCheckWatcher {
 public:
  virtual ~TCheckWatcher() = default;
  virtual void Checked() = 0;
};

class TBoard {
 public:
  explicit TBoard(TCheckWatcher* watcher = nullptr) : watcher_(watcher) {}
  // Puts `watcher` (null: none) in the place of the one told of checks, and
  // returns the one it replaces.
  TCheckWatcher* SetCheckWatcher(TCheckWatcher* watcher);
  ~TBoard();
  TBoard(const TBoard&) = delete;
  TBoard& operator=(const TBoard&) = delete;

  // ---- Fields, in the order of the board object ----
  TPosition squares{};                                    // the live position
  TBoardTable<TSquareSet> moveSets{};                     // per target square: own pieces that may move there
  TBoardTable<TSquareSet> attackSets{};                   // per square: opponent's pieces that attack it
  TBoardTable<uint8_t> checkMap{};                        // check-resolution codes 0..3
  std::array<std::array<uint8_t, 2>, 6> capturedCount{};  // [kind][colour]
  std::array<uint8_t, 2> capturedValue{};                 // [colour]
  uint8_t promotionPiece = kQueen;
  uint8_t opponentPromotionPiece = 0;
  // (The history of positions follows here in the board's order; it keeps its
  // own invariant and is read through History().)
  uint8_t ownColour = kBlack;
  bool ownTurn = false;
  uint8_t selectedSquare = 0;
  uint8_t castlingState = 0;  // 0 both, 1 king's side only, 2 queen's side only, 3 none
  uint8_t enPassantSquare = 0;
  uint8_t halfmoveClock = 0;
  std::vector<TMove> moves;
  std::vector<TMoveRow> moveTexts;      // algebraic
  std::vector<TMoveRow> longMoveTexts;  // long algebraic
  std::string lastMoveText;
  std::string lastLongMoveText;

  // ---- Square access (1-based) ----
  TSquareContent& At(int column, int row) { return squares[column - 1][row - 1]; }
  const TSquareContent& At(int column, int row) const { return squares[column - 1][row - 1]; }
  TSquareSet& MoveSet(int column, int row) { return moveSets[column - 1][row - 1]; }
  TSquareSet MoveSet(int column, int row) const { return moveSets[column - 1][row - 1]; }
  TSquareSet& AttackSet(int column, int row) { return attackSets[column - 1][row - 1]; }
  TSquareSet AttackSet(int column, int row) const { return attackSets[column - 1][row - 1]; }

  // ---- Position model ----
  void NewGame();
  void ResetBoard();
  void ClearPosition(bool clearHistory);
  void PlaceInitialPieces();
  // Starts the history at the live position, White to move, with the
  // castling rights that the pieces and the move list leave.
  void StartHistory();
  void CloseMoveList();
  void SelectSquare(uint8_t column, uint8_t row);
  void ClearSelection();
  static uint8_t ColumnOf(uint8_t n);
  static uint8_t RowOf(uint8_t n);
  uint8_t SelectedColumn() const;
  uint8_t SelectedRow() const;

  // ---- Moves and legality ----
  bool IsMoveTarget(uint8_t column, uint8_t row) const;
  TMoveResult MakeOwnMove(uint8_t column, uint8_t row);
  TOutcome ApplyOpponentMove(uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow);
  TOutcome Castle(bool own, uint8_t side);
  // The same, with the side given as MakeOwnMove's castling result.
  TOutcome Castle(bool own, TMoveResult side) { return Castle(own, static_cast<uint8_t>(side)); }
  // Whether the opponent may legally make this move in the live position: the
  // move generation above covers only the local player, so a move that
  // arrives is checked here before ApplyOpponentMove takes it. Castling is not
  // a move here (a king stepping two columns is refused); see below.
  bool IsOpponentMoveLegal(uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow) const;
  // Whether the opponent may castle on the king's side (or the queen's) now:
  // king and rook unmoved since the game began, the squares between them
  // empty, the king not in check and crossing no attacked square.
  bool IsOpponentCastleLegal(bool kingSide) const;
  // How the game stands for the opponent in the live position, as if it were
  // to move now: Checkmate, BareKings, Stalemate or GoesOn, decided as
  // Evaluate decides them for the local side. Lets the local side check an
  // end that the opponent reports after a local move.
  TOutcome OpponentOutcome() const;
  void ComputeThreats();
  void ClearMoveSets();
  void ClearAttackSets();
  void AddPieceMoves(uint8_t column, uint8_t row, int32_t kind);
  void AddPieceAttacks(uint8_t column, uint8_t row, int32_t kind);
  void TraceLines(uint8_t column, uint8_t row, bool forMoves, uint8_t directions, uint8_t square);
  void RestrictPinned(uint8_t kingColumn, uint8_t kingRow);
  void BuildCheckMap(uint8_t kingColumn, uint8_t kingRow);
  uint8_t CountAttackers(uint8_t column, uint8_t row) const;
  uint8_t AddKingMoves(bool inCheck);

  // ---- Game end ----
  TOutcome Evaluate();
  bool InCheck() const;
  // Enters the live position into the history as the position after a move
  // passed on time: the move goes to the other side than at the last entry,
  // the castling rights stay as the move list leaves them, and no en-passant
  // capture is open (one not taken at once is gone). The side that passes and
  // the side that receives the pass both call this, so both record the same.
  // (The board's own moves, the opponent's and castlings record themselves.)
  // Also enters a position set by hand.
  void RecordPosition();
  // Enters the live position once more as the game ends, with the side to
  // move, the rights and the en-passant chance of the last entry.
  void RecordFinalPosition();
  // Replaces the pieces of the last entry of the history by the live
  // position, as if they had been recorded in its place (a replay that
  // corrects the last position).
  void ReplaceLastPosition();
  bool IsThreefold() const;
  // The history of positions, read-only: past positions by ply, repetitions.
  const TPositionHistory& History() const { return history_; }

  // ---- Notation and move lists ----
  void BuildMoveTexts(uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow);
  void EnterOpponentText(const std::string& text, bool algebraic);
  void EnterResult(const std::string& text, bool own);
  void ReplaceLastChar(char character, uint8_t colour);
  std::string MoveText(int32_t row, uint8_t colour, bool algebraic) const;
  int32_t LastMoveRow() const;
  int32_t LastPly() const;

 private:
  // The starting position with a fresh history, shared by NewGame and
  // ResetBoard: no selection, both castlings, no en passant, no half-moves.
  void SetUpStartingPosition();
  // The local player's colour as 0 or 1 (any value but white counts as black),
  // and the opponent's.
  uint8_t Own() const { return ownColour == kWhite ? kWhite : kBlack; }
  uint8_t Opponent() const { return ownColour == kWhite ? kBlack : kWhite; }
  // Whether a piece of colour `byColour` attacks (column, row) in `position`.
  static bool SquareAttacked(const TPosition& position, int column, int row, uint8_t byColour);
  // The square of the king of `colour` in `position`, or {0, 0}.
  static TSquare FindKing(const TPosition& position, uint8_t colour);
  // Fills the move sets for the current position and tells whether the local
  // king stands in check; returns the status of AddKingMoves.
  uint8_t BuildLegalMoves(bool& inCheck);
  // Takes the en-passant entries of the opponent's last move out of the move
  // sets and returns the squares of the pawns they offered.
  TSquareSet TakeEnPassantEntries();
  // Puts back those en-passant captures that leave the own king safe.
  void SettleEnPassant(TSquare king);
  // Fifty-move rule, repetition, then Evaluate: the outcome after an
  // opponent's move or castling.
  TOutcome DecideOutcome();
  // Enters the live position into the history after a half-move of either
  // side: the other side is to move than at the last entry. `pushedPawn` is
  // the square number of a pawn that the half-move advanced two rows (0 for
  // any other), which may open an en-passant capture.
  void RecordHalfMove(uint8_t pushedPawn);
  // The castling rights of both sides (kWhiteKingSide ... bits).
  uint8_t CastlingRights() const;
  // Whether `colour` keeps its right to castle on the king's side (or the
  // queen's): king and rook on their squares, and nothing has left or reached
  // either square since the game began (a capture there included).
  bool CastlingRightKept(uint8_t colour, bool kingSide) const;
  // `pushed` when a pawn of the other colour may take the pawn on it en
  // passant in `position` (the pawn has just advanced two rows), 0 otherwise.
  static uint8_t EnPassantChance(const TPosition& position, uint8_t pushed);
  // Whether the pawn on (takerColumn, row) may take the pawn on (column, row)
  // en passant in `position` without leaving its king, on `king` (column 0
  // for none), attacked. Both pawns leave their row at once, which neither
  // the pin nor the check rules see: the capture is played out.
  static bool EnPassantKeepsKingSafe(const TPosition& position, int column, int row, int takerColumn,
                                     TSquare king);
  // Writes the local move's two texts into the last row of both move lists.
  void EnterOwnTexts(const std::string& text, const std::string& longText);
  // Adds a captured piece to the tallies of its colour.
  void CountCapture(int32_t kind, uint8_t colour);

  TCheckWatcher* watcher_ = nullptr;
  // The positions of the game so far (StartHistory, the moves, RecordPosition,
  // RecordFinalPosition, ReplaceLastPosition; emptied by ClearPosition with
  // its history).
  TPositionHistory history_;
  // Pawns offered an en-passant capture, held while Evaluate rebuilds the sets.
  TSquareSet enPassantPawns_ = 0;
};
