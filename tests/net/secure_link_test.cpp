// The secure link: the negotiated upgrade, the key agreement, the records and
// the liveness rules, between endpoints in memory. A peer that speaks only
// the envelope is played with the envelope's own functions.
#include "core/Hex.h"
#include "net/Envelope.h"
#include "net/Identity.h"
#include "net/MessageStream.h"
#include "net/SecureLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = TLinkNegotiation::Clock;
using std::chrono::milliseconds;

const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);

std::string Take(std::string& s) { return std::exchange(s, {}); }

// One of our endpoints, wired the way the connection object is meant to use
// the negotiation: what it sends collects in `wire`, received bytes go to the
// negotiation, then to the session or to the envelope's reader.
struct Endpoint {
  Endpoint(TLinkRole role, const std::string& wrappedKey, Clock::time_point now = kStart)
      : identity(TIdentityKey::Generate()),
        negotiation(role, wrappedKey, now, TLinkNegotiation::kDefaultAnswerWait, identity) {
    Flush();
  }

  void Flush() {
    for (const std::string& message : negotiation.TakeOutgoing()) wire += message;
  }
  void Settle() {
    if (negotiation.State() == TNegotiationState::Secure && !session) session = negotiation.TakeSession();
    if (negotiation.State() == TNegotiationState::EnvelopeOnly) envelope += negotiation.TakeEnvelopeBytes();
  }
  void Receive(std::string_view bytes, Clock::time_point now = kStart) {
    if (session) {
      session->Feed(bytes);
    } else if (negotiation.State() == TNegotiationState::EnvelopeOnly) {
      envelope += bytes;
    } else {
      negotiation.Feed(bytes, now);
      Flush();
      Settle();
    }
  }
  void Tick(Clock::time_point now) {
    negotiation.Tick(now);
    Settle();
  }
  TNegotiationState State() const { return negotiation.State(); }
  // The link code, once the peer's identity (its first record) is taken.
  std::string Code() {
    if (session && session->PeerIdentity().empty()) opened = session->Take();
    return session ? session->LinkCode() : std::string();
  }

  std::shared_ptr<const TIdentityKey> identity;
  TLinkNegotiation negotiation;
  std::unique_ptr<TSecureSession> session;
  std::string wire;       // sent, not yet delivered
  std::string envelope;   // received, for the envelope's reader
  TOpenedRecords opened;  // what Code() took
};

// Runs the bytes back and forth until both sides are quiet.
void Pump(Endpoint& a, Endpoint& b) {
  while (!a.wire.empty() || !b.wire.empty()) {
    b.Receive(Take(a.wire));
    a.Receive(Take(b.wire));
  }
}

class SecurePair : public ::testing::Test {
 protected:
  const std::string wrappedKey = WrapConnectionKey(MakeConnectionKey());
  Endpoint host{TLinkRole::Host, wrappedKey};
  Endpoint joiner{TLinkRole::Joiner, wrappedKey};
};

// What a relay that knows the network passphrase reads of an envelope message.
std::string Peek(const std::string& wrappedKey, std::string_view chunk) {
  return DecodeMessage(wrappedKey, chunk);
}
std::string Reseal(const std::string& wrappedKey, std::string_view plain) {
  return EncodeMessage(wrappedKey, {}, plain);
}

std::vector<std::uint8_t> Key(std::uint8_t fill) { return std::vector<std::uint8_t>(32, fill); }

}  // namespace

