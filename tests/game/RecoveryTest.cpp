// Restoring a game over a new link, with both honest sides and a third party
// on the host's port: a hand-pumped wire (every message goes through the
// codec), injected time, no sockets. Whatever the stranger sends, both honest
// sides must end in the same state, and the stranger must learn nothing but
// a proof it cannot check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/Recovery.h"
#include "game/Resume.h"

namespace {

using namespace std::chrono_literals;
using Clock = TLinkRecovery::Clock;

const std::string kId = "00112233445566778899aabbccddeeff";
const std::vector<std::string> kMoves = {"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6"};

std::vector<std::uint8_t> Bytes(std::uint8_t first) {
  std::vector<std::uint8_t> bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// One side's owner: records what the recovery asks for.
struct TOwner : TRecoveryLinks {
  struct TOutcome {
    enum { Resumed, FellBack, GaveUp } kind = Resumed;
    TLinkId link = 0;
    TResumeDecision decision;
    std::uint64_t peerReceived = 0;
    TRefusal why = TRefusal::NoGame;
    TRecoveryEnd end = TRecoveryEnd::TimeOut;
  };
  void Listen() override { ++listens; }
  void Dial() override { ++dials; }
  void StopAttempt() override { ++stops; }
  void Send(TLinkId link, const TResumeMessage& message) override {
    // Through the codec, as the wire carries it.
    sent[link].push_back(FormatResumeMessage(message));
  }
  void Drop(TLinkId link) override { dropped.push_back(link); }
  void Resume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived) override {
    outcome = TOutcome{};
    outcome->kind = TOutcome::Resumed;
    outcome->link = link;
    outcome->decision = decision;
    outcome->peerReceived = peerReceived;
  }
  void FallBack(TLinkId link, TRefusal why) override {
    outcome = TOutcome{};
    outcome->kind = TOutcome::FellBack;
    outcome->link = link;
    outcome->why = why;
  }
  void GiveUp(TRecoveryEnd end) override {
    outcome = TOutcome{};
    outcome->kind = TOutcome::GaveUp;
    outcome->end = end;
  }
  void Log(std::string_view) override {}
  bool Dropped(TLinkId link) const {
    return std::find(dropped.begin(), dropped.end(), link) != dropped.end();
  }

  int listens = 0;
  int dials = 0;
  int stops = 0;
  std::map<TLinkId, std::vector<std::string>> sent;
  std::vector<TLinkId> dropped;
  std::optional<TOutcome> outcome;
};

// The game as each honest side holds it at the loss.
TRecoveryGame Game(int moves, std::uint64_t sent, std::uint64_t received) {
  TRecoveryGame game;
  game.id = kId;
  game.secret = Bytes(0);
  game.facts.longMoves.assign(kMoves.begin(), kMoves.begin() + moves);
  game.facts.sent = sent;
  game.facts.received = received;
  game.facts.ownMs = 60000;
  game.facts.opponentMs = 50000;
  return game;
}

class Recovery : public ::testing::Test {
 protected:
  void Start(TRecoveryGame hostGame, TRecoveryGame joinerGame) {
    host_.emplace(std::move(hostGame), hostLedger_, true, lost_, TLinkRecovery::TTimes{}, hostOwner_);
    joiner_.emplace(std::move(joinerGame), joinerLedger_, false, lost_, TLinkRecovery::TTimes{},
                    joinerOwner_);
    host_->Tick(lost_);
    joiner_->Tick(lost_);
  }
  // A link between the host and the joiner: both sides' trials on it.
  struct TWire {
    TLinkId host = 0;
    TLinkId joiner = 0;
    std::size_t hostRead = 0;    // the host's messages the joiner has taken
    std::size_t joinerRead = 0;  // and the other way
  };
  TWire Connect(const std::vector<std::uint8_t>& linkSecret) {
    TWire wire;
    wire.host = host_->LinkStands('H', linkSecret, now_);
    wire.joiner = joiner_->LinkStands('J', linkSecret, now_);
    return wire;
  }
  // Delivers what is on the wire, both ways, until nothing more goes.
  void Pump(TWire& wire) {
    for (bool moved = true; moved;) {
      moved = false;
      moved |= Deliver(hostOwner_, wire.host, wire.hostRead, *joiner_, joinerOwner_, wire.joiner);
      moved |= Deliver(joinerOwner_, wire.joiner, wire.joinerRead, *host_, hostOwner_, wire.host);
    }
  }
  bool Deliver(TOwner& from, TLinkId fromLink, std::size_t& read, TLinkRecovery& to, TOwner& toOwner,
               TLinkId toLink) {
    const auto& messages = from.sent[fromLink];
    // What was sent before a side hung up still arrives; a side that hung up
    // reads nothing more.
    if (read >= messages.size() || toOwner.Dropped(toLink)) return false;
    const auto parsed = ParseResumeMessage(messages[read++]);
    EXPECT_TRUE(parsed.has_value());
    if (parsed) to.Received(toLink, *parsed);
    return true;
  }
  // What `owner` sent on `link`, by the first letter of each message.
  static std::string Letters(TOwner& owner, TLinkId link) {
    std::string letters;
    for (const auto& message : owner.sent[link]) letters += message[0];
    return letters;
  }
  static void ExpectResumed(const TOwner& owner) {
    ASSERT_TRUE(owner.outcome.has_value());
    EXPECT_EQ(owner.outcome->kind, TOwner::TOutcome::Resumed);
  }

