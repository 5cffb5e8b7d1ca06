// Restoring a lost link and resuming its game without a click, between two
// copies of this program on a secured link: the hello, the numbering of game
// messages and the game's id on a link, and the wait for a lost link with its
// banner and Cancel. What is decided is decided in game/Resume.h and
// game/Recovery.h; this part makes and watches the links they ask for and
// tells the window what came of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>

#include "app/WindowServices.h"
#include "game/GameMessage.h"
#include "game/Recovery.h"
#include "game/Resume.h"
#include "game/SaveFiles.h"
#include "net/Connection.h"
#include "net/Identity.h"
#include "view/Dialogs.h"

class QWidget;
class TBanner;
class TChatPanel;
class TMatch;
class TMessagePump;

// What the restoring of a lost link asks of the window it sits in.
class TRestoreHost : public virtual TWindowServices {
 public:
  virtual ~TRestoreHost() = default;
  virtual std::shared_ptr<const TIdentityKey> Identity() = 0;
  // The match, while there is one.
  virtual TMatch* GameMatch() = 0;
  virtual void ApplyMatchView() = 0;
  // Where the banner goes: the squares of the board.
  virtual QRect BoardSquares() const = 0;
  // A link of the wait becomes the connection; `rest` is what it brought
  // after its last word of the wait, for the message pump.
  virtual void TakeLink(std::unique_ptr<TConnection> link, std::vector<TReceived> rest) = 0;
  // The link is lost during a game: the clocks go back to the moment the
  // peer was last heard and stop, and the game is given as it stands (its
  // moves and clocks). Nothing when there is no board.
  virtual std::optional<TRecoveryGame> GameAtLoss(int64_t millisSinceHeard) = 0;
  // The game goes on: the opponent's nick (perhaps a new one) and the clocks.
  virtual void ContinueAfterRestore(const TResumeDecision& decision) = 0;
  // The game was not restored, but the link stands: a new link, shown as one.
  virtual void StartOverOnLink() = 0;
  virtual void SaveInterruptedGame() = 0;
  virtual void EnterNotConnectedState() = 0;
  virtual void OpponentDisconnected() = 0;
  // The interrupted games: the peer's list, the peer's load of one that runs
  // here, and our own list as tags for `role` under the link's secret.
  virtual void PeerInterruptedGames(const std::vector<std::string>& tags) = 0;
  virtual void GameLoadedByPeer(const TLoadedGame& loaded) = 0;
  virtual std::vector<std::string> OwnOfferTags(char role, const std::vector<std::uint8_t>& linkSecret) = 0;
  // A numbered game message, new and in its order, for the match.
  virtual void GameMessageReceived(const TGameMessage& message, std::optional<std::uint64_t> peerAck) = 0;
  // The clocks the peer's load kept (the peer's side of them).
  virtual void ContinueClocks(const TKeptClocks& kept, bool mirrored) = 0;
};

class TLinkRestore {
 public:
  // Places the banner in `window`; chat lines go to `chat`. The window's
  // `pump` stops while the lost link is restored and runs again on the link
  // that goes on.
  TLinkRestore(QWidget& window, TRestoreHost& host, TChatPanel& chat, TMessagePump& pump);
  ~TLinkRestore();

  // How long a lost link is tried again; tests shorten it.
  std::chrono::milliseconds resumeLimit = kResumeLimit;
  // How long a new link has to settle the game before it is hung up on.
  std::chrono::milliseconds resumeAnswerWait{6000};
  // The time the wait for a lost link goes by (tests move it on).
  std::function<std::chrono::steady_clock::time_point()> reconnectClock;
  // The liveness of a link whose peer resumes games: a heartbeat every
  // second, and lost after this much silence while a game runs.
  int resumeHeartbeatMs = 1000;
  int resumeSilenceMs = 4000;
  // The times of the links made to restore a lost one.
  TLinkTimes linkTimes;

  // The banner shown while the link is being restored, with its Cancel.
  TBanner* Banner() const { return banner_; }

