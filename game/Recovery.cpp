// The trials of a wait to restore a game, from the first link event to the
// one outcome.
#include "game/Recovery.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "game/GameMessage.h"

namespace {

// Only these three kinds stand for a half-move; InFlight counts them to compare with the
// difference in history lengths, so other kept messages must not count.
bool IsTurnMessage(const TGameMessage& message) {
  return std::holds_alternative<TMsgMove>(message) || std::holds_alternative<TMsgCastling>(message) ||
         std::holds_alternative<TMsgMovePassed>(message);
}

// The role goes into each proof and offer tag, so checking under the peer's role keeps our own
// proof, sent back to us, from passing.
char PeerRole(char ownRole) { return ownRole == 'H' ? 'J' : 'H'; }

}  // namespace

// ownRequest_ is built once from the facts at the loss, so each trial gets the same request.
// nextAttempt_ starts at the loss, so the first Tick tries at once.
TLinkRecovery::TLinkRecovery(TRecoveryGame game, const TGameLedger& ledger, bool listens,
                             Clock::time_point lost, TTimes times, TRecoveryLinks& links)
    : game_(std::move(game)),
      ledger_(ledger),
      listens_(listens),
      times_(times),
      links_(links),
      schedule_(lost, times.limit),
      ownRequest_(MakeResumeRequest(game_.facts)),
      nextAttempt_(lost) {}

// The pointer leads into trials_ and is stale after any add, removal or Finish.
TLinkRecovery::TTrial* TLinkRecovery::Find(TLinkId link) {
  const auto found =
      std::find_if(trials_.begin(), trials_.end(), [link](const TTrial& t) { return t.id == link; });
  return found == trials_.end() ? nullptr : &*found;
}

void TLinkRecovery::Remove(TLinkId link) {
  std::erase_if(trials_, [link](const TTrial& t) { return t.id == link; });
}

// Erases the trial, so references into trials_ may dangle or name another trial afterwards;
// callers that go on need a copy of the id.
void TLinkRecovery::DropTrial(TLinkId link, std::string_view why) {
  links_.Log("trial " + std::to_string(link) + " dropped: " + std::string(why));
  Remove(link);
  links_.Drop(link);
}

// attempting_ stays set until LinkStands, AttemptFailed or Finish clears it, which keeps a second
// listen or dial from starting.
void TLinkRecovery::Attempt(Clock::time_point now) {
  if (done_ || attempting_ || now < nextAttempt_) return;
  if (listens_) {
    // The port is served for the whole wait, trials open or not.
    attempting_ = true;
    links_.Listen();
    return;
  }
  // The joiner tries one link at a time, on the schedule.
  if (!trials_.empty()) return;
  attempting_ = true;
  links_.Dial();
  // Set as the dial starts, so a failure needs no new time: a dial 5 s after the loss puts the
  // next at 6 s, one at 21 s puts it at 24 s.
  if (const auto next = schedule_.NextAttempt(now)) nextAttempt_ = *next;
}

void TLinkRecovery::Tick(Clock::time_point now) {
  if (done_) return;
  if (schedule_.Expired(now)) {
    links_.Log("time out");
    Finish(0);
    links_.GiveUp(TRecoveryEnd::TimeOut);
    return;
  }
  // Collected first, because DropTrial erases from the vector this loop walks.
  std::vector<TLinkId> late;
  for (const TTrial& trial : trials_)
    if (now - trial.since >= times_.answerWait) late.push_back(trial.id);
  for (const TLinkId link : late) {
    DropTrial(link, "no answer in time");
    if (!listens_) {
      // Without this the Attempt below would redial in the same beat. A trial that stood at 3 s is
      // late at 9 s with the default wait, and the next dial comes at 10 s.
      if (const auto next = schedule_.NextAttempt(now)) nextAttempt_ = std::max(nextAttempt_, *next);
    }
  }
  Attempt(now);
}

void TLinkRecovery::AttemptFailed(Clock::time_point now) {
  if (done_) return;
  attempting_ = false;
  // The joiner's next time was already set when it dialled.
  if (listens_) nextAttempt_ = now + times_.listenRetry;
}

