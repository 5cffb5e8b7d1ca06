#include "net/SecureLink.h"

#include "core/Hex.h"
#include "core/Sha256.h"
#include "net/Envelope.h"
#include "net/Identity.h"

#include <botan/aead.h>
#include <botan/curve25519.h>
#include <botan/hash.h>
#include <botan/kdf.h>
#include <botan/mem_ops.h>
#include <botan/system_rng.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace {

// A negotiation message: "/zab/", step, version digit, 64 hex digits.
constexpr std::size_t kNegotiationPlainBytes = 5 + 1 + 1 + 64;
constexpr std::size_t kNegotiationWireChars = (kNegotiationPlainBytes + 2) / 3 * 4;  // 96
// The first Base64 characters that hold the whole tag.
constexpr std::size_t kTagWireChars = 8;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr char kStepAnnounce = 'A';
constexpr char kStepAnswer = 'H';
constexpr char kStepReveal = 'R';
constexpr char kStepIdentity = 'I';
// "/zab/I", the identity key and its signature, in hex.
constexpr std::size_t kIdentityPlainBytes = 5 + 1 + 2 * kIdentityKeyBytes + 2 * kIdentitySignatureBytes;
constexpr std::string_view kOfferLabel = "morvane upgrade offer";
// Key characters redrawn while looking for a key that offers the upgrade.
constexpr std::size_t kRedrawnKeyChars = 4;

