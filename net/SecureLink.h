// The secure link between two copies of Morvane: a negotiated upgrade of the
// enciphered envelope (Envelope.h) to an X25519 key agreement and sealed,
// framed records. A peer that only speaks the envelope never notices it.
//
// NEGOTIATION (right after the host's wrapped connection key, before the nicks)
//
// A host that upgrades says so in its connection key: it draws keys until
// SHA-256("morvane upgrade offer" | plain key) begins with two zero bytes
// (KeyOffersUpgrade). To a peer of the envelope alone it is an ordinary key
// (one in 65536 of its own keys looks the same by chance); a joiner of ours
// knows from it, before anything else is said, that the host will answer,
// and so waits for the answer as long as a slow path needs.
//
// Three envelope messages do the negotiation. Each is an ordinary enciphered
// message (EncodeMessage under the connection's wrapped key) whose tag is
// "/zab/", a tag the envelope does not know, so a receiver that speaks only
// the envelope classifies it as ignored. Its plain text is 71 bytes:
//
//   "/zab/" | step (1 char) | version (1 digit) | 64 lowercase hex digits
//
//   step 'A', announcement, joiner -> host: hex of SHA-256(joiner's X25519 public key)
//   step 'H', host's answer, host -> joiner: hex of the host's X25519 public key
//   step 'R', reveal,        joiner -> host: hex of the joiner's X25519 public key
//
// The version in 'A' is the highest the joiner speaks; the host answers with
// the lower of that and its own, and the reveal repeats it. This build speaks
// version 2 only: an announcement of version 1 is ignored like any unknown
// message. 71 plain bytes make 96 Base64 characters ending in "=": a
// receiver that looks for the end of a message in the stream finds it at
// once, and no tag ("/cht/", "/nck/", "/~^@/", ...) can hide in the hex digits.
//
// The run, with the bytes on the wire:
//   1. Host -> joiner: the wrapped key, as always; marked when the host upgrades.
//   2. Joiner: an unmarked key -> it speaks only the envelope (its nick goes
//      out at once). A marked key with anything after it -> tampering: a
//      host of ours says nothing more until it has heard the joiner.
//      Otherwise it sends 'A', alone in its own send, and waits up to the
//      answer wait (8 s unless set otherwise) sending nothing else.
//   3. Host: reads the first 8 characters of the joiner's stream. Unless they
//      decipher to "/zab/", the joiner speaks only the envelope (its nick is
//      coming): the host goes on as ever. Otherwise it reads 96 characters,
//      and if they are a well-formed 'A' of version 2 or more it answers 'H';
//      any other one is ignored like any unknown message.
//   4. Joiner: an 'H' within the wait -> it computes the keys, sends 'R' and
//      from then on only records. Anything else from the host before the
//      answer is tampering. No 'H' within the wait -> it sends its nick in the
//      envelope (a host that is not ours after all, or one whose answer
//      someone stopped: the link is not protected, and says so).
//   5. Host after 'H': the next 96 characters must be the joiner's 'R'; its
//      revealed key must hash to the commitment of 'A'. Anything else,
//      a nick in the old format included, is tampering.
//
// What a peer that speaks only the envelope does with all this: as a host
// its key is unmarked and it never hears of the upgrade; as a joiner it never
// sends 'A', so our host never sends 'H'. Either way the link runs exactly
// as between two such peers, and both of ours say the link is not protected.
//
// Commit, answer, reveal: the joiner fixes its key before it sees the host's,
// and the host fixes its key before it sees the joiner's, so a man in the
// middle who runs one agreement with each side cannot steer either link code:
// he gets one guess in 10^16 that the two codes match.
//
// KEY SCHEDULE
//
//   shared     = X25519(own private key, peer's public key); all zero -> refused
//   transcript = the fields below in this order, each as a 2-byte big-endian
//                length and its bytes:
//                "morvane link", the version (1 byte), "host", "joiner",
//                the wrapped key (88 characters), and the plain text of the
//                announcement, the answer and the reveal (71 bytes each:
//                the versions offered, the commitment and both keys)
//   salt       = SHA-256(transcript)
//   HKDF-SHA-256(secret = shared, salt, label):
//     "host to joiner" -> 32-byte record key of the host's records
//     "joiner to host" -> 32-byte record key of the joiner's records
//     "link code v2"   -> 32-byte secret of the link code (below)
//     "resume"         -> 32-byte secret kept for resuming a link later
//
// IDENTITIES (the first record each side sends, before its nick)
//
//   "/zab/I" | 64 hex digits of the sender's Ed25519 identity key (Identity.h)
//            | 128 hex digits of its signature of
//              "morvane identity" | role ("host" or "joiner") | salt
//
// A first record that is anything else, or whose signature does not check,
// ends the link as tampered. Once both keys are known:
//   link code = the first 8 bytes of HKDF-SHA-256(secret = the link code
//               secret, salt = host's identity key | joiner's identity key,
//               label "link code"), shown as four groups of four digits
// so that a man in the middle who passes on each side's identity cannot get
// one code onto both screens, and one who replaces them is a stranger's key.
//
// RECORDS (every byte either side sends after the upgrade)
//
//   length (2 bytes, big-endian) = n, the size of what follows
//   sealed (n bytes)             = ChaCha20-Poly1305 under the sender's record
//                                  key, nonce = 4 zero bytes and the sender's
//                                  record counter as 8 bytes big-endian (0 for
//                                  its first record, one more for each),
//                                  associated data = the 2 length bytes;
//                                  16 bytes of tag at the end
//   content (n - 16 bytes, sealed) = type (1) | m (2 bytes, big-endian) |
//                                  message (m bytes) | zero bytes up to a
//                                  multiple of 32 (fewer than 32 of them)
//
// type 1 is a message: one whole plain message, tag and payload, exactly what
// the envelope would have enciphered ("/cht/hello", "/~^@/", "/odp/", ...).
// type 2 is a heartbeat: m = 0. The real length is m; the padding hides it
// within its class of 32 bytes. n is at least 48 and at most 65520, so a
// message holds at most 65501 bytes. A length that cannot be a record, a
// record that does not open under the next counter (a changed bit, a record
// replayed, reordered, dropped or from the other direction), an unknown type
// or a content that breaks the layout is an error, and nothing of that record
// or of anything after it is handed on.
//
// LIVENESS (records only): a heartbeat after 5 s in which we sent nothing; no
// record at all from the peer for 15 s means the link is lost.
//
// USE BY THE CONNECTION OBJECT
//
// Host: make the key with MakeUpgradeOfferingKey(); once the client is
// accepted and the wrapped key sent, make a TLinkNegotiation(Host) and give
// it every byte read while it is Waiting (not the envelope's splitter).
// Joiner: once the host's key has arrived, is good and offers the upgrade
// (nothing after it), make a TLinkNegotiation(Joiner) instead of sending the
// nick, send its announcement, and give it every byte read while it is
// Waiting; call Tick() at Deadline(). Both: send what TakeOutgoing() gives,
// each with one send, before anything else; hold every other message while
// Waiting. Then:
//  - Secure: TakeSession(), Take() from it at once (records may have come
//    with the reveal), and from here on every byte read goes to the session
//    and every message goes out as SealMessage(tag + payload). The session
//    takes the peer's identity record itself; the link code and the peer's
//    key are known once it has. A received message is one whole envelope
//    plain text, classified as ever.
//  - EnvelopeOnly: hand TakeEnvelopeBytes() to the envelope's reader, then carry
//    on exactly as without this code (the joiner now sends its nick); the
//    link is not protected, and has no link code.
//  - Failed, or a record error Tampered or Malformed: close without applying
//    anything more and tell the player the link was tampered with. Truncated
//    is the peer gone in the middle of a record: a broken link.
//
// Pure code: no sockets and no clock of its own; times are passed in.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Botan {
class AEAD_Mode;
class Curve25519_PrivateKey;
}  // namespace Botan