  Clock::time_point lost_{1000h};
  Clock::time_point now_ = lost_ + 3s;
  TGameLedger hostLedger_;
  TGameLedger joinerLedger_;
  TOwner hostOwner_;
  TOwner joinerOwner_;
  std::optional<TLinkRecovery> host_;
  std::optional<TLinkRecovery> joiner_;
  const std::vector<std::uint8_t> link_ = Bytes(100);
};

TEST_F(Recovery, TwoHonestSidesProveFirstThenAgreeAndGoOn) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  EXPECT_EQ(hostOwner_.listens, 1);
  EXPECT_EQ(joinerOwner_.dials, 1);
  TWire wire = Connect(link_);
  // The host serves its port again at once, whatever the trial turns out to be.
  EXPECT_EQ(hostOwner_.listens, 2);
  // Before anything arrives, each side has said only hello and its proof.
  EXPECT_EQ(Letters(hostOwner_, wire.host), "VP");
  EXPECT_EQ(Letters(joinerOwner_, wire.joiner), "VP");
  Pump(wire);
  EXPECT_EQ(Letters(hostOwner_, wire.host), "VPRY");
  EXPECT_EQ(Letters(joinerOwner_, wire.joiner), "VPRY");
  ExpectResumed(hostOwner_);
  ExpectResumed(joinerOwner_);
  EXPECT_EQ(hostOwner_.outcome->link, wire.host);
  // Each clock goes on from the larger of the two sides' values.
  EXPECT_EQ(hostOwner_.outcome->decision.ownMs, 60000);
  EXPECT_EQ(joinerOwner_.outcome->decision.opponentMs, 60000);
  EXPECT_EQ(hostOwner_.stops, 1);  // the listener under way went with the wait
  EXPECT_TRUE(host_->Done());
}

TEST_F(Recovery, AStrangerOnThePortLearnsNothingAndChangesNothing) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  const TLinkId stranger = host_->LinkStands('H', Bytes(200), now_);
  // Everything a stranger could send before a proof, some of it replayed
  // from what the players said on other links.
  const std::vector<TResumeMessage> attempts = {
      TResumeHello{},
      TReceivedCount{3},
      TResumeRefused{TRefusal::Cancel},
      TResumeRefused{TRefusal::NoGame},
      TResumeRefused{TRefusal::History},
      TLoadedGame{kId, kId},
      TResumeClocks{2, 300, 1000, 1000},
      TResumeRequest{},
      TResumeAgreed{},
      TNumbered{1, 0, "9000"},
  };
  for (const auto& message : attempts) {
    SCOPED_TRACE(FormatResumeMessage(message));
    host_->Received(stranger, message);
    EXPECT_FALSE(hostOwner_.outcome.has_value());
    EXPECT_FALSE(hostOwner_.Dropped(stranger));
  }
  // The host said its hello and its proof, nothing of the game.
  EXPECT_EQ(Letters(hostOwner_, stranger), "VP");

  // Meanwhile the port is served: the real joiner comes in, proves and wins;
  // the stranger, still open, is hung up on.
  EXPECT_EQ(hostOwner_.listens, 2);
  TWire wire = Connect(link_);
  Pump(wire);
  ExpectResumed(hostOwner_);
  ExpectResumed(joinerOwner_);
  EXPECT_TRUE(hostOwner_.Dropped(stranger));
  EXPECT_EQ(Letters(hostOwner_, stranger), "VP");
}