TLinkId TLinkRecovery::LinkStands(char ownRole, std::vector<std::uint8_t> linkSecret, Clock::time_point now) {
  attempting_ = false;
  const TLinkId id = nextId_++;
  // A link that stands after the end still uses up an id, so NextLinkId stays right, and is hung
  // up at once.
  if (done_) {
    links_.Drop(id);
    return id;
  }
  TTrial trial;
  trial.id = id;
  trial.ownRole = ownRole;
  trial.secret = std::move(linkSecret);
  trial.since = now;
  // Too many at once: the oldest that has not proven itself goes.
  if (trials_.size() >= times_.maxTrials) {
    // Trials are kept in order of arrival, so the first match is the oldest. If all have proven
    // themselves none goes, and the count passes maxTrials.
    const auto oldest = std::find_if(trials_.begin(), trials_.end(),
                                     [](const TTrial& t) { return t.stage == TStage::AwaitProof; });
    if (oldest != trials_.end()) DropTrial(oldest->id, "room for a newer one");
  }
  trials_.push_back(std::move(trial));
  links_.Log("trial " + std::to_string(id) + " stands");
  const TTrial& added = trials_.back();
  // The proof names nothing the peer does not know already: only a side
  // that holds the game's secret can check it, and it binds this link.
  links_.Send(id, TResumeHello{});
  links_.Send(id, TResumeProof{ResumeProof(game_.secret, added.ownRole, added.secret, game_.id)});
  // This link used up the listen, so the host starts another now rather than at the next beat.
  if (listens_) {
    nextAttempt_ = now;
    Attempt(now);
  }
  return id;
}

// The wait goes on even if this trial had agreed; a later link starts again from the proof.
void TLinkRecovery::LinkEnded(TLinkId link, Clock::time_point now) {
  if (done_ || Find(link) == nullptr) return;
  links_.Log("trial " + std::to_string(link) + " ended");
  Remove(link);
  if (!listens_) {
    if (const auto next = schedule_.NextAttempt(now)) nextAttempt_ = std::max(nextAttempt_, *next);
  }
}

void TLinkRecovery::Received(TLinkId link, const TResumeMessage& message) {
  if (done_) return;
  TTrial* trial = Find(link);
  if (trial == nullptr) return;
  if (const auto* proof = std::get_if<TResumeProof>(&message)) {
    // A repeated proof is ignored, so our request goes out once per trial.
    if (trial->stage == TStage::AwaitProof) ProofArrived(*trial, *proof);
    return;
  }
  if (const auto* offers = std::get_if<TResumeOffers>(&message)) {
    if (trial->stage != TStage::AwaitProof) return;
    // A peer that lists its games restores nothing: a restarted program. It
    // played this game when its list names it as only a holder of the
    // game's secret can.
    const char peerRole = PeerRole(trial->ownRole);
    if (HasTag(offers->tags, OfferTag(game_.secret, peerRole, trial->secret))) {
      links_.Log("trial " + std::to_string(link) + " holds the game saved");
      Finish(link);
      links_.FallBack(link, TRefusal::NoGame);
      return;
    }
    DropTrial(link, "lists no such game");
    return;
  }
  if (std::holds_alternative<TResumeHello>(message)) return;
  if (trial->stage == TStage::AwaitProof) {
    // Nothing counts from a peer that has not proven the game.
    links_.Log("trial " + std::to_string(link) + ": ignored before the proof");
    return;
  }
  if (const auto* request = std::get_if<TResumeRequest>(&message)) {
    // A second request after we agreed cannot change the decision already made.
    if (trial->stage == TStage::Proven) RequestArrived(*trial, *request);
    return;
  }
  if (const auto* refused = std::get_if<TResumeRefused>(&message)) {
    Refused(*trial, refused->reason);
    return;
  }
  if (std::holds_alternative<TResumeAgreed>(message) && trial->stage == TStage::Agreed) {
    // Copied out because Finish clears trials_, which leaves `trial` dangling.
    const TResumeDecision decision = trial->decision;
    const std::uint64_t peerReceived = trial->peerReceived;
    links_.Log("trial " + std::to_string(link) + " agreed");
    Finish(link);
    links_.Resume(link, decision, peerReceived);
  }
}