class TIdentityKey;

inline constexpr std::string_view kSecureTag = "/zab/";
inline constexpr int kSecureLinkVersion = 2;

// Sizes of the records.
inline constexpr std::size_t kRecordLengthBytes = 2;
inline constexpr std::size_t kRecordAeadTagBytes = 16;
inline constexpr std::size_t kRecordPadBlock = 32;
inline constexpr std::size_t kRecordContentHead = 3;  // type and message length
inline constexpr std::size_t kRecordMinSealed = kRecordPadBlock + kRecordAeadTagBytes;
inline constexpr std::size_t kRecordMaxSealed = 65520;
inline constexpr std::size_t kRecordMaxMessage = kRecordMaxSealed - kRecordAeadTagBytes - kRecordContentHead;

enum class TLinkRole : std::uint8_t { Host, Joiner };

enum class TRecordType : std::uint8_t { Message = 1, Heartbeat = 2 };

enum class TRecordError : std::uint8_t {
  None,
  Tampered,   // a record did not open: changed, replayed, reordered or dropped
  Malformed,  // a length or a content layout no sender of ours makes
  Truncated,  // the stream ended inside a record
};

// The sending half of one direction: seals each message into one record.
class TRecordWriter {
 public:
  explicit TRecordWriter(std::span<const std::uint8_t> key);
  ~TRecordWriter();
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;