// A proof or a list is the first word that counts on a trial: one that does
// not prove the game hangs up at once, and the game is not touched.
TEST_F(Recovery, AProofOrListThatDoesNotHoldHangsUp) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  const auto secret = Game(4, 4, 4).secret;
  const std::vector<std::uint8_t> strangerLink = Bytes(200);
  const auto proof = [](std::string text) { return TResumeMessage{TResumeProof{std::move(text)}}; };
  const auto list = [](std::vector<std::string> tags) {
    return TResumeMessage{TResumeOffers{std::move(tags)}};
  };
  struct TCase {
    const char* what;
    TResumeMessage first;
  };
  const std::vector<TCase> cases = {
      // The joiner's proof from the last link, replayed on a new one.
      {"a proof replayed from another link", proof(ResumeProof(secret, 'J', link_, kId))},
      // The host's own proof on this link, sent back to it.
      {"the host's own proof, reflected", proof(ResumeProof(secret, 'H', strangerLink, kId))},
      {"a proof of another game",
       proof(ResumeProof(secret, 'J', strangerLink, "ffeeddccbbaa99887766554433221100"))},
      {"a proof made without the game's secret", proof(ResumeProof(Bytes(50), 'J', strangerLink, kId))},
      {"an empty list", list({})},
      {"a list of random tags", list(PaddedOfferTags({}))},
      {"the host's tag, reflected", list(PaddedOfferTags({OfferTag(secret, 'H', strangerLink)}))},
      {"the joiner's tag of another link", list(PaddedOfferTags({OfferTag(secret, 'J', link_)}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TLinkId stranger = host_->LinkStands('H', strangerLink, now_);
    host_->Received(stranger, c.first);
    EXPECT_TRUE(hostOwner_.Dropped(stranger));
    EXPECT_EQ(Letters(hostOwner_, stranger), "VP");
    EXPECT_FALSE(hostOwner_.outcome.has_value());
  }
  TWire wire = Connect(link_);
  Pump(wire);
  ExpectResumed(hostOwner_);
}

TEST_F(Recovery, ARestartedProgramProvesTheGameByItsList) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  const auto secret = Game(4, 4, 4).secret;
  // A program that lists its games restores nothing: one that names this
  // game as only its player can takes the game over as an interrupted one.
  const TLinkId restarted = host_->LinkStands('H', link_, now_);
  host_->Received(restarted, TResumeOffers{PaddedOfferTags({OfferTag(secret, 'J', link_)})});
  ASSERT_TRUE(hostOwner_.outcome.has_value());
  EXPECT_EQ(hostOwner_.outcome->kind, TOwner::TOutcome::FellBack);
  EXPECT_EQ(hostOwner_.outcome->link, restarted);
  EXPECT_FALSE(hostOwner_.Dropped(restarted));
  EXPECT_EQ(Letters(hostOwner_, restarted), "VP");
}

TEST_F(Recovery, ASilentStrangerHoldsNothing) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  // More strangers than trials may be open: the oldest unproven goes first.
  std::vector<TLinkId> strangers;
  for (int i = 0; i < 5; ++i)
    strangers.push_back(host_->LinkStands('H', Bytes(static_cast<std::uint8_t>(i)), now_));
  EXPECT_TRUE(hostOwner_.Dropped(strangers[0]));
  EXPECT_FALSE(hostOwner_.Dropped(strangers[1]));
  EXPECT_EQ(host_->Trials(), 4u);
  // Those that say nothing of use within the answer wait go too.
  host_->Tick(now_ + 6s);
  for (const TLinkId stranger : strangers) EXPECT_TRUE(hostOwner_.Dropped(stranger));
  EXPECT_EQ(host_->Trials(), 0u);
  // And the joiner still gets in.
  now_ += 7s;
  TWire wire = Connect(link_);
  Pump(wire);
  ExpectResumed(hostOwner_);
  ExpectResumed(joinerOwner_);
}

