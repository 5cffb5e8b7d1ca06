// Resuming a game over a new link after the old one was lost, between two
// copies of Morvane on a secured link (net/SecureLink.h). A peer that speaks
// only the envelope never sees any of this: every message here travels only
// inside sealed records, under the tag "/obn/", and each side turns the
// behaviour on only once the other has said hello.
//
// THE MESSAGES (payload after "/obn/", ASCII, fields separated by one space)
//
//   "V2"                       hello: this side resumes games, version 2.
//                              Sent once, right after the link became
//                              secure. Nothing below is sent to a side that
//                              has not said hello. (Version 1 said "H1"; its
//                              messages gave a game's id and history to any
//                              peer, so a side of this version does not
//                              answer it, and the two play without resuming,
//                              as with a peer that speaks only the envelope.)
//   "O" { " " tag }            the interrupted games this side holds, as
//                              exactly kMaxOfferedIds tags: for each game,
//                              newest first, OfferTag under the game's secret,
//                              then random tags for the rest. Only a side that
//                              holds a game's secret can tell it in the list,
//                              and nobody learns how many games there are.
//   "G" seq ack payload        a numbered game message: `payload` is exactly
//                              what "/hra/" would carry. seq counts this
//                              side's numbered game messages from 1; ack is
//                              how many of the peer's this side's match had
//                              taken when it sent this one.
//   "K" received               how many of the peer's numbered game messages
//                              have arrived here: what the peer need not send
//                              again after a loss.
//   "I" nonce tag              the loader's game that runs now: it goes on
//                              under the id LoadedGameId(link secret, nonce)
//                              (32 hex digits of fresh randomness), and `tag`
//                              is LoadTag of the interrupted game it resumes
//                              ("-" for a file of no such game), so that a
//                              peer that holds that game retires its copy.
//   "C" mode limit own opp     the clocks of the game the loader has just
//                              loaded under "I" (an interrupted game that
//                              kept them): mode 1 (a limit for every move) or
//                              2 (for all moves), the limit in seconds, and
//                              the loader's own and its opponent's clock in
//                              milliseconds left. The receiver takes them
//                              the other way round. Sent right after "I".
//   "P" proof                  on a link that may restore a game: this side
//                              played it (ResumeProof). The first and only
//                              thing either side says of the game until the
//                              peer's proof has checked.
//   "R" received moves h0 h1 h2 h3 sent own opp
//                              a resume request, sent only to a peer whose
//                              proof has checked: how many of the peer's
//                              numbered messages arrived here; the half-moves
//                              of the game here; the history hashes of the
//                              last 4 lengths (moves, moves-1, ..., "-" below
//                              0); the highest seq this side has numbered;
//                              the own and the opponent's clock in
//                              milliseconds left at the loss (0 0 untimed;
//                              in the one-clock mode both are the move clock).
//   "Y"                        this side will go on with the game. The game
//                              goes on only once both have said it.
//   "F" reason                 the resume is refused: "nogame" (no such game
//                              here), "proof", "history" or "cancel". Said
//                              instead of "Y", or after it (a late "cancel"):
//                              either way neither side goes on.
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
// IDS, SECRETS AND PROOF. A game id is 16 bytes, written as 32 lowercase hex
// digits; it never travels. Each game has a secret that only its two players
// hold: GameSecret of the id under the resume secret of the link the game
// started or was loaded on (TSecureSession::ResumeSecret). An interrupted
// game keeps it beside its file, so that a restarted program can prove the
// game too. The proof is HMAC-SHA-256 under the game's secret of "morvane
// resume 2", the sender's role on the new link ('H' or 'J'), the new link's
// resume secret and the game id; 64 lowercase hex digits. It binds the new
// link, so it cannot be replayed on another, and the role, so it cannot be
// reflected back to its sender.
//
// HISTORY HASH. SHA-256 over the long texts of the first n half-moves, each
// followed by one '\n', first 16 bytes as 32 lowercase hex digits (n = 0
// hashes nothing).
//
// THE DECISION (the same on both sides from the two R messages): the move
// counts differ by at most 3, the longer history at the shorter one's length
// hashes to the shorter one's hash, and when they differ the longer side has
// numbered messages the shorter has not received (they are on their way
// again). Each side also checks that what it sends again holds exactly the
// half-moves the other lacks, none when its history is not the longer; if
// not, it sends "F history". Clocks go on from the larger of the two values
// each side had for each clock, so nobody loses time to the outage.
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
inline constexpr int kResumeVersion = 2;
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
struct TResumeOffers {
  std::vector<std::string> tags;  // at most kMaxOfferedIds, 32 hex digits each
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
struct TLoadedGame {
  std::string nonce;  // 32 hex digits
  std::string tag;    // 32 hex digits, or empty (written "-")
  friend bool operator==(const TLoadedGame&, const TLoadedGame&) = default;
};
struct TResumeProof {
  std::string proof;  // 64 hex digits
  friend bool operator==(const TResumeProof&, const TResumeProof&) = default;
};
struct TResumeAgreed {
  friend bool operator==(const TResumeAgreed&, const TResumeAgreed&) = default;
};
struct TResumeRequest {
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

using TResumeMessage =
    std::variant<TResumeHello, TResumeOffers, TNumbered, TReceivedCount, TLoadedGame, TResumeRequest,
                 TResumeRefused, TResumeClocks, TResumeProof, TResumeAgreed>;

// The payload after "/obn/"; nothing for anything that is not exactly one of
// the messages above (unknown letters, bad numbers, tags that are not 32 hex
// digits, a G whose payload is empty, more than kMaxOfferedIds tags, ...).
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
// The id of a game loaded on a link, from the loader's "I" nonce: both ends
// name it alike, and nobody without the link's secret can.
TGameId LoadedGameId(std::span<const std::uint8_t> linkSecret, std::string_view nonce);
// The secret of game `id` that ran on the link of `linkSecret`: 32 bytes
// only the two players can compute, kept with an interrupted game so that a
// restarted program can prove it played the game.
std::vector<std::uint8_t> GameSecret(std::span<const std::uint8_t> linkSecret, std::string_view id);
// How the side `senderRole` names a game in "O" on a link: an HMAC-SHA-256
// under the game's secret of "morvane offer 2", the role and the link's
// resume secret, 16 bytes in hex. Only a side that holds the game's secret
// can tell it in the peer's list; the role keeps a list from being sent back
// to its sender as the peer's own.
std::string OfferTag(std::span<const std::uint8_t> gameSecret, char senderRole,
                     std::span<const std::uint8_t> linkSecret);
// How the loader names in "I" the interrupted game it has just loaded
// ("morvane load 2" in place of the offer's label).
std::string LoadTag(std::span<const std::uint8_t> gameSecret, char senderRole,
                    std::span<const std::uint8_t> linkSecret);
// `tags` padded with random tags to kMaxOfferedIds (cut to it when longer).
std::vector<std::string> PaddedOfferTags(std::vector<std::string> tags);
// The proof of `id` by the side `senderRole` ('H' host, 'J' joiner) of the new
// link.
std::string ResumeProof(std::span<const std::uint8_t> gameSecret, char senderRole,
                        std::span<const std::uint8_t> newLinkSecret, std::string_view id);
// Compares in constant time.
bool ProofHolds(std::span<const std::uint8_t> gameSecret, char senderRole,
                std::span<const std::uint8_t> newLinkSecret, std::string_view id, std::string_view proof);
// Whether `tag` is one of `tags`, compared in constant time.
bool HasTag(std::span<const std::string> tags, std::string_view tag);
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
  std::vector<std::string> longMoves;  // the game's half-moves, long texts
  std::uint64_t received = 0;          // TGameLedger::Received
  std::uint64_t sent = 0;              // TGameLedger::Sent
  std::int64_t ownMs = 0;
  std::int64_t opponentMs = 0;
};
TResumeRequest MakeResumeRequest(const TResumeFacts& facts);

struct TResumeDecision {
  bool resume = false;
  TRefusal why = TRefusal::NoGame;  // when not resuming
  // When resuming: where each clock goes on from (ms left).
  std::int64_t ownMs = 0;
  std::int64_t opponentMs = 0;
};
// `own` is our R, `peer` the peer's (whose proof has checked).
// `ownInFlight`: the half-moves among what we send again (moves, castlings,
// passes) by our ledger; checked only when our history is the longer.
// `oneClock`: the per-move clock mode (one clock for both).
TResumeDecision DecideResume(const TResumeRequest& own, const TResumeRequest& peer, int ownInFlight,
                             bool oneClock);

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
