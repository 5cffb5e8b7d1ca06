// The resume messages, ids, proof, history hash, ledger, decision and redial
// schedule.
//
// Every message has exactly one spelling: numbers are plain decimal without
// sign or leading zeros, ids and hashes lowercase hex of their exact length,
// fields separated by exactly one space with nothing before the first letter
// or after the last field. So FormatResumeMessage(*ParseResumeMessage(p)) is
// p itself. The only free text is the payload of G, which is the rest of the
// line (it may hold spaces, never a line break).
#include "game/Resume.h"

#include <botan/hash.h>
#include <botan/mac.h>
#include <botan/mem_ops.h>
#include <botan/system_rng.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/Decimal.h"
#include "core/Hex.h"

namespace {

using namespace std::string_view_literals;

// The longest clock there is (1:59:59 in milliseconds) and the most
// half-moves a game can have; anything larger on the wire is refused.
constexpr std::int64_t kMaxClockMs = 7'199'000;
constexpr int kMaxMoves = 100'000;
constexpr std::string_view kProofLabel = "morvane resume 2";
constexpr std::string_view kOfferLabel = "morvane offer 2";
constexpr std::string_view kLoadLabel = "morvane load 2";
constexpr std::string_view kGameSecretLabel = "morvane game secret 2";
constexpr std::string_view kLoadedIdLabel = "morvane loaded game id 2";
constexpr std::string_view kGameIdLabel = "morvane game id 1";
constexpr std::string_view kNoHash = "-";
constexpr std::size_t kGameIdBytes = kGameIdHexLength / 2;
constexpr std::size_t kHistoryHashBytes = kHistoryHashHexLength / 2;

bool IsLowerHex(std::string_view text, std::size_t length) {
  return text.size() == length && FromHex(text).has_value();
}

// HMAC-SHA-256 keyed with `key`, ready for the text it proves.
std::unique_ptr<Botan::MessageAuthenticationCode> Hmac(std::span<const std::uint8_t> key) {
  auto mac = Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)");
  mac->set_key(key.data(), key.size());
  return mac;
}

void AddText(Botan::Buffered_Computation& computation, std::string_view text) {
  computation.update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string LowerHex(const std::uint8_t* data, std::size_t size) { return ToHex(std::span(data, size)); }

// The fields of `text` split at single spaces; an empty field (two spaces,
// a leading or trailing space) makes the whole text invalid.
std::optional<std::vector<std::string_view>> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const auto space = text.find(' ');
    const auto field = text.substr(0, space);
    if (field.empty()) return std::nullopt;
    fields.push_back(field);
    if (space == std::string_view::npos) return fields;
    text.remove_prefix(space + 1);
  }
}

std::optional<TResumeMessage> ParseHello(std::string_view version) {
  const auto value = ParseDecimal(version, std::numeric_limits<int>::max());
  if (!value || *value == 0) return std::nullopt;
  return TResumeHello{static_cast<int>(*value)};
}

std::optional<TResumeMessage> ParseOffers(std::span<const std::string_view> fields) {
  if (fields.size() > kMaxOfferedIds) return std::nullopt;
  TResumeOffers offers;
  for (const auto field : fields) {
    if (!IsGameId(field)) return std::nullopt;
    offers.tags.emplace_back(field);
  }
  return offers;
}

std::optional<TResumeMessage> ParseLoaded(std::span<const std::string_view> fields) {
  if (fields.size() != 2 || !IsGameId(fields[0])) return std::nullopt;
  if (fields[1] != kNoHash && !IsGameId(fields[1])) return std::nullopt;
  return TLoadedGame{std::string(fields[0]), fields[1] == kNoHash ? std::string() : std::string(fields[1])};
}

std::optional<TResumeMessage> ParseNumbered(std::string_view rest) {
  const auto first = rest.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = rest.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto seq = ParseDecimal(rest.substr(0, first), std::numeric_limits<std::uint64_t>::max());
  const auto ack =
      ParseDecimal(rest.substr(first + 1, second - first - 1), std::numeric_limits<std::uint64_t>::max());
  const auto payload = rest.substr(second + 1);
  if (!seq || *seq == 0 || !ack || payload.empty()) return std::nullopt;
  if (payload.find_first_of("\r\n"sv) != std::string_view::npos) return std::nullopt;
  return TNumbered{*seq, *ack, std::string(payload)};
}

