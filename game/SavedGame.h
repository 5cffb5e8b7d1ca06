// The saved-game text: the state of play that a save writes, a load reads and
// the "nac" message carries to the opponent.
//
// A sequence of fields, each followed by "/":
//   short form (no game running): A/B/R/T/
//   full form (a game running):   A/B/R/T/D/W/M/S/L/
// A, B the saving player's and the opponent's scores, R the round, T "1" when
// the game forbids the threats display, D the game's date "yyyy.mm.dd", W "1"
// when the saving player plays white, M "1" when it is the saving player's
// turn, S and L the algebraic and long-algebraic move lists: for every row of
// the move list a space and White's entry, then a space and Black's entry (so
// a last row with only White's move ends in a space).
//
// The file holds the text enciphered under the saved-game passphrase: one
// Base64 line, without a line break.
//
// Every text is checked as a whole before anything is applied: ParseSavedGame
// is the one place that decides whether a text is a saved game.
#pragma once

#include "rules/Board.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One half-move of the game: its entries in the two move lists.
struct TSavedMove {
  std::string san;       // algebraic ("Nf3", "exd5", "O-O", "-" for a pass)
  std::string longText;  // long algebraic ("Ng1-f3", "e4xd5", "O-O", "-")
  friend bool operator==(const TSavedMove&, const TSavedMove&) = default;
};

// The fields of a saved-game text, from the saving player's side.
struct TSavedGame {
  int32_t saverScore = 0;         // A
  int32_t otherScore = 0;         // B
  int32_t round = 0;              // R
  bool threatsForbidden = false;  // T
  bool running = false;           // full form: the fields below are present
  std::string date;               // D, "yyyy.mm.dd"
  bool saverWhite = false;        // W
  bool saverToMove = false;       // M
  std::vector<TSavedMove> moves;  // S and L, half-move by half-move from White's first
  friend bool operator==(const TSavedGame&, const TSavedGame&) = default;
};

// What is wrong with a text that is not a saved game.
enum class TSavedGameError : uint8_t {
  None,
  TooLong,      // longer than the opponent's program accepts in "nac"
  Fields,       // not 4 or 9 fields each ended by "/", or text after the last
  Number,       // A, B or R not 1 to 9 decimal digits
  Flag,         // T, W or M not "0" or "1"
  Date,         // D not a calendar date "yyyy.mm.dd"
  MoveList,     // S or L not laid out as a move list
  ListLength,   // S and L with different numbers of entries
  MoveText,     // an entry that is no half-move ("halfMove" tells which)
  Turn,         // M does not fit the number of half-moves and W
  IllegalMove,  // a half-move that is not legal in its position
  GameOver      // the game has already ended at a half-move
};

struct TSavedGameParse {
  std::optional<TSavedGame> game;  // set exactly when error is None
  TSavedGameError error = TSavedGameError::None;
  int32_t halfMove = 0;  // for MoveText, IllegalMove, GameOver: which half-move, from 1
};

// The points of the match, from one player's side.
struct TScores {
  int32_t own = 0;
  int32_t opponent = 0;
  friend bool operator==(const TScores&, const TScores&) = default;
};

// What a saved game takes from the match besides the board: the scores from
// the local player's side, the round (games started on the connection), the
// running game's date, whether that game forbids the threats display, and
// whether a game runs (both players started it).
struct TMatchFacts {
  TScores scores;
  int32_t round = 0;
  std::string date;
  bool threatsForbidden = false;
  bool running = false;
};

// The longest saved-game text that "nac" carries within the receiver's limit
// on one message (the tag, "nac" and the text, enciphered and in Base64).
inline constexpr std::size_t kMaxSavedGameTextBytes = 49138;

// ---- Composing ----

// The state of play of `board` and `match`: the full form while a game runs,
// otherwise the short form. The move lists are taken up to the first empty
// entry.
TSavedGame SavedGameOf(const TBoard& board, const TMatchFacts& match);
// The text of `game`; the full form exactly when game.running.
std::string ComposeSavedGame(const TSavedGame& game);

// ---- Checking ----

// Reads a text and checks all of it: the number and order of the fields, the
// numbers, the flags, the date, the two move lists and their lengths, whose
// turn it is, and a replay of every half-move on scratch boards, in which each
// must be legal (passes included: a pass is legal outside check) and the game
// must not have ended. Used for a file before "nac" is sent and for a "nac"
// received.
TSavedGameParse ParseSavedGame(std::string_view text);
// A short English description of an error, for diagnostics and tests.
std::string_view SavedGameErrorName(TSavedGameError error);

// ---- Applying ----

// Puts a checked game onto the live board: `own` for a game loaded on this
// side, false for the opponent's "nac" (then the colour and the turn are
// inverted, and the scores returned exchanged). The short form clears the
// turn and the position with its history; the full form sets the colour and
// the turn (the match runs it without a time limit), resets the board and replays
// every half-move through the board's own operations (the local player's as
// moves made on the board, the opponent's as moves received, passes as on a
// time-out), with the check notice off meanwhile. Promotions set the promoting side's promotion piece.
// Drawing, the labels, the menu and "prem" are the caller's.
//
// The half-moves are replayed on scratch boards first; when that fails the
// live board is left untouched and nothing is returned. Otherwise returns the
// game's scores from the local player's side, for the match to take (with
// game.threatsForbidden and the start flags).
std::optional<TScores> ApplySavedGame(TBoard& board, const TSavedGame& game, bool own);

// ---- The file ----

// The file content of a saved-game text: one Base64 line, no line break.
std::string SavedGameFileContent(std::string_view text);
// The saved-game text of a file's content: its first line, deciphered. Never
// fails; what another program wrote deciphers to text that ParseSavedGame
// refuses.
std::string SavedGameTextOfFile(std::string_view content);
