// The secure link between two copies of Morvane: a negotiated upgrade of the
// enciphered envelope (Envelope.h) to an X25519 key agreement and sealed,
// framed records. A peer that only speaks the envelope never notices it.
//
// NEGOTIATION (right after the host's wrapped connection key, before the nicks)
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
// version 1 only. 71 plain bytes make 96 Base64 characters ending in "=": a
// receiver that looks for the end of a message in the stream finds it at once,
// and no tag ("/cht/", "/nck/", "/~^@/", ...) can hide in the hex digits.
//
// The run, with the bytes on the wire:
//   1. Host -> joiner: the wrapped key, as always.
//   2. Joiner -> host: 'A', alone in its own send. The joiner then waits up to
//      the answer wait (500 ms unless set otherwise) and sends nothing else.
//   3. Host: reads the first 8 characters of the joiner's stream. Unless they
//      decipher to "/zab/", the joiner speaks only the envelope (its nick is
//      coming): the host goes on as ever. Otherwise it reads 96 characters,
//      and if they are a well-formed 'A' it answers 'H'; a malformed one is
//      ignored like any unknown message, and the joiner's wait runs out.
//   4. Joiner: an 'H' within the wait -> it computes the keys, sends 'R' and
//      from then on only records (its nick first). No 'H' within the wait ->
//      it sends its nick in the envelope, as ever, and any late 'H' is then
//      just an unknown message to ignore.
//   5. Host after 'H': the next 8 characters decipher to "/zab/" -> it reads
//      the 96 of 'R', checks that the revealed key hashes to the commitment of
//      'A', computes the keys and from then on reads and writes only records.
//      Anything else is the nick of a joiner whose wait ran out: the host goes
//      on in the envelope as ever.
//
// What a peer that speaks only the envelope does with all this: as a host it
// receives 'A' on its own (the joiner sends nothing for the wait after it)
// and ignores it; it never answers, so it never receives 'R'; the joiner's
// nick comes after the wait. As a joiner it never sends 'A', so our host
// never sends 'H'. Either way the link runs exactly as between two such
// peers, and both of ours say the link is not protected.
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
//                the wrapped key (88 characters), the commitment (32 bytes),
//                the host's public key (32), the joiner's public key (32)
//   salt       = SHA-256(transcript)
//   HKDF-SHA-256(secret = shared, salt, label):
//     "host to joiner" -> 32-byte record key of the host's records
//     "joiner to host" -> 32-byte record key of the joiner's records
//     "link code"      -> 8 bytes, shown as four groups of four digits
//     "resume"         -> 32-byte secret kept for resuming a link later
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
// Host: once the client is accepted and the wrapped key sent, make a
// TLinkNegotiation(Host) and give it every byte read while it is Waiting
// (not the envelope's splitter). Joiner: once the host's key has arrived and
// is good, make a TLinkNegotiation(Joiner) instead of sending the nick, send
// its announcement, and give it every byte read while it is Waiting; call
// Tick() at Deadline(). Both: send what TakeOutgoing() gives, each with one
// send, before anything else; hold every other message while Waiting. Then:
//  - Secure: TakeSession(), Take() from it at once (records may have come
//    with the reveal), and from here on every byte read goes to the session
//    and every message goes out as SealMessage(tag + payload); the link code
//    is the session's, with the word "secure". A received message is one
//    whole envelope plain text, classified as ever.
//  - EnvelopeOnly: hand TakeEnvelopeBytes() to the envelope's reader, then carry
//    on exactly as without this code (the joiner now sends its nick); the
//    link code is the envelope's, with the words "not protected".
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

inline constexpr std::string_view kSecureTag = "/zab/";
inline constexpr int kSecureLinkVersion = 1;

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

// What the agreement yields: both directions of records, the link code and
// the resume secret.
class TSecureSession {
 public:
  TSecureSession(TLinkRole role, std::span<const std::uint8_t> hostToJoiner,
                 std::span<const std::uint8_t> joinerToHost, std::string linkCode,
                 std::vector<std::uint8_t> resumeSecret);
  ~TSecureSession();

  // One plain message (tag and payload) as one record.
  std::string SealMessage(std::string_view plain) { return writer_.Seal(TRecordType::Message, plain); }
  std::string SealHeartbeat() { return writer_.Seal(TRecordType::Heartbeat, {}); }
  void Feed(std::string_view bytes) { reader_.Feed(bytes); }
  void EndOfStream() { reader_.EndOfStream(); }
  TOpenedRecords Take() { return reader_.Take(); }
  TRecordError Error() const { return reader_.Error(); }

  // Four groups of four digits; the same on both ends unless someone sits
  // between them.
  const std::string& LinkCode() const { return linkCode_; }
  std::span<const std::uint8_t> ResumeSecret() const { return resumeSecret_; }

 private:
  TRecordWriter writer_;
  TRecordReader reader_;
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
  static constexpr std::chrono::milliseconds kDefaultAnswerWait{500};

  // `now` starts the joiner's wait for the answer; the host has no wait.
  TLinkNegotiation(TLinkRole role, std::string wrappedKey, Clock::time_point now,
                   std::chrono::milliseconds answerWait = kDefaultAnswerWait);
  ~TLinkNegotiation();
  TLinkNegotiation(const TLinkNegotiation&) = delete;
  TLinkNegotiation& operator=(const TLinkNegotiation&) = delete;

  // Envelope messages to send now, each with one send of its own, in order:
  // the joiner's announcement at the start, the host's answer, the joiner's
  // reveal. Empty when there is nothing to send.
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
  std::vector<std::uint8_t> commitment_;  // the joiner's, as sent or received
  std::vector<std::uint8_t> hostPublic_;
  std::vector<std::uint8_t> joinerPublic_;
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

  // We have been silent long enough: seal a heartbeat now.
  bool HeartbeatDue(Clock::time_point now) const { return now - lastSent >= kHeartbeatAfter; }
  // The peer has been silent too long: the link is lost.
  bool Lost(Clock::time_point now) const { return now - lastReceived >= kLostAfter; }
  // The next moment either of the two may change.
  Clock::time_point NextCheck() const {
    return std::min(lastSent + kHeartbeatAfter, lastReceived + kLostAfter);
  }
};