std::optional<TResumeMessage> ParseRequest(std::span<const std::string_view> fields) {
  if (fields.size() != 9) return std::nullopt;
  TResumeRequest request;
  const auto received = ParseDecimal(fields[0], std::numeric_limits<std::uint64_t>::max());
  const auto moves = ParseDecimal(fields[1], kMaxMoves);
  const auto sent = ParseDecimal(fields[6], std::numeric_limits<std::uint64_t>::max());
  const auto own = ParseDecimal(fields[7], kMaxClockMs);
  const auto opponent = ParseDecimal(fields[8], kMaxClockMs);
  if (!received || !moves || !sent || !own || !opponent) return std::nullopt;
  request.received = *received;
  request.moves = static_cast<int>(*moves);
  request.sent = *sent;
  request.ownMs = static_cast<std::int64_t>(*own);
  request.opponentMs = static_cast<std::int64_t>(*opponent);
  // A hash is written exactly for the lengths that exist (moves - k >= 0),
  // "-" for the others.
  for (int k = 0; k < kHistoryHashes; ++k) {
    const auto hash = fields[2 + static_cast<std::size_t>(k)];
    if (k <= request.moves) {
      if (!IsLowerHex(hash, kHistoryHashHexLength)) return std::nullopt;
      request.hashes[static_cast<std::size_t>(k)] = std::string(hash);
    } else if (hash != kNoHash) {
      return std::nullopt;
    }
  }
  return request;
}

std::optional<TResumeMessage> ParseClocks(std::span<const std::string_view> fields) {
  if (fields.size() != 4) return std::nullopt;
  const auto mode = ParseDecimal(fields[0], 2);
  const auto limit = ParseDecimal(fields[1], kMaxClockMs / 1000);
  const auto own = ParseDecimal(fields[2], kMaxClockMs);
  const auto opponent = ParseDecimal(fields[3], kMaxClockMs);
  if (!mode || *mode == 0 || !limit || !own || !opponent) return std::nullopt;
  return TResumeClocks{static_cast<int>(*mode), static_cast<int>(*limit), static_cast<std::int64_t>(*own),
                       static_cast<std::int64_t>(*opponent)};
}

std::optional<TResumeMessage> ParseRefusal(std::string_view reason) {
  if (reason == "nogame"sv) return TResumeRefused{TRefusal::NoGame};
  if (reason == "proof"sv) return TResumeRefused{TRefusal::Proof};
  if (reason == "history"sv) return TResumeRefused{TRefusal::History};
  if (reason == "cancel"sv) return TResumeRefused{TRefusal::Cancel};
  return std::nullopt;
}

std::string_view RefusalText(TRefusal reason) {
  switch (reason) {
    case TRefusal::NoGame:
      return "nogame";
    case TRefusal::Proof:
      return "proof";
    case TRefusal::History:
      return "history";
    case TRefusal::Cancel:
      return "cancel";
  }
  return "cancel";
}

// Appends one field after a space.
void AddField(std::string& text, std::string_view field) {
  text += ' ';
  text += field;
}
void AddField(std::string& text, std::uint64_t number) { AddField(text, std::to_string(number)); }
void AddField(std::string& text, std::int64_t number) { AddField(text, std::to_string(number)); }

struct TFormatter {
  std::string operator()(const TResumeHello& m) const {
    std::string text = "V";
    text += std::to_string(m.version);
    return text;
  }
  std::string operator()(const TResumeOffers& m) const {
    std::string text = "O";
    for (const auto& tag : m.tags) AddField(text, tag);
    return text;
  }
  std::string operator()(const TNumbered& m) const {
    std::string text = "G";
    AddField(text, m.seq);
    AddField(text, m.ack);
    AddField(text, m.payload);
    return text;
  }
  std::string operator()(const TReceivedCount& m) const {
    std::string text = "K";
    AddField(text, m.received);
    return text;
  }
  std::string operator()(const TLoadedGame& m) const {
    std::string text = "I";
    AddField(text, m.nonce);
    AddField(text, m.tag.empty() ? kNoHash : std::string_view(m.tag));
    return text;
  }
  std::string operator()(const TResumeProof& m) const {
    std::string text = "P";
    AddField(text, m.proof);
    return text;
  }
  std::string operator()(const TResumeAgreed&) const { return "Y"; }
  std::string operator()(const TResumeRequest& m) const {
    std::string text = "R";
    AddField(text, m.received);
    AddField(text, std::to_string(m.moves));
    for (const auto& hash : m.hashes) AddField(text, hash.empty() ? kNoHash : std::string_view(hash));
    AddField(text, m.sent);
    AddField(text, m.ownMs);
    AddField(text, m.opponentMs);
    return text;
  }
  std::string operator()(const TResumeClocks& m) const {
    std::string text = "C";
    AddField(text, std::to_string(m.mode));
    AddField(text, std::to_string(m.limitSeconds));
    AddField(text, m.ownMs);
    AddField(text, m.opponentMs);
    return text;
  }
  std::string operator()(const TResumeRefused& m) const {
    std::string text = "F";
    AddField(text, RefusalText(m.reason));
    return text;
  }
};

