// Resuming a game over a new link after the old one was lost, between two
// copies of Morvane on a secured link (net/SecureLink.h). A peer that speaks
// only the envelope never sees any of this: every message here travels only
// inside sealed records, under the tag "/obn/", and each side turns the
// behaviour on only once the other has said hello.
//
// THE MESSAGES (payload after "/obn/", ASCII, fields separated by one space)
//
//   "H1"                       hello: this side resumes games, version 1.
//                              Sent once, right after the link became
//                              secure. Nothing below is sent to a side that
//                              has not said hello.
//   "O" { " " tag ":" time }   the interrupted games this side holds (at most
//                              kMaxOfferedIds, newest first): each game id as
//                              OfferTag names it on this link, and when it
//                              was interrupted (seconds since 1970). Sent
//                              after hello.
//   "G" seq ack payload        a numbered game message: `payload` is exactly
//                              what "/hra/" would carry. seq counts this
//                              side's numbered game messages from 1; ack is
//                              how many of the peer's this side's match had
//                              taken when it sent this one.
//   "K" received               how many of the peer's numbered game messages
//                              have arrived here: what the peer need not send
//                              again after a loss.
//   "I" id                     the game that runs now has this id (sent by
//                              the host after a game starts, by the loader
//                              after a load).
//   "R" id proof received moves h0 h1 h2 h3 sent own opp
//                              a resume request: the game's id; the proof that
//                              this side played it; how many of the peer's
//                              numbered messages arrived here; the half-moves
//                              of the game here; the history hashes of the
//                              last 4 lengths (moves, moves-1, ..., "-" below
//                              0); the highest seq this side has numbered;
//                              the own and the opponent's clock in
//                              milliseconds left at the loss (0 0 untimed;
//                              in the one-clock mode both are the move clock).
//   "C" mode limit own opp     the clocks of the game the loader has just
//                              loaded under "I" (an interrupted game that
//                              kept them): mode 1 (a limit for every move) or
//                              2 (for all moves), the limit in seconds, and
//                              the loader's own and its opponent's clock in
//                              milliseconds left. The receiver takes them
//                              the other way round. Sent right after "I".
//   "F" reason                 the resume is refused: "nogame" (no such game
//                              here), "proof", "history" or "cancel".
//
// A side that does not know a message, or cannot parse one, ignores it.
//
// NUMBERING. On a link where both said hello, every game message goes out as
// "G". Each side keeps what it sent until the peer confirms it (K, or the
// received count of R); after a loss it sends again exactly those the peer's
// R says have not arrived, in order, with their original seq and ack. A
// received G whose seq is not one more than the last one is a duplicate
// (dropped) or a gap (an error: the peer does not keep to this).
//
// IDS AND PROOF. A game id is 16 random bytes, written as 32 lowercase hex
// digits. The resume secret is the one of the link the game last ran on
// (TSecureSession::ResumeSecret). The proof is HMAC-SHA-256 under that
// secret of: "morvane resume 1", the sender's role on the new link ('H' or
// 'J'), the new link's resume secret, and the game id; 64 lowercase hex
// digits. Only the two players of the game hold the old secret, and the
// proof binds the new link, so it cannot be replayed on another.
//
// HISTORY HASH. SHA-256 over the long texts of the first n half-moves, each
// followed by one '\n', first 16 bytes as 32 lowercase hex digits (n = 0
// hashes nothing).
//
// THE DECISION (the same on both sides from the two R messages): the ids are
// equal, the peer's proof holds, the move counts differ by at most 3, the
// longer history at the shorter one's length hashes to the shorter one's
// hash, and when they differ the longer side has numbered messages the
// shorter has not received (they are on their way again). Each side also
// checks that what it sends again holds exactly the half-moves the other
// lacks, none when its history is not the longer; if not, it sends "F
// history". Clocks go on from the larger of the two values each side had
// for each clock, so nobody loses time to the outage.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

inline constexpr std::string_view kResumeTag = "/obn/";
inline constexpr int kResumeVersion = 1;
inline constexpr std::size_t kMaxOfferedIds = 8;
inline constexpr std::size_t kGameIdHexLength = 32;
inline constexpr std::size_t kProofHexLength = 64;
inline constexpr std::size_t kHistoryHashHexLength = 32;
inline constexpr int kHistoryHashes = 4;
// The longest a dropped link is tried again before the game is saved as
// interrupted.
inline constexpr std::chrono::seconds kResumeLimit{120};