TEST_F(SecurePair, AgreesOnOneCodeAndCarriesMessagesBothWays) {
  // The joiner's nick goes out as the first record right behind its reveal,
  // so the host gets both in one read.
  host.Receive(Take(joiner.wire));
  joiner.Receive(Take(host.wire));
  ASSERT_EQ(joiner.State(), TNegotiationState::Secure);
  joiner.wire += joiner.session->SealMessage("/nck/alice");
  host.Receive(Take(joiner.wire));
  ASSERT_EQ(host.State(), TNegotiationState::Secure);
  ASSERT_TRUE(host.session && joiner.session);

  EXPECT_EQ(host.session->Take().messages, std::vector<std::string>{"/nck/alice"});
  host.wire += host.session->SealMessage("/nck/bob");
  host.wire += host.session->SealHeartbeat();
  host.wire += host.session->SealMessage("/hra/5755tah1e4tah0e2-e4");
  joiner.Receive(Take(host.wire));
  const TOpenedRecords got = joiner.session->Take();
  EXPECT_EQ(got.messages, (std::vector<std::string>{"/nck/bob", "/hra/5755tah1e4tah0e2-e4"}));
  EXPECT_EQ(got.heartbeats, 1u);
  EXPECT_EQ(got.error, TRecordError::None);

  EXPECT_EQ(host.session->LinkCode(), joiner.session->LinkCode());
  EXPECT_TRUE(std::regex_match(host.session->LinkCode(), std::regex(R"(\d{4} \d{4} \d{4} \d{4})")));
  EXPECT_NE(host.session->LinkCode(), ConnectionLinkCode(wrappedKey));
  ASSERT_EQ(host.session->ResumeSecret().size(), 32u);
  EXPECT_TRUE(std::ranges::equal(host.session->ResumeSecret(), joiner.session->ResumeSecret()));
  EXPECT_TRUE(host.envelope.empty() && joiner.envelope.empty());
}

TEST_F(SecurePair, NegotiationMessagesAreEnvelopeMessagesThatEndInPadding) {
  // Each negotiation message reaches the envelope's reader whole and alone,
  // and the splitter hands it on at once, without its waiting window.
  const std::string announcement = joiner.wire;
  ASSERT_EQ(announcement.size(), 96u);
  EXPECT_EQ(announcement.back(), '=');
  TMessageSplitter splitter(wrappedKey);
  splitter.Feed(announcement, kStart);
  EXPECT_EQ(splitter.Take(kStart), std::vector<std::string>{announcement});
  const std::string plain = Peek(wrappedKey, announcement);
  EXPECT_EQ(plain.substr(0, 7), "/zab/A2");
  EXPECT_TRUE(std::regex_match(plain.substr(7), std::regex("[0-9a-f]{64}")));
}

TEST_F(SecurePair, EachConnectionHasItsOwnCode) {
  Pump(joiner, host);
  Endpoint host2{TLinkRole::Host, wrappedKey};
  Endpoint joiner2{TLinkRole::Joiner, wrappedKey};
  Pump(joiner2, host2);
  ASSERT_TRUE(host.session && host2.session);
  // Same wrapped key, fresh agreement keys: another code.
  ASSERT_FALSE(host.Code().empty());
  EXPECT_NE(host.Code(), host2.Code());
}

TEST_F(SecurePair, APassiveRelayReadsNoText) {
  Pump(joiner, host);
  ASSERT_TRUE(host.session && joiner.session);
  std::string captured;
  for (int i = 0; i < 3; ++i) captured += joiner.session->SealMessage("/cht/meet at noon");
  captured += host.session->SealMessage("/nck/bob");
  for (const char* text : {"meet", "noon", "bob", "/cht/", "/nck/"})
    EXPECT_EQ(captured.find(text), std::string::npos) << text;
  // Equal chats give different cipher text, record after record.
  const std::string a = joiner.session->SealMessage("/cht/meet at noon");
  const std::string b = joiner.session->SealMessage("/cht/meet at noon");
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a.substr(2), b.substr(2));
  // ... and on the next connection too.
  Endpoint host2{TLinkRole::Host, wrappedKey}, joiner2{TLinkRole::Joiner, wrappedKey};
  Pump(joiner2, host2);
  EXPECT_NE(joiner2.session->SealMessage("/cht/meet at noon").substr(2),
            joiner.session->SealMessage("/cht/meet at noon").substr(2));
}

TEST_F(SecurePair, AManInTheMiddleWithItsOwnAgreementsGetsOtherCodes) {
  // The relay faces the joiner as a host and the host as a joiner.
  Endpoint fakeHost{TLinkRole::Host, wrappedKey};
  Endpoint fakeJoiner{TLinkRole::Joiner, wrappedKey};
  Pump(joiner, fakeHost);
  Pump(fakeJoiner, host);
  ASSERT_TRUE(joiner.session && fakeHost.session && fakeJoiner.session && host.session);
  ASSERT_FALSE(joiner.Code().empty());
  EXPECT_EQ(joiner.Code(), fakeHost.Code());
  EXPECT_EQ(host.Code(), fakeJoiner.Code());
  EXPECT_NE(joiner.Code(), host.Code());
  // Each side sees the relay's identity, not the other player's.
  EXPECT_EQ(joiner.session->PeerIdentity(), fakeHost.identity->PublicKey());
  EXPECT_NE(joiner.session->PeerIdentity(), host.identity->PublicKey());
}