  // The whole record, ready for the socket. Throws std::length_error for a
  // message longer than kRecordMaxMessage (nothing is counted then).
  std::string Seal(TRecordType type, std::string_view message);

 private:
  std::unique_ptr<Botan::AEAD_Mode> aead_;
  std::uint64_t counter_ = 0;
};

struct TOpenedRecords {
  std::vector<std::string> messages;  // the plain messages, in order
  std::size_t heartbeats = 0;
  TRecordError error = TRecordError::None;
  // A record arrived whole and opened (for the liveness clock).
  bool AnyRecord() const { return !messages.empty() || heartbeats > 0; }
};

// The receiving half of one direction: takes bytes as they come and opens
// every record that is whole. Once an error is found it stays, and nothing
// more is opened.
class TRecordReader {
 public:
  explicit TRecordReader(std::span<const std::uint8_t> key);
  ~TRecordReader();
  TRecordReader(const TRecordReader&) = delete;
  TRecordReader& operator=(const TRecordReader&) = delete;

  void Feed(std::string_view bytes);
  // The peer closed: what is left of a record is a truncation.
  void EndOfStream();
  // Every record that is whole now; the records before an error are kept.
  TOpenedRecords Take();

  TRecordError Error() const { return error_; }
  // Bytes of a record not yet whole.
  std::size_t Pending() const { return buffer_.size() - start_; }

 private:
  std::unique_ptr<Botan::AEAD_Mode> aead_;
  std::uint64_t counter_ = 0;
  std::string buffer_;
  std::size_t start_ = 0;
  bool ended_ = false;
  TRecordError error_ = TRecordError::None;
};

// A plain connection key (64 characters, as MakeConnectionKey makes them)
// that tells a joiner of ours that this host upgrades; and the test of one.
std::string MakeUpgradeOfferingKey();
bool KeyOffersUpgrade(std::string_view plainKey);
bool WrappedKeyOffersUpgrade(std::string_view wrappedKey);

// What the agreement yields: both directions of records, the identities, the
// link code and the resume secret.
class TSecureSession {
 public:
  // `salt` is the transcript's hash; `codeSecret` the link code's secret.
  TSecureSession(TLinkRole role, std::span<const std::uint8_t> hostToJoiner,
                 std::span<const std::uint8_t> joinerToHost, std::span<const std::uint8_t> salt,
                 std::span<const std::uint8_t> codeSecret, std::vector<std::uint8_t> resumeSecret,
                 std::shared_ptr<const TIdentityKey> identity);
  ~TSecureSession();

  // The first record to send: our identity and its signature.
  std::string SealIdentity();
  // One plain message (tag and payload) as one record.
  std::string SealMessage(std::string_view plain) { return writer_.Seal(TRecordType::Message, plain); }
  std::string SealHeartbeat() { return writer_.Seal(TRecordType::Heartbeat, {}); }
  void Feed(std::string_view bytes) { reader_.Feed(bytes); }
  void EndOfStream() { reader_.EndOfStream(); }
  // The peer's messages; its identity record, always the first, is taken
  // here and not handed on. An identity that does not check is Tampered.
  TOpenedRecords Take();
  TRecordError Error() const { return identityRefused_ ? TRecordError::Tampered : reader_.Error(); }

  // Four groups of four digits once the peer's identity has come (empty
  // before); the same on both ends unless someone sits between them.
  const std::string& LinkCode() const { return linkCode_; }
  // The peer's identity key (32 bytes) once it has come and checked.
  const std::vector<std::uint8_t>& PeerIdentity() const { return peerIdentity_; }
  std::span<const std::uint8_t> ResumeSecret() const { return resumeSecret_; }

 private:
  bool AcceptIdentity(std::string_view plain);

  TLinkRole role_;
  TRecordWriter writer_;
  TRecordReader reader_;
  std::vector<std::uint8_t> salt_;
  std::vector<std::uint8_t> codeSecret_;
  std::shared_ptr<const TIdentityKey> identity_;
  std::vector<std::uint8_t> peerIdentity_;
  bool identityRefused_ = false;
  std::string linkCode_;
  std::vector<std::uint8_t> resumeSecret_;
};

enum class TNegotiationState : std::uint8_t {
  Waiting,       // the negotiation is still under way: nothing else is sent yet
  Secure,        // records from here on: TakeSession()
  EnvelopeOnly,  // the peer speaks only the envelope: go on as ever with TakeEnvelopeBytes()
  Failed,        // the peer spoke the upgrade wrongly, or someone changed it: end the link
};