using TGameId = std::string;  // 32 lowercase hex digits

struct TResumeHello {
  int version = kResumeVersion;
  friend bool operator==(const TResumeHello&, const TResumeHello&) = default;
};
struct TOfferedId {
  TGameId id;
  std::int64_t interruptedAt = 0;  // seconds since 1970
  friend bool operator==(const TOfferedId&, const TOfferedId&) = default;
};
struct TResumeOffers {
  std::vector<TOfferedId> games;  // at most kMaxOfferedIds
  friend bool operator==(const TResumeOffers&, const TResumeOffers&) = default;
};
struct TNumbered {
  std::uint64_t seq = 0;
  std::uint64_t ack = 0;
  std::string payload;  // the game message as "/hra/" carries it
  friend bool operator==(const TNumbered&, const TNumbered&) = default;
};
struct TReceivedCount {
  std::uint64_t received = 0;
  friend bool operator==(const TReceivedCount&, const TReceivedCount&) = default;
};
struct TGameIdMessage {
  TGameId id;
  friend bool operator==(const TGameIdMessage&, const TGameIdMessage&) = default;
};
struct TResumeRequest {
  TGameId id;
  std::string proof;           // 64 hex digits
  std::uint64_t received = 0;  // the peer's numbered messages that arrived here
  int moves = 0;               // half-moves of the game here
  // hashes[k]: the history hash of moves - k half-moves, empty when below 0
  // (written "-").
  std::array<std::string, kHistoryHashes> hashes;
  std::uint64_t sent = 0;  // the highest seq numbered here
  std::int64_t ownMs = 0;
  std::int64_t opponentMs = 0;
  friend bool operator==(const TResumeRequest&, const TResumeRequest&) = default;
};
struct TResumeClocks {
  int mode = 2;          // 1 or 2
  int limitSeconds = 0;  // 0..7199
  std::int64_t ownMs = 0;
  std::int64_t opponentMs = 0;
  friend bool operator==(const TResumeClocks&, const TResumeClocks&) = default;
};
enum class TRefusal : std::uint8_t { NoGame, Proof, History, Cancel };
struct TResumeRefused {
  TRefusal reason = TRefusal::NoGame;
  friend bool operator==(const TResumeRefused&, const TResumeRefused&) = default;
};

using TResumeMessage = std::variant<TResumeHello, TResumeOffers, TNumbered, TReceivedCount, TGameIdMessage,
                                    TResumeRequest, TResumeRefused, TResumeClocks>;

// The payload after "/obn/"; nothing for anything that is not exactly one of
// the messages above (unknown letters, bad numbers, ids that are not 32 hex
// digits, a G whose payload is empty, more than kMaxOfferedIds ids, ...).
std::optional<TResumeMessage> ParseResumeMessage(std::string_view payload);
// The payload for "/obn/" (without the tag).
std::string FormatResumeMessage(const TResumeMessage& message);

// 16 fresh random bytes from the system's generator, as hex.
TGameId NewGameId();
bool IsGameId(std::string_view text);
// The id of the `gameOnLink`-th game started by start requests on a link
// (from 1): an HMAC-SHA-256 under the link's resume secret, so both sides
// name it alike without a message, and nobody else can.
TGameId DerivedGameId(std::span<const std::uint8_t> linkSecret, std::uint64_t gameOnLink);
// How a game id is named in "O" on a link: an HMAC-SHA-256 of "morvane
// offer 1 " and the id under the link's resume secret, 16 bytes in hex. A
// side that holds the id can tell its own game in the peer's list; anyone
// else learns nothing he could name the game by on another link.
TGameId OfferTag(std::span<const std::uint8_t> linkSecret, std::string_view id);
// The proof of `id` by the side `senderRole` ('H' host, 'J' joiner) of the new
// link.
std::string ResumeProof(std::span<const std::uint8_t> gameSecret, char senderRole,
                        std::span<const std::uint8_t> newLinkSecret, std::string_view id);
