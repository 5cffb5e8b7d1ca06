// Restoring a game over a new link after its link was lost, between two
// copies of Morvane (the messages, proof and decision are in game/Resume.h).
//
// The side that hosted listens on its port again for the whole wait; the
// joiner dials the host's address on the redial schedule. Every link that
// stands during the wait is a trial: it may be the opponent, or anybody who
// reached the port. On a trial each side first says hello and its proof
// ("P") and nothing else; messages from a trial whose proof has not checked
// are ignored, whatever they say. A trial whose proof fails is hung up on;
// one that says nothing of use within the answer wait too. Meanwhile the
// host goes on listening, so a stranger that holds a trial open cannot keep
// the opponent out: the first trial to prove itself wins and the others are
// hung up on.
//
// Once the peer's proof has checked, each side sends its request ("R": counts,
// hashes, clocks), decides from the two requests, and says "Y" or "F why".
// The game goes on only when both have said "Y"; a refusal on either side
// brings both to the same fallback, and a "cancel" from a side that has not
// yet heard the other's "Y" ends the game on both (the window handles the
// one that comes after its own resume).
//
// A restarted program (it holds the game only as an interrupted game) does
// not restore anything: on a new link it lists its games ("O"), each named by
// a tag only a holder of the game's secret can tell. A trial whose list names
// the game proves that the peer played it; the game is then saved as
// interrupted here and the trial goes on as a new link, where both sides are
// offered the game.
//
// Nothing here touches a socket, a window or a clock: the owner reports link
// events, messages and the time, and carries out what TRecoveryLinks asks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/Resume.h"

// A trial link, named by the recovery when it stands.
using TLinkId = std::uint64_t;

// What a side knows of the game it restores.
struct TRecoveryGame {
  TGameId id;
  std::vector<std::uint8_t> secret;  // GameSecret of the game
  TResumeFacts facts;                // what the game was at the loss
  bool oneClock = false;             // one clock for both (a limit for every move)
};

enum class TRecoveryEnd : std::uint8_t {
  Cancelled,      // the player cancelled
  PeerCancelled,  // the opponent, proven, cancelled
  TimeOut,        // the limit came
};

// What the recovery asks of its owner. None of these calls back into the
// recovery; Resume, FallBack and GiveUp come last, after which the recovery
// is done and may be destroyed.
class TRecoveryLinks {
 public:
  virtual ~TRecoveryLinks() = default;
  // Host: listen on the port for one link; report LinkStands or AttemptFailed.
  virtual void Listen() = 0;
  // Joiner: dial the host once; report LinkStands or AttemptFailed.
  virtual void Dial() = 0;
  // Ends a listen or dial still under way, without a report.
  virtual void StopAttempt() = 0;
  virtual void Send(TLinkId link, const TResumeMessage& message) = 0;
  // Hangs up on a trial, without a word; no LinkEnded follows.
  virtual void Drop(TLinkId link) = 0;
  // The game goes on over `link`: what the peer has not received (it has
  // `peerReceived` of ours) goes again, the clocks go on from the decision's.
  virtual void Resume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived) = 0;
  // The peer played the game but it cannot go on: the game is saved as
  // interrupted and `link` goes on as a new link.
  virtual void FallBack(TLinkId link, TRefusal why) = 0;
  // No link: the game is saved as interrupted.
  virtual void GiveUp(TRecoveryEnd end) = 0;
  // A line for the diagnostic log.
  virtual void Log(std::string_view what) = 0;
};

class TLinkRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  struct TTimes {
    std::chrono::milliseconds limit = kResumeLimit;
    // How long a trial may take to prove itself and agree.
    std::chrono::milliseconds answerWait{6000};
    // A host whose listener failed (the port held) tries again after this.
    std::chrono::milliseconds listenRetry{1000};
    // Trials open at once; a new one beyond it hangs up on the oldest that
    // has not proven itself.
    std::size_t maxTrials = 4;
  };

  // `listens`: this side hosted the lost link. `ledger`: the game's own
  // numbered messages, which must outlive the recovery.
  TLinkRecovery(TRecoveryGame game, const TGameLedger& ledger, bool listens, Clock::time_point lost,
                TTimes times, TRecoveryLinks& links);

  // The beat: the limit, the answer wait of trials, the next attempt.
  void Tick(Clock::time_point now);
  // The listen or dial under way ended without a link.
  void AttemptFailed(Clock::time_point now);
  // The listen or dial under way made a secured link: a trial. `ownRole` is
  // 'H' or 'J', `linkSecret` the new link's resume secret.
  TLinkId LinkStands(char ownRole, std::vector<std::uint8_t> linkSecret, Clock::time_point now);
  void Received(TLinkId link, const TResumeMessage& message);
  // A trial ended from the other side (closed, broken).
  void LinkEnded(TLinkId link, Clock::time_point now);
  // The player cancels: a proven peer is told.
  void Cancel();

  // The id the next LinkStands gives, for an owner that files the link
  // under it before the recovery speaks on it.
  TLinkId NextLinkId() const { return nextId_; }
  bool Done() const { return done_; }
  std::size_t Trials() const { return trials_.size(); }
  // Whole seconds left until the limit, for the banner.
  int SecondsLeft(Clock::time_point now) const { return schedule_.SecondsLeft(now); }

 private:
  enum class TStage : std::uint8_t {
    AwaitProof,  // our hello and proof sent; the peer has proven nothing
    Proven,      // the peer's proof checked; our R sent
    Agreed,      // both R in, our Y sent
  };
  struct TTrial {
    TLinkId id = 0;
    char ownRole = 'H';
    std::vector<std::uint8_t> secret;
    Clock::time_point since;
    TStage stage = TStage::AwaitProof;
    TResumeDecision decision;
    std::uint64_t peerReceived = 0;
  };

  TTrial* Find(TLinkId link);
  void Remove(TLinkId link);
  void DropTrial(TLinkId link, std::string_view why);
  void ProofArrived(TTrial& trial, const TResumeProof& proof);
  void RequestArrived(TTrial& trial, const TResumeRequest& request);
  void Refused(TTrial& trial, TRefusal why);
  // Ends the wait: every other trial and any attempt go first.
  void Finish(TLinkId keep);
  int InFlight(std::uint64_t peerReceived) const;
  void Attempt(Clock::time_point now);

  TRecoveryGame game_;
  const TGameLedger& ledger_;
  bool listens_;
  TTimes times_;
  TRecoveryLinks& links_;
  TRedialSchedule schedule_;
  TResumeRequest ownRequest_;
  std::vector<TTrial> trials_;
  TLinkId nextId_ = 1;
  bool attempting_ = false;
  Clock::time_point nextAttempt_;
  bool done_ = false;
};