bool IsRole(char role) { return role == 'H' || role == 'J'; }

}  // namespace

std::optional<TResumeMessage> ParseResumeMessage(std::string_view payload) {
  if (payload.empty()) return std::nullopt;
  const char letter = payload[0];
  if (letter == 'V') return ParseHello(payload.substr(1));
  if (payload == "Y"sv) return TResumeAgreed{};
  if (letter == 'G') {
    if (!payload.starts_with("G "sv)) return std::nullopt;
    return ParseNumbered(payload.substr(2));
  }
  if (payload == "O"sv) return TResumeOffers{};
  if (payload.size() < 2 || payload[1] != ' ') return std::nullopt;
  const auto fields = SplitFields(payload.substr(2));
  if (!fields) return std::nullopt;
  const std::span<const std::string_view> rest(*fields);
  switch (letter) {
    case 'O':
      return ParseOffers(rest);
    case 'K': {
      if (rest.size() != 1) return std::nullopt;
      const auto received = ParseDecimal(rest[0], std::numeric_limits<std::uint64_t>::max());
      if (!received) return std::nullopt;
      return TReceivedCount{*received};
    }
    case 'I':
      return ParseLoaded(rest);
    case 'P':
      if (rest.size() != 1 || !IsLowerHex(rest[0], kProofHexLength)) return std::nullopt;
      return TResumeProof{std::string(rest[0])};
    case 'R':
      return ParseRequest(rest);
    case 'F':
      if (rest.size() != 1) return std::nullopt;
      return ParseRefusal(rest[0]);
    case 'C':
      return ParseClocks(rest);
    default:
      return std::nullopt;
  }
}

std::string FormatResumeMessage(const TResumeMessage& message) { return std::visit(TFormatter{}, message); }

TGameId NewGameId() {
  std::array<std::uint8_t, kGameIdBytes> bytes{};
  Botan::system_rng().randomize(bytes.data(), bytes.size());
  auto id = LowerHex(bytes.data(), bytes.size());
  Botan::secure_scrub_memory(bytes.data(), bytes.size());
  return id;
}

bool IsGameId(std::string_view text) { return IsLowerHex(text, kGameIdHexLength); }

TGameId DerivedGameId(std::span<const std::uint8_t> linkSecret, std::uint64_t gameOnLink) {
  // Without a secret every link would name its first game alike; such a link
  // resumes nothing, so its games only need ids that are their own.
  if (linkSecret.empty()) return NewGameId();
  auto mac = Hmac(linkSecret);
  AddText(*mac, kGameIdLabel);
  mac->update_be(gameOnLink);
  const auto tag = mac->final();
  return LowerHex(tag.data(), kGameIdBytes);
}

TGameId LoadedGameId(std::span<const std::uint8_t> linkSecret, std::string_view nonce) {
  if (linkSecret.empty()) return NewGameId();
  auto mac = Hmac(linkSecret);
  AddText(*mac, kLoadedIdLabel);
  AddText(*mac, nonce);
  const auto tag = mac->final();
  return LowerHex(tag.data(), kGameIdBytes);
}

std::vector<std::uint8_t> GameSecret(std::span<const std::uint8_t> linkSecret, std::string_view id) {
  if (linkSecret.empty()) return {};
  auto mac = Hmac(linkSecret);
  AddText(*mac, kGameSecretLabel);
  AddText(*mac, id);
  const auto secret = mac->final();
  return {secret.begin(), secret.end()};
}

namespace {

std::string RoleTag(std::string_view label, std::span<const std::uint8_t> gameSecret, char senderRole,
                    std::span<const std::uint8_t> linkSecret) {
  // Without a secret the tag would be anybody's to compute: such a tag is
  // random, and so names nothing.
  if (gameSecret.empty() || linkSecret.empty() || !IsRole(senderRole)) return NewGameId();
  auto mac = Hmac(gameSecret);
  AddText(*mac, label);
  mac->update(static_cast<std::uint8_t>(senderRole));
  mac->update(linkSecret.data(), linkSecret.size());
  const auto tag = mac->final();
  return LowerHex(tag.data(), kGameIdBytes);
}

}  // namespace