// One side's run of the negotiation. The connection object creates it once
// the link stands and the wrapped key is known (the joiner: once the host's
// key has arrived and was good), sends what TakeOutgoing() gives, feeds every
// byte it receives while the state is Waiting, and calls Tick() when
// Deadline() has come.
class TLinkNegotiation {
 public:
  using Clock = std::chrono::steady_clock;
  // Long enough for a path of 2 s there and back that loses a segment on
  // the way; below the host's wait for the nick (10 s).
  static constexpr std::chrono::milliseconds kDefaultAnswerWait{8000};

  // `now` starts the joiner's wait for the answer; the host has no wait.
  // `identity` signs the handshake; none: a key of this link's own.
  TLinkNegotiation(TLinkRole role, std::string wrappedKey, Clock::time_point now,
                   std::chrono::milliseconds answerWait = kDefaultAnswerWait,
                   std::shared_ptr<const TIdentityKey> identity = nullptr);
  ~TLinkNegotiation();
  TLinkNegotiation(const TLinkNegotiation&) = delete;
  TLinkNegotiation& operator=(const TLinkNegotiation&) = delete;

  // Envelope messages to send now, each with one send of its own, in order:
  // the joiner's announcement at the start, the host's answer, the joiner's
  // reveal; once Secure, the first record (our identity) after them. Empty
  // when there is nothing to send.
  std::vector<std::string> TakeOutgoing();

  // Bytes received from the peer, as they come.
  void Feed(std::string_view bytes, Clock::time_point now);
  // The peer closed while the negotiation was under way: what was received
  // goes on to the envelope, which then sees the end.
  void EndOfStream();
  // Lets the joiner's wait run out.
  void Tick(Clock::time_point now);
  // When Tick has something to decide; nothing once the state is settled or
  // for the host.
  std::optional<Clock::time_point> Deadline() const;

  TNegotiationState State() const { return state_; }
  // EnvelopeOnly: the bytes received so far, for the envelope's reader, before
  // anything read later. Taking them empties them.
  std::string TakeEnvelopeBytes();
  // Secure: the session, already fed with any records that came with the
  // last negotiation message. Once only.
  std::unique_ptr<TSecureSession> TakeSession();
  // Failed: why, for a log line.
  std::string_view FailureReason() const { return failure_; }

 private:
  enum class TStep : std::uint8_t { HostAwaitsAnnouncement, HostAwaitsReveal, JoinerAwaitsAnswer, Done };
  void Advance();
  void OnAnnouncement(std::string_view plain);
  void OnAnswer(std::string_view plain);
  void OnReveal(std::string_view plain);
  void Settle(TNegotiationState state);
  void Fail(std::string_view why);
  void MakeSession(std::span<const std::uint8_t> peerPublic);

  TLinkRole role_;
  std::string wrappedKey_;
  std::optional<Clock::time_point> deadline_;
  TStep step_;
  TNegotiationState state_ = TNegotiationState::Waiting;
  int version_ = kSecureLinkVersion;
  std::unique_ptr<Botan::Curve25519_PrivateKey> key_;
  std::shared_ptr<const TIdentityKey> identity_;
  std::vector<std::uint8_t> commitment_;  // the joiner's, as sent or received
  std::vector<std::uint8_t> hostPublic_;
  std::vector<std::uint8_t> joinerPublic_;
  // The plain negotiation messages, for the transcript.
  std::string announcement_;
  std::string answer_;
  std::string reveal_;
  std::string buffer_;  // received, not yet used
  std::vector<std::string> outgoing_;
  std::unique_ptr<TSecureSession> session_;
  std::string failure_;
};

// When a secure link sends a heartbeat and when it counts as lost: pure
// functions of the times of the last record each way.
struct TLiveness {
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kHeartbeatAfter{5000};
  static constexpr std::chrono::milliseconds kLostAfter{15000};

  Clock::time_point lastSent;      // our last record of any type
  Clock::time_point lastReceived;  // the peer's last record that opened
  // The two spans; tests shorten them.
  std::chrono::milliseconds heartbeatAfter = kHeartbeatAfter;
  std::chrono::milliseconds lostAfter = kLostAfter;

  // We have been silent long enough: seal a heartbeat now.
  bool HeartbeatDue(Clock::time_point now) const { return now - lastSent >= heartbeatAfter; }
  // The peer has been silent too long: the link is lost.
  bool Lost(Clock::time_point now) const { return now - lastReceived >= lostAfter; }
  // The next moment either of the two may change.
  Clock::time_point NextCheck() const {
    return std::min(lastSent + heartbeatAfter, lastReceived + lostAfter);
  }
};