TEST_F(SecurePair, ARelayThatChangesTheNegotiationIsCaught) {
  const std::string announcement = Take(joiner.wire);
  host.Receive(announcement);
  const std::string answer = Take(host.wire);
  joiner.Receive(answer);
  const std::string reveal = joiner.wire;
  ASSERT_EQ(joiner.State(), TNegotiationState::Secure);

  // A changed reveal: the key no longer hashes to the commitment.
  std::string plain = Peek(wrappedKey, reveal);
  plain[20] = plain[20] == '0' ? '1' : '0';
  Endpoint victim{TLinkRole::Host, wrappedKey};
  victim.Receive(announcement);
  victim.Receive(Reseal(wrappedKey, plain));
  EXPECT_EQ(victim.State(), TNegotiationState::Failed);
  EXPECT_FALSE(victim.negotiation.FailureReason().empty());

  // A changed commitment: the true reveal does not match it.
  plain = Peek(wrappedKey, announcement);
  plain[30] = plain[30] == 'a' ? 'b' : 'a';
  Endpoint victim2{TLinkRole::Host, wrappedKey};
  victim2.Receive(Reseal(wrappedKey, plain));
  victim2.Receive(reveal);
  EXPECT_EQ(victim2.State(), TNegotiationState::Failed);

  // An answer whose key is of small order (here: zero) gives no secret,
  // and the joiner reveals nothing.
  Endpoint joiner2{TLinkRole::Joiner, wrappedKey};
  joiner2.wire.clear();
  joiner2.Receive(Reseal(wrappedKey, "/zab/H2" + std::string(64, '0')));
  EXPECT_EQ(joiner2.State(), TNegotiationState::Failed);
  EXPECT_TRUE(joiner2.wire.empty());
}

TEST_F(SecurePair, AVersionChangedOnTheWayMeansTheFirstRecordDoesNotOpen) {
  // Every negotiation message is in the transcript, the versions offered
  // included: a relay that rewrites the offer gets both sides other keys.
  std::string plain = Peek(wrappedKey, Take(joiner.wire));
  plain[6] = '3';
  host.Receive(Reseal(wrappedKey, plain));
  joiner.Receive(Take(host.wire));
  ASSERT_EQ(joiner.State(), TNegotiationState::Secure);
  host.Receive(Take(joiner.wire));
  ASSERT_EQ(host.State(), TNegotiationState::Secure);
  const TOpenedRecords got = host.session->Take();
  EXPECT_EQ(got.error, TRecordError::Tampered);
  EXPECT_TRUE(got.messages.empty());
}

TEST_F(SecurePair, AChangedAnswerMeansTheFirstRecordDoesNotOpen) {
  const std::string announcement = Take(joiner.wire);
  host.Receive(announcement);
  host.wire.clear();  // the relay drops the true answer ...
  Endpoint other{TLinkRole::Host, wrappedKey};
  other.Receive(announcement);
  joiner.Receive(Take(other.wire));  // ... and passes on another host's
  ASSERT_EQ(joiner.State(), TNegotiationState::Secure);
  joiner.wire += joiner.session->SealMessage("/nck/alice");
  host.Receive(Take(joiner.wire));
  ASSERT_EQ(host.State(), TNegotiationState::Secure);
  const TOpenedRecords got = host.session->Take();
  EXPECT_EQ(got.error, TRecordError::Tampered);
  EXPECT_TRUE(got.messages.empty());
}

TEST_F(SecurePair, NegotiatesTheLowerVersion) {
  Endpoint future{TLinkRole::Host, wrappedKey};
  future.Receive(Reseal(wrappedKey, "/zab/A7" + std::string(64, 'c')));
  ASSERT_EQ(future.State(), TNegotiationState::Waiting);
  EXPECT_EQ(Peek(wrappedKey, future.wire).substr(0, 7), "/zab/H2");
}