std::string OfferTag(std::span<const std::uint8_t> gameSecret, char senderRole,
                     std::span<const std::uint8_t> linkSecret) {
  return RoleTag(kOfferLabel, gameSecret, senderRole, linkSecret);
}

std::string LoadTag(std::span<const std::uint8_t> gameSecret, char senderRole,
                    std::span<const std::uint8_t> linkSecret) {
  return RoleTag(kLoadLabel, gameSecret, senderRole, linkSecret);
}

std::vector<std::string> PaddedOfferTags(std::vector<std::string> tags) {
  if (tags.size() > kMaxOfferedIds) tags.resize(kMaxOfferedIds);
  while (tags.size() < kMaxOfferedIds) tags.push_back(NewGameId());
  return tags;
}

bool HasTag(std::span<const std::string> tags, std::string_view tag) {
  bool found = false;
  for (const auto& candidate : tags) {
    if (candidate.size() != tag.size()) continue;
    found |= Botan::constant_time_compare(reinterpret_cast<const std::uint8_t*>(candidate.data()),
                                          reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size());
  }
  return found;
}

std::string ResumeProof(std::span<const std::uint8_t> gameSecret, char senderRole,
                        std::span<const std::uint8_t> newLinkSecret, std::string_view id) {
  auto mac = Hmac(gameSecret);
  AddText(*mac, kProofLabel);
  mac->update(static_cast<std::uint8_t>(senderRole));
  mac->update(newLinkSecret.data(), newLinkSecret.size());
  AddText(*mac, id);
  const auto tag = mac->final();
  return LowerHex(tag.data(), tag.size());
}

bool ProofHolds(std::span<const std::uint8_t> gameSecret, char senderRole,
                std::span<const std::uint8_t> newLinkSecret, std::string_view id, std::string_view proof) {
  // Without both secrets anybody could compute the proof; an id of another
  // shape would make the proven text ambiguous.
  if (gameSecret.empty() || newLinkSecret.empty() || !IsRole(senderRole) || !IsGameId(id)) return false;
  if (proof.size() != kProofHexLength) return false;
  const auto expected = ResumeProof(gameSecret, senderRole, newLinkSecret, id);
  return Botan::constant_time_compare(reinterpret_cast<const std::uint8_t*>(expected.data()),
                                      reinterpret_cast<const std::uint8_t*>(proof.data()), kProofHexLength);
}

std::string HistoryHash(std::span<const std::string> longMoves, std::size_t count) {
  if (count > longMoves.size()) throw std::out_of_range("HistoryHash: more half-moves than the game has");
  auto hash = Botan::HashFunction::create_or_throw("SHA-256");
  for (std::size_t i = 0; i < count; ++i) {
    hash->update(longMoves[i]);
    hash->update(static_cast<std::uint8_t>('\n'));
  }
  const auto digest = hash->final();
  return LowerHex(digest.data(), kHistoryHashBytes);
}

std::array<std::string, kHistoryHashes> HistoryHashes(std::span<const std::string> longMoves) {
  std::array<std::string, kHistoryHashes> hashes;
  for (std::size_t k = 0; k < hashes.size() && k <= longMoves.size(); ++k) {
    hashes[k] = HistoryHash(longMoves, longMoves.size() - k);
  }
  return hashes;
}

void TGameLedger::Reset() {
  sent_ = 0;
  received_ = 0;
  kept_.clear();
}

std::string TGameLedger::Number(std::string_view gamePayload, std::uint64_t ack) {
  if (gamePayload.empty()) throw std::invalid_argument("TGameLedger::Number: empty game message");
  ++sent_;
  kept_.push_back(TNumbered{sent_, ack, std::string(gamePayload)});
  return FormatResumeMessage(kept_.back());
}

TGameLedger::TArrival TGameLedger::Arrived(const TNumbered& message) {
  if (message.seq <= received_) return TArrival::Duplicate;
  if (message.seq != received_ + 1) return TArrival::Gap;
  ++received_;
  return TArrival::New;
}

void TGameLedger::Confirmed(std::uint64_t received) {
  // More than was ever sent is not a count an honest peer gives: keeping
  // everything lets the messages still go out again. A smaller count than an
  // earlier one drops nothing more.
  if (received > sent_) return;
  while (!kept_.empty() && kept_.front().seq <= received) kept_.pop_front();
}