// Compares in constant time.
bool ProofHolds(std::span<const std::uint8_t> gameSecret, char senderRole,
                std::span<const std::uint8_t> newLinkSecret, std::string_view id, std::string_view proof);
// The hash of the first `count` long move texts (count <= longMoves.size()).
std::string HistoryHash(std::span<const std::string> longMoves, std::size_t count);
// The hashes of the last kHistoryHashes lengths of `longMoves`, for R.
std::array<std::string, kHistoryHashes> HistoryHashes(std::span<const std::string> longMoves);

// Own numbered game messages kept until the peer confirms them, and the
// count of the peer's that arrived here. Lives as long as the game's pair of
// players, across links; Reset() for a new pair.
class TGameLedger {
 public:
  void Reset();
  // Numbers an own game message: the whole "G ..." payload for "/obn/",
  // kept until confirmed.
  std::string Number(std::string_view gamePayload, std::uint64_t ack);
  enum class TArrival : std::uint8_t { New, Duplicate, Gap };
  // A received G: New (hand it on; counted), Duplicate (seen already: drop),
  // Gap (a seq skipped: drop; the peer does not keep to the numbering).
  TArrival Arrived(const TNumbered& message);
  // The peer has `received` of ours: they are dropped from what is kept.
  void Confirmed(std::uint64_t received);
  // The "G ..." payloads the peer has not received, in order, for sending
  // again after a loss.
  std::vector<std::string> NotReceived(std::uint64_t peerReceived) const;
  // The kept messages the peer has not received, parsed, in order.
  std::vector<TNumbered> Unconfirmed(std::uint64_t peerReceived) const;
  std::uint64_t Received() const { return received_; }
  std::uint64_t Sent() const { return sent_; }
  std::size_t Kept() const { return kept_.size(); }

 private:
  std::uint64_t sent_ = 0;
  std::uint64_t received_ = 0;
  std::deque<TNumbered> kept_;
};

// What a side knows of its game at the loss, to build its R.
struct TResumeFacts {
  TGameId id;
  std::vector<std::string> longMoves;  // the game's half-moves, long texts
  std::uint64_t received = 0;          // TGameLedger::Received
  std::uint64_t sent = 0;              // TGameLedger::Sent
  std::int64_t ownMs = 0;
  std::int64_t opponentMs = 0;
};
TResumeRequest MakeResumeRequest(const TResumeFacts& facts, std::span<const std::uint8_t> gameSecret,
                                 char ownRole, std::span<const std::uint8_t> newLinkSecret);

struct TResumeDecision {
  bool resume = false;
  TRefusal why = TRefusal::NoGame;  // when not resuming
  // When resuming: where each clock goes on from (ms left).
  std::int64_t ownMs = 0;
  std::int64_t opponentMs = 0;
};
// `own` is our R, `peer` the peer's (its proof checked against
// `peerRole`). `ownInFlight`: the half-moves among what we send again (moves,
// castlings, passes) by our ledger; checked only when our history is the
// longer. `oneClock`: the per-move clock mode (one clock for both).
TResumeDecision DecideResume(const TResumeRequest& own, const TResumeRequest& peer,
                             std::span<const std::uint8_t> gameSecret, char peerRole,
                             std::span<const std::uint8_t> newLinkSecret, int ownInFlight, bool oneClock);

// When the joiner dials again after a loss: at once, then every 2 s for the
// first 20 s, every 4 s up to 60 s, then every 8 s; nothing from kResumeLimit
// on. Times are from the loss.
class TRedialSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  explicit TRedialSchedule(Clock::time_point lost, std::chrono::milliseconds limit = kResumeLimit)
      : lost_(lost), limit_(limit) {}
  // The next attempt after `now`'s (or the first one), or nothing when the
  // limit has come.
  std::optional<Clock::time_point> NextAttempt(Clock::time_point now) const;
  bool Expired(Clock::time_point now) const { return now - lost_ >= limit_; }
  // Whole seconds left until the limit, rounded up, for the banner.
  int SecondsLeft(Clock::time_point now) const;

 private:
  Clock::time_point lost_;
  std::chrono::milliseconds limit_;
};