// ---- the host's offer ----------------------------------------------------------

TEST(HostOffer, AKeyThatOffersTheUpgradeIsAnOrdinaryKeyToTheEnvelope) {
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    const std::string key = MakeUpgradeOfferingKey();
    EXPECT_TRUE(KeyOffersUpgrade(key));
    ASSERT_EQ(key.size(), kConnectionKeyLength);
    EXPECT_TRUE(std::ranges::all_of(key, [](char c) { return c >= '0' && c <= 'z'; })) << key;
    const std::string wrapped = WrapConnectionKey(key);
    EXPECT_TRUE(IsWrappedConnectionKey(wrapped));
    EXPECT_TRUE(WrappedKeyOffersUpgrade(wrapped));
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 3u);
  // Ordinary keys offer nothing (one in 65536 would, by chance).
  int offering = 0;
  for (int i = 0; i < 200; ++i) offering += WrappedKeyOffersUpgrade(WrapConnectionKey(MakeConnectionKey()));
  EXPECT_LE(offering, 1);
}

// ---- identities ----------------------------------------------------------------

// Both ends of one agreement made by hand, so that a test can put any first
// record on the joiner's side of the wire.
struct HandMadeLink {
  explicit HandMadeLink(std::shared_ptr<const TIdentityKey> joinerIdentity = TIdentityKey::Generate())
      : joinerId(std::move(joinerIdentity)) {}
  std::vector<std::uint8_t> salt = Key(1);
  std::vector<std::uint8_t> codeSecret = Key(2);
  std::shared_ptr<const TIdentityKey> hostId = TIdentityKey::Generate();
  std::shared_ptr<const TIdentityKey> joinerId;
  TSecureSession host{TLinkRole::Host, Key(3), Key(4), salt, codeSecret, {}, hostId};
  TSecureSession joiner{TLinkRole::Joiner, Key(3), Key(4), salt, codeSecret, {}, joinerId};

  void Exchange() {
    host.Feed(joiner.SealIdentity());
    joiner.Feed(host.SealIdentity());
  }
};

// An identity record as the joiner's program would make it, with each part
// chosen by the test.
std::string IdentityRecord(const TIdentityKey& claimed, const TIdentityKey& signer, std::string_view role,
                           std::span<const std::uint8_t> salt) {
  std::vector<std::uint8_t> statement;
  for (const std::string_view part : {std::string_view("morvane identity"), role})
    statement.insert(statement.end(), part.begin(), part.end());
  statement.insert(statement.end(), salt.begin(), salt.end());
  return "/zab/I" + ToHex(claimed.PublicKey()) + ToHex(signer.Sign(statement));
}

TEST(Identities, EachSideLearnsTheOthersKeyAndBothGetOneCode) {
  HandMadeLink link;
  EXPECT_TRUE(link.host.LinkCode().empty());
  link.Exchange();
  EXPECT_EQ(link.host.Take().error, TRecordError::None);
  EXPECT_EQ(link.joiner.Take().error, TRecordError::None);
  EXPECT_EQ(link.host.PeerIdentity(), link.joinerId->PublicKey());
  EXPECT_EQ(link.joiner.PeerIdentity(), link.hostId->PublicKey());
  EXPECT_TRUE(std::regex_match(link.host.LinkCode(), std::regex(R"(\d{4} \d{4} \d{4} \d{4})")));
  EXPECT_EQ(link.host.LinkCode(), link.joiner.LinkCode());

  // The same agreement with another joiner's key gives another code: a
  // relay that swaps in a key of its own cannot keep the code.
  HandMadeLink other;
  other.Exchange();
  other.host.Take();
  EXPECT_NE(other.host.LinkCode(), link.host.LinkCode());
}