const char* const kAead = "ChaCha20Poly1305";

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::array<std::uint8_t, kNonceBytes> CounterNonce(std::uint64_t counter) {
  std::array<std::uint8_t, kNonceBytes> nonce{};
  for (int i = 0; i < 8; ++i) nonce[kNonceBytes - 1 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
  return nonce;
}

std::unique_ptr<Botan::AEAD_Mode> MakeAead(std::span<const std::uint8_t> key, Botan::Cipher_Dir dir) {
  if (key.size() != kKeyBytes) throw std::invalid_argument("record key must be 32 bytes");
  auto aead = Botan::AEAD_Mode::create_or_throw(kAead, dir);
  aead->set_key(key.data(), key.size());
  return aead;
}

bool ValidSealedLength(std::size_t n) {
  return n >= kRecordMinSealed && n <= kRecordMaxSealed && (n - kRecordAeadTagBytes) % kRecordPadBlock == 0;
}

// What follows the tag in a negotiation message.
std::string NegotiationPayload(char step, int version, std::span<const std::uint8_t> value) {
  std::string plain;
  plain.push_back(step);
  plain.push_back(static_cast<char>('0' + version));
  plain += ToHex(value);
  return plain;
}

struct TNegotiationMessage {
  char step;
  int version;
  std::vector<std::uint8_t> value;
};

std::optional<TNegotiationMessage> ParseNegotiation(std::string_view plain) {
  if (plain.size() != kNegotiationPlainBytes || plain.substr(0, kTagLength) != kSecureTag)
    return std::nullopt;
  const char step = plain[5];
  const char digit = plain[6];
  if (digit < '1' || digit > '9') return std::nullopt;
  std::optional<std::vector<std::uint8_t>> value = FromHex(plain.substr(7), kKeyBytes);
  if (!value) return std::nullopt;
  return TNegotiationMessage{step, digit - '0', std::move(*value)};
}

// An announcement this build answers: version 2 or later.
bool IsAnnouncement(std::string_view plain) {
  const std::optional<TNegotiationMessage> m = ParseNegotiation(plain);
  return m && m->step == kStepAnnounce && m->version >= kSecureLinkVersion;
}

// What an identity key signs: its role on the link and the transcript's hash.
std::vector<std::uint8_t> IdentityStatement(TLinkRole role, std::span<const std::uint8_t> salt) {
  std::vector<std::uint8_t> out;
  for (std::string_view part :
       {std::string_view("morvane identity"),
        role == TLinkRole::Host ? std::string_view("host") : std::string_view("joiner")}) {
    const auto bytes = Bytes(part);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.insert(out.end(), salt.begin(), salt.end());
  return out;
}

void AppendField(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> field) {
  out.push_back(static_cast<std::uint8_t>(field.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(field.size()));
  out.insert(out.end(), field.begin(), field.end());
}

Botan::secure_vector<std::uint8_t> Derive(const Botan::secure_vector<std::uint8_t>& shared,
                                          std::span<const std::uint8_t> salt, std::string_view label,
                                          std::size_t length) {
  auto hkdf = Botan::KDF::create_or_throw("HKDF(SHA-256)");
  return hkdf->derive_key(length, shared.data(), shared.size(), salt.data(), salt.size(),
                          reinterpret_cast<const std::uint8_t*>(label.data()), label.size());
}

}  // namespace

// ---- records ----------------------------------------------------------------

TRecordWriter::TRecordWriter(std::span<const std::uint8_t> key) : aead_(MakeAead(key, Botan::ENCRYPTION)) {}

TRecordWriter::~TRecordWriter() = default;

std::string TRecordWriter::Seal(TRecordType type, std::string_view message) {
  if (message.size() > kRecordMaxMessage) throw std::length_error("message too long for one record");
  if (counter_ == UINT64_MAX) throw std::length_error("record counter exhausted");
  const std::size_t content =
      (kRecordContentHead + message.size() + kRecordPadBlock - 1) / kRecordPadBlock * kRecordPadBlock;
  const std::size_t sealed = content + kRecordAeadTagBytes;
  const std::array<std::uint8_t, kRecordLengthBytes> header{static_cast<std::uint8_t>(sealed >> 8),
                                                            static_cast<std::uint8_t>(sealed)};
  Botan::secure_vector<std::uint8_t> buffer(content, 0);
  buffer[0] = static_cast<std::uint8_t>(type);
  buffer[1] = static_cast<std::uint8_t>(message.size() >> 8);
  buffer[2] = static_cast<std::uint8_t>(message.size());
  Botan::copy_mem(buffer.data() + kRecordContentHead, Bytes(message).data(), message.size());

  const auto nonce = CounterNonce(counter_++);
  aead_->set_associated_data(header.data(), header.size());
  aead_->start(nonce.data(), nonce.size());
  aead_->finish(buffer);

  std::string record;
  record.reserve(kRecordLengthBytes + buffer.size());
  record.append(reinterpret_cast<const char*>(header.data()), header.size());
  record.append(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  return record;
}

TRecordReader::TRecordReader(std::span<const std::uint8_t> key) : aead_(MakeAead(key, Botan::DECRYPTION)) {}

TRecordReader::~TRecordReader() { Botan::secure_scrub_memory(buffer_.data(), buffer_.size()); }

void TRecordReader::Feed(std::string_view bytes) {
  if (error_ != TRecordError::None || ended_) return;
  buffer_.append(bytes);
}

void TRecordReader::EndOfStream() { ended_ = true; }

TOpenedRecords TRecordReader::Take() {
  TOpenedRecords out;
  while (error_ == TRecordError::None && Pending() >= kRecordLengthBytes) {
    const auto* head = reinterpret_cast<const std::uint8_t*>(buffer_.data() + start_);
    const std::size_t sealed = static_cast<std::size_t>(head[0]) << 8 | head[1];
    // A length no sender makes is refused at once, before waiting for bytes
    // that may never come.
    if (!ValidSealedLength(sealed)) {
      error_ = TRecordError::Malformed;
      break;
    }
    if (Pending() < kRecordLengthBytes + sealed) break;

    Botan::secure_vector<std::uint8_t> buffer(head + kRecordLengthBytes, head + kRecordLengthBytes + sealed);
    const auto nonce = CounterNonce(counter_);
    try {
      aead_->set_associated_data(head, kRecordLengthBytes);
      aead_->start(nonce.data(), nonce.size());
      aead_->finish(buffer);
    } catch (const Botan::Exception&) {
      error_ = TRecordError::Tampered;
      break;
    }
    ++counter_;
    start_ += kRecordLengthBytes + sealed;

    // The content is ours (it opened), but a peer with a fault could still
    // break the layout; such a record is refused like a changed one.
    const auto type = static_cast<TRecordType>(buffer[0]);
    const std::size_t length = static_cast<std::size_t>(buffer[1]) << 8 | buffer[2];
    const std::size_t used = kRecordContentHead + length;
    bool canonical = used <= buffer.size() && buffer.size() - used < kRecordPadBlock;
    for (std::size_t i = used; canonical && i < buffer.size(); ++i) canonical = buffer[i] == 0;
    const bool known = type == TRecordType::Message || (type == TRecordType::Heartbeat && length == 0);
    if (!canonical || !known) {
      error_ = TRecordError::Malformed;
      break;
    }
    if (type == TRecordType::Heartbeat)
      ++out.heartbeats;
    else
      out.messages.emplace_back(reinterpret_cast<const char*>(buffer.data() + kRecordContentHead), length);
  }
  if (error_ == TRecordError::None && ended_ && Pending() > 0) error_ = TRecordError::Truncated;
  if (error_ != TRecordError::None) {
    Botan::secure_scrub_memory(buffer_.data(), buffer_.size());
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  out.error = error_;
  return out;
}

TSecureSession::TSecureSession(TLinkRole role, std::span<const std::uint8_t> hostToJoiner,
                               std::span<const std::uint8_t> joinerToHost, std::span<const std::uint8_t> salt,
                               std::span<const std::uint8_t> codeSecret,
                               std::vector<std::uint8_t> resumeSecret,
                               std::shared_ptr<const TIdentityKey> identity)
    : role_(role),
      writer_(role == TLinkRole::Host ? hostToJoiner : joinerToHost),
      reader_(role == TLinkRole::Host ? joinerToHost : hostToJoiner),
      salt_(salt.begin(), salt.end()),
      codeSecret_(codeSecret.begin(), codeSecret.end()),
      identity_(identity ? std::move(identity) : TIdentityKey::Generate()),
      resumeSecret_(std::move(resumeSecret)) {}

TSecureSession::~TSecureSession() {
  Botan::secure_scrub_memory(resumeSecret_.data(), resumeSecret_.size());
  Botan::secure_scrub_memory(codeSecret_.data(), codeSecret_.size());
}

std::string TSecureSession::SealIdentity() {
  std::string plain(kSecureTag);
  plain.push_back(kStepIdentity);
  plain += ToHex(identity_->PublicKey());
  plain += ToHex(identity_->Sign(IdentityStatement(role_, salt_)));
  return SealMessage(plain);
}

bool TSecureSession::AcceptIdentity(std::string_view plain) {
  if (plain.size() != kIdentityPlainBytes || !plain.starts_with(kSecureTag) ||
      plain[kTagLength] != kStepIdentity)
    return false;
  const std::string_view hex = plain.substr(kTagLength + 1);
  const auto key = FromHex(hex.substr(0, 2 * kIdentityKeyBytes), kIdentityKeyBytes);
  const auto signature = FromHex(hex.substr(2 * kIdentityKeyBytes), kIdentitySignatureBytes);
  const TLinkRole peer = role_ == TLinkRole::Host ? TLinkRole::Joiner : TLinkRole::Host;
  if (!key || !signature || !VerifyIdentitySignature(*key, IdentityStatement(peer, salt_), *signature))
    return false;
  peerIdentity_ = *key;

  const std::vector<std::uint8_t>& own = identity_->PublicKey();
  std::vector<std::uint8_t> both = role_ == TLinkRole::Host ? own : peerIdentity_;
  const std::vector<std::uint8_t>& second = role_ == TLinkRole::Host ? peerIdentity_ : own;
  both.insert(both.end(), second.begin(), second.end());
  auto hkdf = Botan::KDF::create_or_throw("HKDF(SHA-256)");
  const std::string_view label = "link code";
  const auto code = hkdf->derive_key(8, codeSecret_.data(), codeSecret_.size(), both.data(), both.size(),
                                     Bytes(label).data(), label.size());
  linkCode_ = FormatLinkCode(std::span<const std::uint8_t, 8>(code.data(), 8));
  return true;
}

TOpenedRecords TSecureSession::Take() {
  TOpenedRecords out = reader_.Take();
  if (!identityRefused_ && peerIdentity_.empty() && !out.messages.empty()) {
    identityRefused_ = !AcceptIdentity(out.messages.front());
    if (!identityRefused_) out.messages.erase(out.messages.begin());
  }
  if (identityRefused_) {
    // Nothing of a peer that is not who it signs for counts.
    out.messages.clear();
    out.heartbeats = 0;
    out.error = TRecordError::Tampered;
  }
  return out;
}

// ---- the host's offer --------------------------------------------------------

namespace {

// Whether SHA-256("morvane upgrade offer" | key) begins with two zero bytes,
// with one hash object for many keys.
class TOfferTest {
 public:
  TOfferTest() : hash_(Botan::HashFunction::create_or_throw("SHA-256")) {}
  bool Offers(std::string_view plainKey) {
    hash_->update(Bytes(kOfferLabel).data(), kOfferLabel.size());
    hash_->update(Bytes(plainKey).data(), plainKey.size());
    hash_->final(digest_.data());  // also readies the object for the next key
    return digest_[0] == 0 && digest_[1] == 0;
  }

 private:
  std::unique_ptr<Botan::HashFunction> hash_;
  std::array<std::uint8_t, 32> digest_{};
};

}  // namespace

bool KeyOffersUpgrade(std::string_view plainKey) { return TOfferTest().Offers(plainKey); }

bool WrappedKeyOffersUpgrade(std::string_view wrappedKey) {
  std::string key = UnwrapConnectionKey(wrappedKey);
  const bool offers = KeyOffersUpgrade(key);
  Botan::secure_scrub_memory(key.data(), key.size());
  return offers;
}

std::string MakeUpgradeOfferingKey() {
  // A fresh key whose last four characters then count on, from where the
  // draw left them, through the 75^4 values they can take, until the key is
  // marked: 65536 tries on average, one hash each. The other 60 characters
  // keep their full strength.
  std::string key = MakeConnectionKey();
  const std::size_t first = key.size() - kRedrawnKeyChars;
  constexpr char kFirstChar = '0';
  constexpr int kAlphabet = 'z' - '0' + 1;
  TOfferTest test;
  while (!test.Offers(key)) {
    // One more in base 75, the last character the lowest digit.
    for (std::size_t i = key.size(); i-- > first;) {
      if (key[i] - kFirstChar + 1 < kAlphabet) {
        ++key[i];
        break;
      }
      key[i] = kFirstChar;
    }
  }
  return key;
}

// ---- negotiation ------------------------------------------------------------

TLinkNegotiation::TLinkNegotiation(TLinkRole role, std::string wrappedKey, Clock::time_point now,
                                   std::chrono::milliseconds answerWait,
                                   std::shared_ptr<const TIdentityKey> identity)
    : role_(role),
      wrappedKey_(std::move(wrappedKey)),
      step_(role == TLinkRole::Host ? TStep::HostAwaitsAnnouncement : TStep::JoinerAwaitsAnswer),
      identity_(std::move(identity)) {
  if (role_ == TLinkRole::Joiner) {
    Botan::System_RNG rng;
    key_ = std::make_unique<Botan::Curve25519_PrivateKey>(rng);
    joinerPublic_ = key_->public_value();
    const TSha256 commitment = Sha256(joinerPublic_);
    commitment_.assign(commitment.begin(), commitment.end());
    announcement_ = std::string(kSecureTag) + NegotiationPayload(kStepAnnounce, version_, commitment_);
    outgoing_.push_back(EncodeMessage(wrappedKey_, {}, announcement_));
    deadline_ = now + answerWait;
  }
}

TLinkNegotiation::~TLinkNegotiation() = default;

std::vector<std::string> TLinkNegotiation::TakeOutgoing() { return std::exchange(outgoing_, {}); }

std::optional<TLinkNegotiation::Clock::time_point> TLinkNegotiation::Deadline() const {
  if (state_ != TNegotiationState::Waiting) return std::nullopt;
  return deadline_;
}

void TLinkNegotiation::Feed(std::string_view bytes, Clock::time_point now) {
  if (state_ == TNegotiationState::Waiting) {
    buffer_.append(bytes);
    Advance();
  } else if (state_ == TNegotiationState::EnvelopeOnly) {
    buffer_.append(bytes);  // still the envelope's, if the caller feeds on
  } else if (state_ == TNegotiationState::Secure && session_) {
    session_->Feed(bytes);
  }
  Tick(now);
}

void TLinkNegotiation::EndOfStream() {
  if (state_ == TNegotiationState::Waiting) Settle(TNegotiationState::EnvelopeOnly);
  if (session_) session_->EndOfStream();
}

void TLinkNegotiation::Tick(Clock::time_point now) {
  // The host's answer did not come in time: a peer that speaks only the
  // envelope. A part of an answer already here goes to the envelope too,
  // which ignores it once the rest has arrived.
  if (state_ == TNegotiationState::Waiting && deadline_ && now >= *deadline_)
    Settle(TNegotiationState::EnvelopeOnly);
}

std::string TLinkNegotiation::TakeEnvelopeBytes() {
  if (state_ != TNegotiationState::EnvelopeOnly) return {};
  return std::exchange(buffer_, {});
}

std::unique_ptr<TSecureSession> TLinkNegotiation::TakeSession() { return std::move(session_); }

void TLinkNegotiation::Settle(TNegotiationState state) {
  state_ = state;
  step_ = TStep::Done;
  deadline_.reset();
  key_.reset();
}

void TLinkNegotiation::Fail(std::string_view why) {
  failure_ = std::string(why);
  Settle(TNegotiationState::Failed);
  buffer_.clear();
}

void TLinkNegotiation::Advance() {
  while (state_ == TNegotiationState::Waiting) {
    if (buffer_.size() < kTagWireChars) return;
    // Every envelope message is at least a tag long, so 8 characters tell
    // ours from anything a peer of the envelope alone sends.
    const std::string head = DecodeMessage(wrappedKey_, std::string_view(buffer_).substr(0, kTagWireChars));
    if (std::string_view(head).substr(0, kTagLength) != kSecureTag) {
      // Only a joiner that never announced the upgrade speaks the old
      // format here. After the host's offer, or after the announcement,
      // it is someone on the way.
      if (step_ == TStep::HostAwaitsAnnouncement) {
        Settle(TNegotiationState::EnvelopeOnly);
        return;
      }
      return Fail(step_ == TStep::JoinerAwaitsAnswer
                      ? "the host spoke the old format after offering the upgrade"
                      : "the joiner spoke the old format after announcing the upgrade");
    }
    if (buffer_.size() < kNegotiationWireChars) return;
    const std::string plain =
        DecodeMessage(wrappedKey_, std::string_view(buffer_).substr(0, kNegotiationWireChars));
    if (step_ == TStep::HostAwaitsAnnouncement && !IsAnnouncement(plain)) {
      // Not an announcement we answer (another version, or malformed):
      // ignored, as the envelope ignores any unknown message. The joiner's
      // wait runs out and it goes on as ever; the message stays for the
      // envelope to ignore.
      Settle(TNegotiationState::EnvelopeOnly);
      return;
    }
    buffer_.erase(0, kNegotiationWireChars);
    switch (step_) {
      case TStep::HostAwaitsAnnouncement:
        OnAnnouncement(plain);
        break;
      case TStep::JoinerAwaitsAnswer:
        OnAnswer(plain);
        break;
      case TStep::HostAwaitsReveal:
        OnReveal(plain);
        break;
      case TStep::Done:
        return;
    }
  }
}

void TLinkNegotiation::OnAnnouncement(std::string_view plain) {
  const std::optional<TNegotiationMessage> m = ParseNegotiation(plain);
  version_ = std::min(m->version, kSecureLinkVersion);
  commitment_ = m->value;
  announcement_ = std::string(plain);
  Botan::System_RNG rng;
  key_ = std::make_unique<Botan::Curve25519_PrivateKey>(rng);
  hostPublic_ = key_->public_value();
  answer_ = std::string(kSecureTag) + NegotiationPayload(kStepAnswer, version_, hostPublic_);
  outgoing_.push_back(EncodeMessage(wrappedKey_, {}, answer_));
  step_ = TStep::HostAwaitsReveal;
}

void TLinkNegotiation::OnAnswer(std::string_view plain) {
  const std::optional<TNegotiationMessage> m = ParseNegotiation(plain);
  if (!m || m->step != kStepAnswer || m->version != kSecureLinkVersion)
    return Fail("the host's answer is not one");
  answer_ = std::string(plain);
  hostPublic_ = m->value;
  reveal_ = std::string(kSecureTag) + NegotiationPayload(kStepReveal, version_, joinerPublic_);
  outgoing_.push_back(EncodeMessage(wrappedKey_, {}, reveal_));
  MakeSession(hostPublic_);
  // A failed agreement sends nothing: the reveal goes only with the records.
  if (state_ == TNegotiationState::Failed) outgoing_.clear();
}

void TLinkNegotiation::OnReveal(std::string_view plain) {
  const std::optional<TNegotiationMessage> m = ParseNegotiation(plain);
  if (!m || m->step != kStepReveal || m->version != version_) return Fail("the joiner's reveal is not one");
  if (!std::ranges::equal(Sha256(m->value), commitment_))
    return Fail("the revealed key does not match the commitment");
  reveal_ = std::string(plain);
  joinerPublic_ = m->value;
  MakeSession(joinerPublic_);
}

void TLinkNegotiation::MakeSession(std::span<const std::uint8_t> peerPublic) {
  Botan::secure_vector<std::uint8_t> shared = key_->agree(peerPublic.data(), peerPublic.size());
  std::uint8_t any = 0;
  for (std::uint8_t b : shared) any |= b;
  // A public key of small order gives all zeros, whatever our key: nothing
  // secret would come of it.
  if (any == 0) return Fail("the peer's public key is of small order");

  // Everything said in the negotiation is in the transcript: a change of
  // any of it on the way (a version offered included) gives other keys.
  std::vector<std::uint8_t> transcript;
  const std::uint8_t versionByte = static_cast<std::uint8_t>(version_);
  AppendField(transcript, Bytes("morvane link"));
  AppendField(transcript, std::span(&versionByte, 1));
  AppendField(transcript, Bytes("host"));
  AppendField(transcript, Bytes("joiner"));
  AppendField(transcript, Bytes(wrappedKey_));
  AppendField(transcript, Bytes(announcement_));
  AppendField(transcript, Bytes(answer_));
  AppendField(transcript, Bytes(reveal_));
  const TSha256 digest = Sha256(transcript);
  const std::vector<std::uint8_t> salt(digest.begin(), digest.end());

  const auto hostToJoiner = Derive(shared, salt, "host to joiner", kKeyBytes);
  const auto joinerToHost = Derive(shared, salt, "joiner to host", kKeyBytes);
  const auto codeSecret = Derive(shared, salt, "link code v2", kKeyBytes);
  const auto resume = Derive(shared, salt, "resume", kKeyBytes);
  Botan::secure_scrub_memory(shared.data(), shared.size());
  session_ =
      std::make_unique<TSecureSession>(role_, hostToJoiner, joinerToHost, salt, codeSecret,
                                       std::vector<std::uint8_t>(resume.begin(), resume.end()), identity_);
  // Our identity is the first record, right behind the last negotiation
  // message.
  outgoing_.push_back(session_->SealIdentity());
  // Whatever came after the last negotiation message is records.
  session_->Feed(buffer_);
  buffer_.clear();
  Settle(TNegotiationState::Secure);
}