  // ---- On a link ----
  // The peer said hello on the current link.
  bool ResumeCapable() const { return resumeCapable_; }
  // 'H' on the host's side of the link, 'J' on the joiner's.
  char OwnRole() const;
  // The running game's id ("" when none is known) and its secret.
  const TGameId& RunningGameId() const { return gameId_; }
  const std::vector<std::uint8_t>& RunningGameSecret() const { return gameSecret_; }
  // The game that runs now has this id (a loaded one); it can be resumed
  // under the current link's secret.
  void SetRunningGameId(TGameId id);
  // The game is over (or another is loaded): its id goes with it.
  void ForgetRunningGame() { gameId_.clear(); }
  // Both ends count the games started on a link: the id follows.
  void GameStartedOnLink();
  // Sends one message under "/obn/"; nothing unless ResumeCapable().
  void SendResume(const TResumeMessage& message);
  // Hello on a secured link, once the peer's nick has come.
  void SayHello();
  // A new link: numbering and ids start afresh once its peer says hello.
  void Reset();
  // The heartbeat and the silence allowed follow whether a game runs.
  void KeepLinkLiveness();
  // Own game messages: numbered and kept until the peer confirms them;
  // SendGameMessage also sends (numbered to a peer that resumes games).
  std::string NumberGameMessage(const std::string& payload);
  bool SendGameMessage(const std::string& payload);
  // A game message of a peer that does not number them, counted alike.
  void PlainGameMessageArrived(const std::string& payload);
  // The peer's load was applied here: its "I" that follows names the game
  // only when the load runs (a load set aside for a crossing one of ours
  // is not played).
  void PeerLoadApplied(bool runsHere) { peerLoadTaken_ = runsHere; }
  // Everything under "/obn/".
  void ResumeMessageReceived(const std::string& payload);
  // Confirms the numbered game messages taken since the last confirmation.
  void SendOwedAck();

  // ---- The wait for a lost link ----
  // A lost link is being restored: the banner shows and the board waits.
  bool Reconnecting() const { return wait_ != nullptr; }
  // A lost link during a game of a resuming peer: the wait starts (false
  // when the game cannot be resumed).
  bool StartReconnect();
  // Cancel on the banner (or a disconnect meanwhile): the interrupted game
  // is saved, as without a restore.
  void CancelReconnect();
  // Chat typed meanwhile goes once the link stands again.
  void HoldChatWhileReconnecting(const std::string& text);

 private:
  struct TWait;
  using Clock = std::chrono::steady_clock;

  Clock::time_point Now() const;
  void HelloArrived();
  // "O" out: games are named by OfferTag on the wire.
  void SendOwnOffers();
  void NumberedGameMessageArrived(const TNumbered& message);
  void ShowBanner();
  void Tick();
  // Reads a trial link of the wait and hands what it says to the recovery.
  void PollTrial(TLinkId id);
  void TakeTrialMessages(TLinkId id, TPollResult result);
  // Reads the link an attempt has made until it is secured: then a trial.
  void SettleTrial();
  // Carries out the recovery's outcome, if it has come; `rest`: what the
  // link that goes on brought after its last word of the wait.
  bool ActOnOutcome(std::vector<TReceived> rest);
  std::unique_ptr<TConnection> TakeRestoredLink(TLinkId link);
  void AdoptLink(std::unique_ptr<TConnection> made, std::vector<TReceived> rest);
  void FinishResume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived,
                    std::vector<TReceived> rest);
  void FallBackOnThisLink(TLinkId link, TRefusal why, std::vector<TReceived> rest);
  void EndReconnect(TRecoveryEnd end);
  void PeerCancelledRestore();
  void CloseReconnect();

  QWidget& window_;
  TRestoreHost& host_;
  TChatPanel& chat_;
  TMessagePump& pump_;
  TBanner* banner_ = nullptr;
  std::unique_ptr<TWait> wait_;
  bool resumeCapable_ = false;
  // The link was restored by both sides' "Y": a "cancel" on it is the
  // peer's late refusal.
  bool restoredLink_ = false;
  // The game's id and its secret (GameSecret under the link it runs on).
  TGameId gameId_;
  std::vector<std::uint8_t> gameSecret_;
  std::uint64_t gamesOnLink_ = 0;
  // Own game messages kept until confirmed, and the peer's counted.
  TGameLedger ledger_;
  // Numbered game messages arrived that have not been confirmed yet.
  bool ackOwed_ = false;
  // The peer's last load runs here: its "I" names our game.
  bool peerLoadTaken_ = false;
  // ... and its "C" may follow.
  bool peerClocksMayCome_ = false;
};