void TLinkRecovery::ProofArrived(TTrial& trial, const TResumeProof& proof) {
  if (!ProofHolds(game_.secret, PeerRole(trial.ownRole), trial.secret, game_.id, proof.proof)) {
    DropTrial(trial.id, "proof does not hold");
    return;
  }
  links_.Log("trial " + std::to_string(trial.id) + " proven");
  trial.stage = TStage::Proven;
  // The first proven trial is the opponent: the others are nobody's.
  std::vector<TLinkId> others;
  for (const TTrial& other : trials_)
    if (other.id != trial.id && other.stage == TStage::AwaitProof) others.push_back(other.id);
  // Copied before the drops: erasing an earlier trial shifts this one, and the reference no longer
  // names it.
  const TLinkId id = trial.id;
  for (const TLinkId other : others) DropTrial(other, "another proved the game");
  links_.Send(id, ownRequest_);
}

void TLinkRecovery::RequestArrived(TTrial& trial, const TResumeRequest& request) {
  // With 21 half-moves here and 20 there, exactly one turn message must be in flight; with equal
  // histories, or a longer one there, none.
  const TResumeDecision decision =
      DecideResume(ownRequest_, request, InFlight(request.received), game_.oneClock);
  if (!decision.resume) {
    // Sent while the link is still a trial; Finish then spares it, so it can go on as a new link.
    links_.Send(trial.id, TResumeRefused{decision.why});
    const TLinkId id = trial.id;
    links_.Log("trial " + std::to_string(id) + " refused here");
    Finish(id);
    links_.FallBack(id, decision.why);
    return;
  }
  trial.stage = TStage::Agreed;
  trial.decision = decision;
  trial.peerReceived = request.received;
  links_.Send(trial.id, TResumeAgreed{});
}

void TLinkRecovery::Refused(TTrial& trial, TRefusal why) {
  const TLinkId id = trial.id;
  links_.Log("trial " + std::to_string(id) + " refused by the peer");
  Finish(id);
  if (why == TRefusal::Cancel) {
    // Finish spared this link, so it has to be hung up here.
    links_.Drop(id);
    links_.GiveUp(TRecoveryEnd::PeerCancelled);
    return;
  }
  links_.FallBack(id, why);
}

void TLinkRecovery::Cancel() {
  if (done_) return;
  // Only a peer that has proven the game hears of it.
  for (const TTrial& trial : trials_)
    if (trial.stage != TStage::AwaitProof) links_.Send(trial.id, TResumeRefused{TRefusal::Cancel});
  links_.Log("cancelled");
  // Ids start at 1, so 0 spares no link. The refusals must go out before this, since it hangs up
  // on their links.
  Finish(0);
  links_.GiveUp(TRecoveryEnd::Cancelled);
}

// Setting done_ first makes later events return early. The kept trial leaves the list too, but its
// link is not dropped.
void TLinkRecovery::Finish(TLinkId keep) {
  done_ = true;
  if (attempting_) {
    attempting_ = false;
    links_.StopAttempt();
  }
  std::vector<TLinkId> others;
  for (const TTrial& trial : trials_)
    if (trial.id != keep) others.push_back(trial.id);
  trials_.clear();
  for (const TLinkId other : others) links_.Drop(other);
}

// If the peer has 10 of our 12 messages, 11 a move and 12 of another kind, the result is 1. A
// payload that does not parse counts as nothing.
int TLinkRecovery::InFlight(std::uint64_t peerReceived) const {
  int inFlight = 0;
  for (const TNumbered& kept : ledger_.Unconfirmed(peerReceived))
    if (const std::optional<TGameMessage> game = ParseGameMessage(kept.payload); game && IsTurnMessage(*game))
      ++inFlight;
  return inFlight;
}
