// The game messages: the payloads that follow the tag "/hra/" on the wire,
// one typed value per kind of payload, with the one parse function that
// checks every field and the one format function that writes it.
//
// A payload that fails any check is not a message: ParseGameMessage returns
// nothing and the caller drops it. Format(Parse(p)) is p, or the start of p
// when p carries characters after the fields that are read (they are ignored,
// as a peer reading the fields by position ignores them); Parse(Format(m)) ==
// m for every message whose fields are in range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/GameTerms.h"
#include "rules/Square.h"

// The longest notation text of a move, algebraic or long ("d7xe8=Q+").
inline constexpr std::size_t kMaxNotationLength = 8;
// The longest saved-game text that "nac" may carry. The receiver drops a
// message of more than 64 KiB of Base64 text, which holds 48 KiB of enciphered
// bytes; the tag "/hra/" and "nac" take 8 of them.
inline constexpr std::size_t kMaxLoadedTextLength = 48 * 1024 - 8;

// "9990" P: the client's start request with its promotion piece (1..4).
struct TMsgStartClient {
  uint8_t promotionPiece = 4;
  friend bool operator==(const TMsgStartClient&, const TMsgStartClient&) = default;
};
// "9999" P W T M [S]: the server's start request with the game settings. S is
// written only when timeMode is 1 or 2, and is then 0..7199; without it the
// parsed limitSeconds is 0.
struct TMsgStartServer {
  uint8_t promotionPiece = 4;
  bool senderWhite = true;        // W
  bool threatsForbidden = false;  // T
  uint8_t timeMode = 0;           // M: 0 none, 1 every move, 2 all moves
  uint16_t limitSeconds = 0;      // S, minutes * 60 + seconds
  friend bool operator==(const TMsgStartServer&, const TMsgStartServer&) = default;
};
struct TMsgCancelStart {  // "9900"
  friend bool operator==(const TMsgCancelStart&, const TMsgCancelStart&) = default;
};
struct TMsgResign {  // "9000"
  friend bool operator==(const TMsgResign&, const TMsgResign&) = default;
};
struct TMsgDrawOffer {  // "0005"
  friend bool operator==(const TMsgDrawOffer&, const TMsgDrawOffer&) = default;
};
struct TMsgDrawRefused {  // "0006"
  friend bool operator==(const TMsgDrawRefused&, const TMsgDrawRefused&) = default;
};
struct TMsgDrawAccepted {  // "0007"
  friend bool operator==(const TMsgDrawAccepted&, const TMsgDrawAccepted&) = default;
};

// The end of a game that the receiver of a move detected: "0001" the sender
// is checkmated, "0002" bare kings, "0003" stalemate, "0004" threefold
// repetition, "0009" fifty half-moves. The values are the last digit.
enum class TEndCode : uint8_t { Checkmate = 1, BareKings = 2, Stalemate = 3, Threefold = 4, FiftyMoves = 9 };
struct TMsgGameEnd {
  TEndCode code = TEndCode::Checkmate;
  friend bool operator==(const TMsgGameEnd&, const TMsgGameEnd&) = default;
};
// "0008": the sender's per-move time ran out while in check; the sender loses.
struct TMsgTimeLostInCheck {
  friend bool operator==(const TMsgTimeLostInCheck&, const TMsgTimeLostInCheck&) = default;
};
// "0000tah1-tah0-": the sender's per-move time ran out; the move passes.
struct TMsgMovePassed {
  friend bool operator==(const TMsgMovePassed&, const TMsgMovePassed&) = default;
};
// "00000tah1" R "tah0" R: the sender's total time ran out and it loses. R is
// "0-1" when the sender plays white and "1-0" when black.
struct TMsgTimeLost {
  bool senderWhite = true;
  friend bool operator==(const TMsgTimeLost&, const TMsgTimeLost&) = default;
};
// F G "tah1" SAN "tah0" LONG: a move from F to G with its two texts.
struct TMsgMove {
  TSquare from;
  TSquare to;
  std::string san;
  std::string longText;
  friend bool operator==(const TMsgMove&, const TMsgMove&) = default;
};
// "ros1" F G "tahO-O" or "ros2" F G "tahO-O-O": castling, F and G the king's
// squares. `side` is 1 for the king's side and 2 for the queen's side.
struct TMsgCastling {
  uint8_t side = 1;
  TSquare from;
  TSquare to;
  friend bool operator==(const TMsgCastling&, const TMsgCastling&) = default;
};
// "cas" S: the sender's remaining total time after its move, 0..7199 seconds.
struct TMsgClock {
  uint16_t seconds = 0;
  friend bool operator==(const TMsgClock&, const TMsgClock&) = default;
};
// "prem" P: the sender's promotion piece has changed.
struct TMsgPromotion {
  uint8_t promotionPiece = 4;
  friend bool operator==(const TMsgPromotion&, const TMsgPromotion&) = default;
};
struct TMsgSaved {  // "ulo"
  friend bool operator==(const TMsgSaved&, const TMsgSaved&) = default;
};
// "nac" text: the sender has loaded a saved game; `text` is the saved-game
// text as read from the file, 1..kMaxLoadedTextLength bytes of any kind. Its
// own checks belong to the saved-game parser.
struct TMsgLoaded {
  std::string text;
  friend bool operator==(const TMsgLoaded&, const TMsgLoaded&) = default;
};

using TGameMessage =
    std::variant<TMsgStartClient, TMsgStartServer, TMsgCancelStart, TMsgResign, TMsgDrawOffer,
                 TMsgDrawRefused, TMsgDrawAccepted, TMsgGameEnd, TMsgTimeLostInCheck, TMsgMovePassed,
                 TMsgTimeLost, TMsgMove, TMsgCastling, TMsgClock, TMsgPromotion, TMsgSaved, TMsgLoaded>;

// The payload (the text after "/hra/") as a message, or nothing when any
// field fails its check.
std::optional<TGameMessage> ParseGameMessage(std::string_view payload);
// The payload of a message (without the "/hra/" tag).
std::string FormatGameMessage(const TGameMessage& message);
// A short name of the message's kind for the diagnostic log ("move",
// "start-server", ...); never any of the message's texts.
std::string_view GameMessageKind(const TGameMessage& message);