TEST(Identities, AFirstRecordThatDoesNotProveItsKeyEndsTheLink) {
  const auto stranger = TIdentityKey::Generate();
  HandMadeLink model;
  const std::vector<std::uint8_t> otherSalt = Key(9);
  struct Case {
    const char* what;
    std::string first;
  };
  const Case cases[] = {
      {"signed by another key", IdentityRecord(*model.joinerId, *stranger, "joiner", model.salt)},
      {"another key under the joiner's signature",
       IdentityRecord(*stranger, *model.joinerId, "joiner", model.salt)},
      {"signed for another link", IdentityRecord(*model.joinerId, *model.joinerId, "joiner", otherSalt)},
      {"the host's own statement sent back",
       IdentityRecord(*model.hostId, *model.hostId, "host", model.salt)},
      {"a nick before the identity", "/nck/alice"},
      {"cut short", IdentityRecord(*model.joinerId, *model.joinerId, "joiner", model.salt).substr(0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandMadeLink link(model.joinerId);
    link.host.Feed(link.joiner.SealMessage(c.first) + link.joiner.SealMessage("/nck/alice"));
    const TOpenedRecords got = link.host.Take();
    EXPECT_EQ(got.error, TRecordError::Tampered);
    EXPECT_TRUE(got.messages.empty());
    EXPECT_TRUE(link.host.PeerIdentity().empty());
    EXPECT_TRUE(link.host.LinkCode().empty());
    EXPECT_EQ(link.host.Error(), TRecordError::Tampered);
  }
}

// ---- a peer that speaks only the envelope -----------------------------------

TEST(EnvelopeOnlyPeer, AsHostIgnoresTheAnnouncementAndGetsTheNickAfterTheWait) {
  const std::string wrappedKey = WrapConnectionKey(MakeConnectionKey());
  Endpoint joiner{TLinkRole::Joiner, wrappedKey};
  ASSERT_EQ(joiner.negotiation.Deadline(), kStart + TLinkNegotiation::kDefaultAnswerWait);

  // The peer reads the announcement as one chunk and ignores it, quietly.
  const TChunkOutcome seen = InterpretChunk(Take(joiner.wire), wrappedKey, false, true);
  EXPECT_FALSE(seen.typingSeen);
  EXPECT_EQ(seen.message.kind, TMessageKind::Ignored);
  EXPECT_TRUE(seen.message.text.empty());

  joiner.Tick(kStart + TLinkNegotiation::kDefaultAnswerWait - milliseconds(1));
  EXPECT_EQ(joiner.State(), TNegotiationState::Waiting);
  EXPECT_TRUE(joiner.wire.empty());
  joiner.Tick(kStart + TLinkNegotiation::kDefaultAnswerWait);
  EXPECT_EQ(joiner.State(), TNegotiationState::EnvelopeOnly);
  EXPECT_FALSE(joiner.negotiation.Deadline());
  EXPECT_TRUE(joiner.envelope.empty());

  // From here the joiner speaks the envelope: its nick, then the peer's.
  const TChunkOutcome nick =
      InterpretChunk(EncodeMessage(wrappedKey, kNickTag, "alice"), wrappedKey, false, true);
  EXPECT_EQ(nick.message.kind, TMessageKind::Nick);
  EXPECT_EQ(nick.message.nick, "alice");
}

TEST(EnvelopeOnlyPeer, AsJoinerIsRecognisedByItsFirstMessage) {
  const std::string wrappedKey = WrapConnectionKey(MakeConnectionKey());
  const std::string nick = EncodeMessage(wrappedKey, kNickTag, "bob");
  // Whole, or a byte at a time: the host needs 8 characters to tell.
  for (const bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte);
    Endpoint host{TLinkRole::Host, wrappedKey};
    ASSERT_TRUE(host.wire.empty());
    if (byteByByte) {
      for (std::size_t i = 0; i < nick.size(); ++i) {
        EXPECT_EQ(host.State(), i < 8 ? TNegotiationState::Waiting : TNegotiationState::EnvelopeOnly) << i;
        host.Receive(nick.substr(i, 1));
      }
    } else {
      host.Receive(nick);
    }
    EXPECT_EQ(host.State(), TNegotiationState::EnvelopeOnly);
    EXPECT_FALSE(host.negotiation.Deadline());
    EXPECT_TRUE(host.wire.empty()) << "a host must not answer a peer that did not announce";
    EXPECT_EQ(host.envelope, nick);
  }
}

TEST(EnvelopeOnlyPeer, AnAnnouncementWeDoNotAnswerIsIgnoredLikeAnyUnknownMessage) {
  // Malformed ones, and the first version's (an older build of ours then
  // plays in the envelope after its wait).
  const std::string wrappedKey = WrapConnectionKey(MakeConnectionKey());
  for (const std::string& plain :
       {"/zab/A2" + std::string(64, 'G'), "/zab/A0" + std::string(64, 'a'), "/zab/R2" + std::string(64, 'a'),
        "/zab/A2" + std::string(63, 'a') + "/", "/zab/A1" + std::string(64, 'a')}) {
    SCOPED_TRACE(plain);
    Endpoint host{TLinkRole::Host, wrappedKey};
    const std::string chunk = Reseal(wrappedKey, plain);
    host.Receive(chunk);
    EXPECT_EQ(host.State(), TNegotiationState::EnvelopeOnly);
    EXPECT_TRUE(host.wire.empty());
    EXPECT_EQ(host.envelope, chunk);
  }
}

TEST_F(SecurePair, AnAnswerAfterTheWaitMeetsAnEnvelopeAndTheHostRefusesTheOldFormat) {
  host.Receive(Take(joiner.wire));
  ASSERT_FALSE(host.wire.empty());
  joiner.Tick(kStart + TLinkNegotiation::kDefaultAnswerWait);
  ASSERT_EQ(joiner.State(), TNegotiationState::EnvelopeOnly);
  // The joiner has given up and sends its nick; the late answer meets an
  // envelope that ignores it.
  const std::string nick = EncodeMessage(wrappedKey, kNickTag, "alice");
  joiner.Receive(Take(host.wire));
  EXPECT_EQ(InterpretChunk(joiner.envelope, wrappedKey, true, true).message.kind, TMessageKind::Ignored);
  // A host that answered an announcement takes nothing in the old format.
  host.Receive(nick);
  EXPECT_EQ(host.State(), TNegotiationState::Failed);
  EXPECT_TRUE(host.envelope.empty());
  EXPECT_TRUE(host.wire.empty());
}

TEST_F(SecurePair, ASlowPathStaysSecure) {
  // 1.5 s each way, more than any wait of the first version: the key told
  // the joiner that this host answers, so it waits for the answer.
  constexpr milliseconds kOneWay{1500};
  host.Receive(Take(joiner.wire), kStart + kOneWay);
  const std::string answer = Take(host.wire);
  joiner.Tick(kStart + 2 * kOneWay);
  ASSERT_EQ(joiner.State(), TNegotiationState::Waiting);
  joiner.Receive(answer, kStart + 2 * kOneWay);
  ASSERT_EQ(joiner.State(), TNegotiationState::Secure);
  host.Receive(Take(joiner.wire), kStart + 3 * kOneWay);
  ASSERT_EQ(host.State(), TNegotiationState::Secure);
  joiner.Receive(Take(host.wire), kStart + 4 * kOneWay);
  ASSERT_FALSE(host.Code().empty());
  EXPECT_EQ(host.Code(), joiner.Code());
  EXPECT_EQ(host.session->PeerIdentity(), joiner.identity->PublicKey());
  EXPECT_EQ(joiner.session->PeerIdentity(), host.identity->PublicKey());
}

TEST_F(SecurePair, AJoinerWaitingForTheAnswerRefusesTheOldFormat) {
  // Once the host's key offered the upgrade, the host says nothing before
  // its answer: a nick or a chat in the envelope was put there on the way.
  for (const std::string_view tag : {kNickTag, kChatTag}) {
    Endpoint waiting{TLinkRole::Joiner, wrappedKey};
    waiting.wire.clear();
    waiting.Receive(EncodeMessage(wrappedKey, tag, "bob"));
    EXPECT_EQ(waiting.State(), TNegotiationState::Failed) << tag;
    EXPECT_TRUE(waiting.wire.empty());
  }
}

TEST_F(SecurePair, AStrippedAnnouncementLeavesBothSidesInTheEnvelope) {
  joiner.wire.clear();  // the relay drops it
  joiner.Tick(kStart + TLinkNegotiation::kDefaultAnswerWait);
  const std::string nick = EncodeMessage(wrappedKey, kNickTag, "alice");
  host.Receive(nick);
  EXPECT_EQ(joiner.State(), TNegotiationState::EnvelopeOnly);
  EXPECT_EQ(host.State(), TNegotiationState::EnvelopeOnly);
  EXPECT_EQ(host.envelope, nick);
}

TEST_F(SecurePair, ThePeerClosingDuringTheNegotiationGoesOnToTheEnvelope) {
  const std::string part = joiner.wire.substr(0, 20);
  host.Receive(part);
  host.negotiation.EndOfStream();
  host.Settle();
  EXPECT_EQ(host.State(), TNegotiationState::EnvelopeOnly);
  EXPECT_EQ(host.envelope, part);
}

// ---- records ----------------------------------------------------------------

class Records : public ::testing::Test {
 protected:
  const std::vector<std::uint8_t> key = Key(7);
  TRecordWriter writer{key};
  TRecordReader reader{key};
};

TEST_F(Records, PaddingHidesTheLengthWithinItsClassOf32) {
  struct Case {
    std::size_t messageBytes;
    std::size_t wireBytes;
  };
  // 2 length bytes, content rounded up to 32 with 3 of its own, 16 of tag.
  for (const Case c : {Case{0, 50}, Case{1, 50}, Case{29, 50}, Case{30, 82}, Case{61, 82}, Case{62, 114},
                       Case{600, 626}, Case{kRecordMaxMessage, 2 + kRecordMaxSealed}}) {
    SCOPED_TRACE(c.messageBytes);
    const std::string message(c.messageBytes, 'x');
    const std::string record = writer.Seal(TRecordType::Message, message);
    EXPECT_EQ(record.size(), c.wireBytes);
    reader.Feed(record);
    const TOpenedRecords got = reader.Take();
    ASSERT_EQ(got.error, TRecordError::None);
    EXPECT_EQ(got.messages, std::vector<std::string>{message});
  }
  EXPECT_THROW(writer.Seal(TRecordType::Message, std::string(kRecordMaxMessage + 1, 'x')), std::length_error);
  // The refused message counted nothing: the next record still opens.
  reader.Feed(writer.Seal(TRecordType::Message, "/odp/"));
  EXPECT_EQ(reader.Take().messages, std::vector<std::string>{"/odp/"});
}

TEST_F(Records, AnyFlippedBitIsAnErrorAndNothingOfTheRecordIsHandedOn) {
  const std::string first = writer.Seal(TRecordType::Message, "/cht/meet at noon");
  const std::string second = writer.Seal(TRecordType::Message, "/hra/0006");
  for (std::size_t bit = 0; bit < second.size() * 8; ++bit) {
    TRecordReader fresh{key};
    std::string bad = second;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << bit % 8));
    fresh.Feed(first + bad + writer.Seal(TRecordType::Message, "/cht/later"));
    // A changed length may still be a possible one and leave the reader
    // waiting for more bytes than will come: the stream ends here.
    const bool inLength = bit < 16;
    if (inLength) fresh.EndOfStream();
    const TOpenedRecords got = fresh.Take();
    ASSERT_NE(got.error, TRecordError::None) << bit;
    EXPECT_EQ(got.messages, std::vector<std::string>{"/cht/meet at noon"}) << bit;
    if (!inLength) {
      fresh.Feed(writer.Seal(TRecordType::Message, "/cht/after"));
      EXPECT_TRUE(fresh.Take().messages.empty()) << "an error is for good";
    }
  }
}