TEST_F(Recovery, ARefusalOnEitherSideBringsBothToTheSameFallback) {
  struct TCase {
    const char* what;
    TRecoveryGame host;
    TRecoveryGame joiner;
  };
  const std::vector<TCase> cases = {
      // The host has a move the joiner lacks but does not hold it to send
      // again (its ledger is empty): the host refuses, the joiner, content
      // with the requests, is told.
      {"the host cannot send again what the joiner lacks", Game(4, 4, 3), Game(3, 3, 3)},
      // Histories that parted.
      {"histories that parted", Game(4, 4, 4),
       [] {
         auto game = Game(4, 4, 4);
         game.facts.longMoves[3] = "Ng8-f6";
         return game;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostLedger_.Reset();
    joinerLedger_.Reset();
    hostOwner_ = TOwner{};
    joinerOwner_ = TOwner{};
    Start(c.host, c.joiner);
    TWire wire = Connect(link_);
    Pump(wire);
    ASSERT_TRUE(hostOwner_.outcome.has_value());
    ASSERT_TRUE(joinerOwner_.outcome.has_value());
    EXPECT_EQ(hostOwner_.outcome->kind, TOwner::TOutcome::FellBack);
    EXPECT_EQ(joinerOwner_.outcome->kind, TOwner::TOutcome::FellBack);
    EXPECT_EQ(hostOwner_.outcome->why, TRefusal::History);
    EXPECT_EQ(joinerOwner_.outcome->why, TRefusal::History);
  }
}

TEST_F(Recovery, ACancelThatCrossesTheOthersYesEndsBoth) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  TWire wire = Connect(link_);
  // Up to both requests: each side has said "Y" but heard none yet.
  const auto deliverOne = [&](bool fromHost) {
    if (fromHost)
      Deliver(hostOwner_, wire.host, wire.hostRead, *joiner_, joinerOwner_, wire.joiner);
    else
      Deliver(joinerOwner_, wire.joiner, wire.joinerRead, *host_, hostOwner_, wire.host);
  };
  for (int i = 0; i < 3; ++i) {
    deliverOne(true);
    deliverOne(false);
  }
  ASSERT_EQ(Letters(hostOwner_, wire.host), "VPRY");
  ASSERT_EQ(Letters(joinerOwner_, wire.joiner), "VPRY");
  // The joiner's player cancels now; the host's "Y" is on its way.
  joiner_->Cancel();
  EXPECT_EQ(Letters(joinerOwner_, wire.joiner), "VPRYF");
  ASSERT_TRUE(joinerOwner_.outcome.has_value());
  EXPECT_EQ(joinerOwner_.outcome->end, TRecoveryEnd::Cancelled);
  // The host hears the "Y" first and goes on; the "F cancel" that follows on
  // the same link is the window's to take back (a late refusal).
  deliverOne(false);
  ExpectResumed(hostOwner_);
  const auto late = ParseResumeMessage(joinerOwner_.sent[wire.joiner].back());
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(std::get<TResumeRefused>(*late).reason, TRefusal::Cancel);

  // Had the "F" come before the "Y" (the joiner cancelled before deciding),
  // the host gives up as the joiner did.
  hostOwner_ = TOwner{};
  joinerOwner_ = TOwner{};
  Start(Game(4, 4, 4), Game(4, 4, 4));
  wire = Connect(link_);
  deliverOne(true);
  deliverOne(false);
  deliverOne(true);
  deliverOne(false);
  deliverOne(false);  // the joiner's R: the host says "Y"
  ASSERT_EQ(Letters(hostOwner_, wire.host), "VPRY");
  joiner_->Cancel();
  Pump(wire);
  ASSERT_TRUE(hostOwner_.outcome.has_value());
  EXPECT_EQ(hostOwner_.outcome->kind, TOwner::TOutcome::GaveUp);
  EXPECT_EQ(hostOwner_.outcome->end, TRecoveryEnd::PeerCancelled);
}

TEST_F(Recovery, AStrangerIsNotToldOfACancel) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  const TLinkId stranger = host_->LinkStands('H', Bytes(200), now_);
  host_->Cancel();
  EXPECT_EQ(Letters(hostOwner_, stranger), "VP");
  EXPECT_TRUE(hostOwner_.Dropped(stranger));
  ASSERT_TRUE(hostOwner_.outcome.has_value());
  EXPECT_EQ(hostOwner_.outcome->end, TRecoveryEnd::Cancelled);
}

TEST_F(Recovery, TheJoinerDialsOnItsScheduleOneLinkAtATimeUntilTheLimit) {
  Start(Game(4, 4, 4), Game(4, 4, 4));
  EXPECT_EQ(joinerOwner_.dials, 1);
  joiner_->AttemptFailed(lost_ + 1s);
  joiner_->Tick(lost_ + 1s);
  EXPECT_EQ(joinerOwner_.dials, 1);
  joiner_->Tick(lost_ + 2s);
  EXPECT_EQ(joinerOwner_.dials, 2);
  // A trial stands: no dial while it is open, however long the schedule.
  const TLinkId trial = joiner_->LinkStands('J', Bytes(200), lost_ + 2s);
  joiner_->Tick(lost_ + 4s);
  EXPECT_EQ(joinerOwner_.dials, 2);
  // It says nothing of use: hung up on at the answer wait, and the next dial
  // follows on the schedule.
  joiner_->Tick(lost_ + 8s);
  EXPECT_TRUE(joinerOwner_.Dropped(trial));
  EXPECT_EQ(joinerOwner_.dials, 2);
  joiner_->Tick(lost_ + 10s);
  EXPECT_EQ(joinerOwner_.dials, 3);
  joiner_->AttemptFailed(lost_ + 11s);
  // The host's listener that fails tries again a second later.
  host_->AttemptFailed(lost_ + 11s);
  host_->Tick(lost_ + 11s + 500ms);
  EXPECT_EQ(hostOwner_.listens, 1);
  host_->Tick(lost_ + 12s);
  EXPECT_EQ(hostOwner_.listens, 2);
  // The limit.
  joiner_->Tick(lost_ + 120s);
  ASSERT_TRUE(joinerOwner_.outcome.has_value());
  EXPECT_EQ(joinerOwner_.outcome->end, TRecoveryEnd::TimeOut);
  EXPECT_EQ(joiner_->SecondsLeft(lost_ + 119s + 1ms), 1);
}

}  // namespace