std::vector<TNumbered> TGameLedger::Unconfirmed(std::uint64_t peerReceived) const {
  std::vector<TNumbered> messages;
  if (peerReceived > sent_) return messages;
  for (const auto& message : kept_) {
    if (message.seq > peerReceived) messages.push_back(message);
  }
  return messages;
}

std::vector<std::string> TGameLedger::NotReceived(std::uint64_t peerReceived) const {
  std::vector<std::string> payloads;
  for (const auto& message : Unconfirmed(peerReceived)) payloads.push_back(FormatResumeMessage(message));
  return payloads;
}

TResumeRequest MakeResumeRequest(const TResumeFacts& facts) {
  if (facts.longMoves.size() > static_cast<std::size_t>(kMaxMoves)) {
    throw std::length_error("MakeResumeRequest: more half-moves than a game can have");
  }
  TResumeRequest request;
  request.received = facts.received;
  request.moves = static_cast<int>(facts.longMoves.size());
  request.hashes = HistoryHashes(facts.longMoves);
  request.sent = facts.sent;
  // A clock that ran below zero at the loss is at zero; none is longer than
  // the longest limit. Both keep the R within what the peer accepts.
  request.ownMs = std::clamp<std::int64_t>(facts.ownMs, 0, kMaxClockMs);
  request.opponentMs = std::clamp<std::int64_t>(facts.opponentMs, 0, kMaxClockMs);
  return request;
}

TResumeDecision DecideResume(const TResumeRequest& own, const TResumeRequest& peer, int ownInFlight,
                             bool oneClock) {
  const auto refuse = [](TRefusal why) { return TResumeDecision{false, why, 0, 0}; };
  if (own.moves < 0 || peer.moves < 0) return refuse(TRefusal::History);
  const int difference = own.moves - peer.moves;
  if (difference > kHistoryHashes - 1 || difference < -(kHistoryHashes - 1)) return refuse(TRefusal::History);
  const bool ownLonger = difference > 0;
  const TResumeRequest& longer = ownLonger ? own : peer;
  const TResumeRequest& shorter = ownLonger ? peer : own;
  const auto gap = static_cast<std::size_t>(longer.moves - shorter.moves);
  // The longer history, cut to the shorter one's length, is the shorter one.
  const std::string& cut = longer.hashes[gap];
  if (cut.empty() || cut != shorter.hashes[0]) return refuse(TRefusal::History);
  // The missing half-moves must be on their way again: the longer side has
  // numbered messages the shorter has not taken, and by our own ledger they
  // carry exactly the half-moves the peer lacks.
  if (gap > 0 && longer.sent <= shorter.received) return refuse(TRefusal::History);
  // Nor may more go out again than that: a half-move sent again to a side
  // that has it already would be one move too many there.
  if (ownInFlight != std::max(difference, 0)) return refuse(TRefusal::History);

  TResumeDecision decision;
  decision.resume = true;
  if (oneClock) {
    decision.ownMs = decision.opponentMs = std::max(own.ownMs, peer.ownMs);
  } else {
    decision.ownMs = std::max(own.ownMs, peer.opponentMs);
    decision.opponentMs = std::max(own.opponentMs, peer.ownMs);
  }
  return decision;
}

std::optional<TRedialSchedule::Clock::time_point> TRedialSchedule::NextAttempt(Clock::time_point now) const {
  using std::chrono::seconds;
  // The attempts from the loss: at the loss itself, then every 2 s up to
  // 20 s, every 4 s up to 60 s and every 8 s after. The next one is the first
  // strictly after `now`, so asking again at the time of an attempt never
  // gives the same attempt twice.
  const auto since = now - lost_;
  Clock::duration at = Clock::duration::zero();
  if (since >= Clock::duration::zero()) {
    seconds from{60};
    seconds step{8};
    if (since < seconds(20)) {
      from = seconds(0);
      step = seconds(2);
    } else if (since < seconds(60)) {
      from = seconds(20);
      step = seconds(4);
    }
    at = from + ((since - from) / step + 1) * step;
  }
  if (at >= limit_) return std::nullopt;
  return lost_ + at;
}

int TRedialSchedule::SecondsLeft(Clock::time_point now) const {
  const auto left = lost_ + limit_ - now;
  if (left <= Clock::duration::zero()) return 0;
  const auto whole = std::chrono::ceil<std::chrono::seconds>(left);
  return static_cast<int>(whole.count());
}