TEST_F(Records, ReplayReorderDropReflectionAndTruncationAreRefused) {
  std::vector<std::string> sent;
  for (const char* m : {"/cht/a", "/cht/b", "/cht/c"}) sent.push_back(writer.Seal(TRecordType::Message, m));
  TRecordWriter otherDirection{Key(8)};
  const std::string reflected = otherDirection.Seal(TRecordType::Message, "/cht/a");
  struct Case {
    const char* name;
    std::string stream;
    bool end;
    std::vector<std::string> delivered;
    TRecordError error;
  };
  const std::vector<Case> cases = {
      {"in order", sent[0] + sent[1] + sent[2], true, {"/cht/a", "/cht/b", "/cht/c"}, TRecordError::None},
      {"replayed", sent[0] + sent[1] + sent[1], false, {"/cht/a", "/cht/b"}, TRecordError::Tampered},
      {"reordered", sent[0] + sent[2] + sent[1], false, {"/cht/a"}, TRecordError::Tampered},
      {"dropped", sent[0] + sent[2], false, {"/cht/a"}, TRecordError::Tampered},
      {"other key", sent[0] + reflected, false, {"/cht/a"}, TRecordError::Tampered},
      {"cut and ended", sent[0] + sent[1].substr(0, 30), true, {"/cht/a"}, TRecordError::Truncated},
      {"cut in the length", sent[0] + sent[1].substr(0, 1), true, {"/cht/a"}, TRecordError::Truncated},
      {"cut and spliced",
       sent[0] + sent[1].substr(0, 30) + sent[2],
       false,
       {"/cht/a"},
       TRecordError::Tampered},
      {"cut, not ended", sent[0] + sent[1].substr(0, 30), false, {"/cht/a"}, TRecordError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordReader fresh{key};
    fresh.Feed(c.stream);
    if (c.end) fresh.EndOfStream();
    const TOpenedRecords got = fresh.Take();
    EXPECT_EQ(got.messages, c.delivered);
    EXPECT_EQ(got.error, c.error);
  }
}

TEST_F(Records, ImpossibleLengthsAreRefusedWithoutWaitingForTheirBytes) {
  for (const std::size_t length : {0u, 16u, 47u, 49u, 65535u, 65520u + 32u}) {
    SCOPED_TRACE(length);
    TRecordReader fresh{key};
    const char header[2] = {static_cast<char>(length >> 8), static_cast<char>(length)};
    fresh.Feed(std::string_view(header, 2));
    EXPECT_EQ(fresh.Take().error, TRecordError::Malformed);
    EXPECT_EQ(fresh.Pending(), 0u);
  }
}

TEST_F(Records, ByteByByteGivesEachRecordOnceItIsWhole) {
  const std::string one = writer.Seal(TRecordType::Message, "/~^@/");
  const std::string two = writer.Seal(TRecordType::Heartbeat, {});
  const std::string stream = one + two;
  std::vector<std::string> got;
  std::size_t heartbeats = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    reader.Feed(stream.substr(i, 1));
    const TOpenedRecords r = reader.Take();
    ASSERT_EQ(r.error, TRecordError::None);
    if (i + 1 == one.size()) {
      EXPECT_EQ(r.messages, std::vector<std::string>{"/~^@/"});
    }
    got.insert(got.end(), r.messages.begin(), r.messages.end());
    heartbeats += r.heartbeats;
  }
  EXPECT_EQ(got, std::vector<std::string>{"/~^@/"});
  EXPECT_EQ(heartbeats, 1u);
  EXPECT_EQ(reader.Pending(), 0u);
}

// ---- liveness ---------------------------------------------------------------

TEST(Liveness, HeartbeatAfterFiveSecondsOfOurSilenceLostAfterFifteenOfTheirs) {
  struct Case {
    int sentAgoMs;
    int receivedAgoMs;
    bool heartbeat;
    bool lost;
  };
  const Clock::time_point now = kStart + std::chrono::minutes(1);
  for (const Case c :
       {Case{0, 0, false, false}, Case{4999, 0, false, false}, Case{5000, 0, true, false},
        Case{100, 14999, false, false}, Case{100, 15000, false, true}, Case{20000, 20000, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.sentAgoMs << " " << c.receivedAgoMs);
    const TLiveness live{now - milliseconds(c.sentAgoMs), now - milliseconds(c.receivedAgoMs)};
    EXPECT_EQ(live.HeartbeatDue(now), c.heartbeat);
    EXPECT_EQ(live.Lost(now), c.lost);
  }
  const TLiveness live{kStart, kStart - milliseconds(12000)};
  EXPECT_EQ(live.NextCheck(), kStart + milliseconds(3000));  // lost comes first
  EXPECT_EQ((TLiveness{kStart, kStart}.NextCheck()), kStart + milliseconds(5000));
}
