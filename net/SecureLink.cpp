#include "net/SecureLink.h"

#include "net/Envelope.h"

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

std::vector<std::uint8_t> Sha256(std::span<const std::uint8_t> data) {
  auto hash = Botan::HashFunction::create_or_throw("SHA-256");
  hash->update(data.data(), data.size());
  std::vector<std::uint8_t> out(hash->output_length());
  hash->final(out.data());
  return out;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Lowercase hex only, of exactly 32 bytes.
std::optional<std::vector<std::uint8_t>> Unhex32(std::string_view text) {
  if (text.size() != 2 * kKeyBytes) return std::nullopt;
  std::vector<std::uint8_t> out(kKeyBytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      return std::nullopt;
    out[i / 2] = static_cast<std::uint8_t>(out[i / 2] << 4 | v);
  }
  return out;
}

// What follows the tag in a negotiation message.
std::string NegotiationPayload(char step, int version, std::span<const std::uint8_t> value) {
  std::string plain;
  plain.push_back(step);
  plain.push_back(static_cast<char>('0' + version));
  plain += Hex(value);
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
  std::optional<std::vector<std::uint8_t>> value = Unhex32(plain.substr(7));
  if (!value) return std::nullopt;
  return TNegotiationMessage{step, digit - '0', std::move(*value)};
}

bool IsAnnouncement(std::string_view plain) {
  const std::optional<TNegotiationMessage> m = ParseNegotiation(plain);
  return m && m->step == kStepAnnounce;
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
                               std::span<const std::uint8_t> joinerToHost, std::string linkCode,
                               std::vector<std::uint8_t> resumeSecret)
    : writer_(role == TLinkRole::Host ? hostToJoiner : joinerToHost),
      reader_(role == TLinkRole::Host ? joinerToHost : hostToJoiner),
      linkCode_(std::move(linkCode)),
      resumeSecret_(std::move(resumeSecret)) {}

TSecureSession::~TSecureSession() { Botan::secure_scrub_memory(resumeSecret_.data(), resumeSecret_.size()); }

// ---- negotiation ------------------------------------------------------------

TLinkNegotiation::TLinkNegotiation(TLinkRole role, std::string wrappedKey, Clock::time_point now,
                                   std::chrono::milliseconds answerWait)
    : role_(role),
      wrappedKey_(std::move(wrappedKey)),
      step_(role == TLinkRole::Host ? TStep::HostAwaitsAnnouncement : TStep::JoinerAwaitsAnswer) {
  if (role_ == TLinkRole::Joiner) {
    Botan::System_RNG rng;
    key_ = std::make_unique<Botan::Curve25519_PrivateKey>(rng);
    joinerPublic_ = key_->public_value();
    commitment_ = Sha256(joinerPublic_);
    outgoing_.push_back(
        EncodeMessage(wrappedKey_, kSecureTag, NegotiationPayload(kStepAnnounce, version_, commitment_)));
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
      Settle(TNegotiationState::EnvelopeOnly);
      return;
    }
    if (buffer_.size() < kNegotiationWireChars) return;
    const std::string plain =
        DecodeMessage(wrappedKey_, std::string_view(buffer_).substr(0, kNegotiationWireChars));
    if (step_ == TStep::HostAwaitsAnnouncement && !IsAnnouncement(plain)) {
      // Not an announcement we understand: ignored, as the envelope ignores
      // any unknown message. The joiner's wait runs out and it goes on as
      // ever; the message stays for the envelope to ignore.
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
  Botan::System_RNG rng;
  key_ = std::make_unique<Botan::Curve25519_PrivateKey>(rng);
  hostPublic_ = key_->public_value();
  outgoing_.push_back(
      EncodeMessage(wrappedKey_, kSecureTag, NegotiationPayload(kStepAnswer, version_, hostPublic_)));
  step_ = TStep::HostAwaitsReveal;
}

void TLinkNegotiation::OnAnswer(std::string_view plain) {
  const std::optional<TNegotiationMessage> m = ParseNegotiation(plain);
  if (!m || m->step != kStepAnswer || m->version > version_) return Fail("the host's answer is not one");
  version_ = m->version;
  hostPublic_ = m->value;
  MakeSession(hostPublic_);
  if (state_ == TNegotiationState::Failed) return;
  outgoing_.push_back(
      EncodeMessage(wrappedKey_, kSecureTag, NegotiationPayload(kStepReveal, version_, joinerPublic_)));
}

void TLinkNegotiation::OnReveal(std::string_view plain) {
  const std::optional<TNegotiationMessage> m = ParseNegotiation(plain);
  if (!m || m->step != kStepReveal || m->version != version_) return Fail("the joiner's reveal is not one");
  if (Sha256(m->value) != commitment_) return Fail("the revealed key does not match the commitment");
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

  std::vector<std::uint8_t> transcript;
  const std::uint8_t versionByte = static_cast<std::uint8_t>(version_);
  AppendField(transcript, Bytes("morvane link"));
  AppendField(transcript, std::span(&versionByte, 1));
  AppendField(transcript, Bytes("host"));
  AppendField(transcript, Bytes("joiner"));
  AppendField(transcript, Bytes(wrappedKey_));
  AppendField(transcript, commitment_);
  AppendField(transcript, hostPublic_);
  AppendField(transcript, joinerPublic_);
  const std::vector<std::uint8_t> salt = Sha256(transcript);

  const auto hostToJoiner = Derive(shared, salt, "host to joiner", kKeyBytes);
  const auto joinerToHost = Derive(shared, salt, "joiner to host", kKeyBytes);
  const auto code = Derive(shared, salt, "link code", 8);
  const auto resume = Derive(shared, salt, "resume", kKeyBytes);
  session_ = std::make_unique<TSecureSession>(
      role_, hostToJoiner, joinerToHost, FormatLinkCode(std::span<const std::uint8_t, 8>(code.data(), 8)),
      std::vector<std::uint8_t>(resume.begin(), resume.end()));
  Botan::secure_scrub_memory(shared.data(), shared.size());
  // Whatever came after the last negotiation message is records.
  session_->Feed(buffer_);
  buffer_.clear();
  Settle(TNegotiationState::Secure);
}
