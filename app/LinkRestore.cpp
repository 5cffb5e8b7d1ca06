// Restoring a lost link and resuming its game without a click, between two
// copies of this program on a secured link.
//
// Both sides say hello ("/obn/V2") once their link is secured; from then on
// each numbers its game messages and keeps them until the other confirms
// them, and each game started on the link gets an id and a secret that only
// the two ends can compute. When such a link is lost during a game (the
// peer's program ended without a word, the network dropped, the peer fell
// silent), neither side leaves the game: the clocks stop where the link was
// last heard, a banner over the board counts down with a Cancel button, and
// the recovery (game/Recovery.h) decides everything else: the joiner dials
// the host's address again, the host listens on its port for the whole wait,
// and every link that stands meanwhile is a trial that must prove the game
// before anything of it is said or taken. This file makes and watches the
// links the recovery asks for and carries out its one outcome: the game goes
// on, or it is saved as interrupted with the trial going on as a new link,
// or it is saved with no link.
#include "app/LinkRestore.h"

#include <algorithm>
#include <map>
#include <variant>

#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include "app/ChatPanel.h"
#include "app/MessagePump.h"
#include "core/Translation.h"
#include "game/Match.h"
#include "net/PortAndAddress.h"
#include "view/Banner.h"
#include "view/PlainText.h"

namespace {

static_assert(kResumeTag == kResumeLinkTag);

// How often the banner's countdown, the attempts and the trials are looked at.
constexpr int kReconnectBeatMs = 50;
// A joiner's dial may take this long before the next one.
constexpr int kRedialConnectMs = 3000;

char RoleOn(const TConnection& link) { return link.RoleText() == kRoleServer ? 'H' : 'J'; }

// A notifier whose link goes: it watches nothing more at once, and goes
// itself from the event loop (it may be the one whose signal runs now).
void Retire(QSocketNotifier*& notifier) {
  if (notifier == nullptr) return;
  notifier->setEnabled(false);
  notifier->deleteLater();
  notifier = nullptr;
}

}  // namespace

// The wait for a lost link, while it lasts: the links the recovery asks for,
// made and watched here.
struct TLinkRestore::TWait final : TRecoveryLinks {
  explicit TWait(TLinkRestore& owner) : owner(owner) {}
  ~TWait() override;

  // What the recovery asks for. The outcome is only noted here: the part
  // acts on it once the recovery's call has returned.
  void Listen() override;
  void Dial() override;
  void StopAttempt() override;
  void Send(TLinkId link, const TResumeMessage& message) override;
  void Drop(TLinkId link) override;
  void Resume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived) override;
  void FallBack(TLinkId link, TRefusal why) override;
  void GiveUp(TRecoveryEnd end) override;
  void Log(std::string_view what) override;

  struct TTrialLink {
    std::unique_ptr<TConnection> link;
    QSocketNotifier* notifier = nullptr;
    // The peer's "O" on this link, for the offer after a fallback.
    std::vector<std::string> offers;
  };
  struct TOutcome {
    enum class TKind : std::uint8_t { Resumed, FellBack, GaveUp } kind = TKind::GaveUp;
    TLinkId link = 0;
    TResumeDecision decision;
    std::uint64_t peerReceived = 0;
    TRefusal why = TRefusal::NoGame;
    TRecoveryEnd end = TRecoveryEnd::TimeOut;
  };

  // Takes a trial out of the wait (its notifier goes).
  std::unique_ptr<TConnection> TakeTrial(TLinkId link);

  TLinkRestore& owner;
  // How to reach the peer again: this side listens again (it was the host)
  // or dials the host's address.
  std::string nick;
  std::string port;
  std::string ip;
  std::string opponentNick;
  // A listen or dial under way, and one that has made a link that is not
  // yet secured (a joiner's, in its first reads).
  std::unique_ptr<TConnection> attempt;
  std::unique_ptr<TConnection> settling;
  QSocketNotifier* settlingNotifier = nullptr;
  // The host's mapping of its port on the home router, between listeners.
  std::unique_ptr<TPortMapper> mapper;
  std::map<TLinkId, TTrialLink> trials;
  std::optional<TLinkRecovery> recovery;
  std::optional<TOutcome> outcome;
  // Chat typed meanwhile, sent once the link stands again.
  std::vector<std::string> heldChat;
  // Beats the recovery and the banner's countdown.
  QTimer* timer = nullptr;
};

TLinkRestore::TLinkRestore(QWidget& window, TRestoreHost& host, TChatPanel& chat, TMessagePump& pump)
    : window_(window), host_(host), chat_(chat), pump_(pump) {
  // Over the board while a lost link is restored.
  banner_ = new TBanner(&window);
  QObject::connect(banner_, &TBanner::clicked, &window, [this] { CancelReconnect(); });
}

// Whatever the wait still holds goes with the part.
TLinkRestore::~TLinkRestore() = default;

// ---- Hello, numbering and ids on a link ----

char TLinkRestore::OwnRole() const {
  const TConnection* connection = host_.CurrentConnection();
  return connection ? RoleOn(*connection) : 'J';
}

void TLinkRestore::SendResume(const TResumeMessage& message) {
  TConnection* connection = host_.CurrentConnection();
  if (!connection) return;
  // Hello goes to any secured link; the rest only to a peer that said it.
  if (!resumeCapable_ && !std::holds_alternative<TResumeHello>(message)) return;
  const std::string payload = FormatResumeMessage(message);
  if (connection->SendResume(payload)) host_.LogEvent("send", "resume " + payload.substr(0, 1));
  pump_.WatchWrites();
}

void TLinkRestore::SayHello() {
  const TConnection* connection = host_.CurrentConnection();
  if (connection && connection->Protection() == TLinkProtection::Secure) SendResume(TResumeHello{});
}

void TLinkRestore::Reset() {
  resumeCapable_ = false;
  ackOwed_ = false;
  peerLoadTaken_ = false;
  peerClocksMayCome_ = false;
  restoredLink_ = false;
  ledger_.Reset();
  gameId_.clear();
  gameSecret_.clear();
  gamesOnLink_ = 0;
}

void TLinkRestore::SetRunningGameId(TGameId id) {
  gameId_ = std::move(id);
  const TConnection* connection = host_.CurrentConnection();
  gameSecret_ = connection ? GameSecret(connection->ResumeSecret(), gameId_) : std::vector<std::uint8_t>();
}

void TLinkRestore::GameStartedOnLink() {
  const TConnection* connection = host_.CurrentConnection();
  if (!resumeCapable_ || !connection) return;
  // Both ends count the games started on this link alike and hold its
  // secret: the id and the game's secret need no message.
  ++gamesOnLink_;
  SetRunningGameId(DerivedGameId(connection->ResumeSecret(), gamesOnLink_));
  host_.LogEvent("resume", "game " + std::to_string(gamesOnLink_) + " on this link");
}

void TLinkRestore::KeepLinkLiveness() {
  TConnection* connection = host_.CurrentConnection();
  if (!connection || !resumeCapable_ || Reconnecting()) return;
  // Heard from every second, a lost link shows within seconds while a game
  // runs, and the clocks go back to the last second it was heard; outside
  // a game a quiet spell is borne as on any secured link.
  const TMatch* match = host_.GameMatch();
  const bool game = match && match->State() == TMatchState::Running;
  connection->SetLiveness(resumeHeartbeatMs, game ? resumeSilenceMs : connection->times.silenceMs);
}

std::string TLinkRestore::NumberGameMessage(const std::string& payload) {
  const TMatch* match = host_.GameMatch();
  return ledger_.Number(payload, match ? match->PeerMessagesTaken() : 0);
}

bool TLinkRestore::SendGameMessage(const std::string& payload) {
  TConnection* connection = host_.CurrentConnection();
  if (!connection) return false;
  // Every game message of a link is counted; a peer that resumes games
  // gets it numbered, and it is kept until the peer confirms it.
  const std::string numbered = NumberGameMessage(payload);
  if (resumeCapable_) return connection->SendResume(numbered);
  ledger_.Confirmed(ledger_.Sent());  // nothing to send again without resuming
  return connection->SendGame(payload);
}

void TLinkRestore::PlainGameMessageArrived(const std::string& payload) {
  // Counted like a numbered one, so that both ends number alike from the
  // first message of the link on.
  ledger_.Arrived(TNumbered{ledger_.Received() + 1, 0, payload});
}

void TLinkRestore::ResumeMessageReceived(const std::string& payload) {
  const std::optional<TResumeMessage> parsed = ParseResumeMessage(payload);
  if (!parsed) {
    host_.LogEvent("drop", "resume message that does not parse");
    return;
  }
  host_.LogEvent("recv", "resume " + payload.substr(0, 1));
  // "C" counts only as the message right after the "I" of a load.
  const bool clocksMayCome = std::exchange(peerClocksMayCome_, false);
  TMatch* match = host_.GameMatch();
  std::visit(
      [this, clocksMayCome, match](const auto& message) {
        using T = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<T, TResumeHello>) {
          if (message.version >= kResumeVersion) HelloArrived();
        } else if constexpr (std::is_same_v<T, TResumeOffers>) {
          if (resumeCapable_) host_.PeerInterruptedGames(message.tags);
        } else if constexpr (std::is_same_v<T, TNumbered>) {
          if (resumeCapable_) NumberedGameMessageArrived(message);
        } else if constexpr (std::is_same_v<T, TReceivedCount>) {
          if (resumeCapable_) ledger_.Confirmed(message.received);
        } else if constexpr (std::is_same_v<T, TLoadedGame>) {
          // The peer's load that came just before it runs under this name,
          // if it runs here.
          if (!resumeCapable_ || !std::exchange(peerLoadTaken_, false)) {
            host_.LogEvent("drop", "game id of a load that does not run here");
            return;
          }
          if (match && match->State() == TMatchState::Running) peerClocksMayCome_ = true;
          host_.GameLoadedByPeer(message);
        } else if constexpr (std::is_same_v<T, TResumeClocks>) {
          // Only right after the "I" of the peer's load that runs here.
          if (!clocksMayCome || !match || match->State() != TMatchState::Running) {
            host_.LogEvent("drop", "clocks of a load that does not run here");
            return;
          }
          host_.ContinueClocks(
              TKeptClocks{message.mode, message.limitSeconds, message.ownMs, message.opponentMs}, true);
        } else if constexpr (std::is_same_v<T, TResumeRefused>) {
          // A "cancel" on a restored link from a side that cancelled before
          // it heard our "Y": it saved the game and left, and so do we.
          if (restoredLink_ && message.reason == TRefusal::Cancel && match &&
              match->State() == TMatchState::Running) {
            host_.LogEvent("resume", "peer cancelled after the restore");
            PeerCancelledRestore();
          }
        } else {
          // Proofs, requests and agreement belong to a wait for a lost link;
          // a restarted program proves its games by its list.
          host_.LogEvent("drop", "resume message outside a restore");
        }
      },
      *parsed);
}

void TLinkRestore::SendOwnOffers() {
  const TConnection* connection = host_.CurrentConnection();
  if (!connection) return;
  // Named so that only a side that holds a game's secret can tell it in the
  // list, and always as many, so that nobody learns how many there are.
  SendResume(TResumeOffers{host_.OwnOfferTags(OwnRole(), connection->ResumeSecret())});
}

void TLinkRestore::HelloArrived() {
  if (resumeCapable_) return;
  resumeCapable_ = true;
  // The match pairs requests by the peer's acks from here on.
  if (TMatch* match = host_.GameMatch()) match->SetNumbered(true);
  KeepLinkLiveness();
  SendOwnOffers();
}

void TLinkRestore::NumberedGameMessageArrived(const TNumbered& message) {
  if (Reconnecting()) {
    // Nothing of a link that has not proved the game reaches the match.
    host_.LogEvent("drop", "game message before the link was restored");
    return;
  }
  switch (ledger_.Arrived(message)) {
    case TGameLedger::TArrival::Duplicate:
      host_.LogEvent("drop", "game message received before");
      return;
    case TGameLedger::TArrival::Gap:
      host_.LogEvent("drop", "game message out of its order");
      return;
    case TGameLedger::TArrival::New:
      break;
  }
  ledger_.Confirmed(message.ack);
  ackOwed_ = true;
  if (const std::optional<TGameMessage> game = ParseGameMessage(message.payload)) {
    host_.GameMessageReceived(*game, message.ack);
  } else {
    host_.LogEvent("drop", "game message that does not parse");
    if (TMatch* match = host_.GameMatch()) match->GameMessageNotUnderstood();
  }
}

void TLinkRestore::SendOwedAck() {
  if (!ackOwed_ || host_.CurrentConnection() == nullptr || Reconnecting()) return;
  ackOwed_ = false;
  SendResume(TReceivedCount{ledger_.Received()});
}

// ---- The links the recovery asks for ----

TLinkRestore::TWait::~TWait() {
  // Whatever the wait still holds goes with it, closed without a word:
  // notifiers before their sockets. A router mapping no link took is
  // removed by its mapper's end.
  StopAttempt();
  Retire(settlingNotifier);
  if (settling) settling->Disconnect(false);
  for (auto& [id, trial] : trials) {
    Retire(trial.notifier);
    trial.link->Disconnect(false);
  }
}

void TLinkRestore::TWait::Listen() {
  auto made = std::make_unique<TConnection>(true, kRoleServer, nick, port, ip);
  made->secureUpgrade = true;
  made->identity = owner.host_.Identity();
  made->times = owner.linkTimes;
  // The router's mapping goes with every listener in turn, and comes back
  // from one that could not listen or that made a trial: a host whose port
  // was held for a moment must still be reachable from outside once it has
  // it again. It is asked for anew each time (the end of a link removes it).
  if (const std::optional<std::uint16_t> number = ParsePort(port); mapper && number) {
    made->portMapper = std::move(mapper);
    made->portMapper->Map(*number);
  }
  made->Start();
  attempt = std::move(made);
  owner.host_.LogEvent("resume", "attempt listen " + port);
}

void TLinkRestore::TWait::Dial() {
  auto made = std::make_unique<TConnection>(true, kRoleClient, nick, port, ip);
  // A restored link is always a secured one.
  made->secureUpgrade = true;
  made->identity = owner.host_.Identity();
  made->connectTimeoutMs = kRedialConnectMs;
  made->times = owner.linkTimes;
  made->Start();
  attempt = std::move(made);
  owner.host_.LogEvent("resume", "attempt dial " + ip + " " + port);
}

void TLinkRestore::TWait::StopAttempt() {
  if (!attempt) return;
  attempt->Terminate();
  if (!mapper) mapper = attempt->TakePortMapper();
  attempt.reset();
}

void TLinkRestore::TWait::Send(TLinkId link, const TResumeMessage& message) {
  const auto found = trials.find(link);
  if (found == trials.end()) return;
  const std::string payload = FormatResumeMessage(message);
  if (found->second.link->SendResume(payload)) owner.host_.LogEvent("send", "resume " + payload.substr(0, 1));
}

void TLinkRestore::TWait::Drop(TLinkId link) {
  std::unique_ptr<TConnection> dropped = TakeTrial(link);
  if (!dropped) return;
  // What was said last (a refusal) goes before the close.
  dropped->Flush();
  dropped->Disconnect(false);
}

void TLinkRestore::TWait::Resume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived) {
  outcome = TOutcome{};
  outcome->kind = TOutcome::TKind::Resumed;
  outcome->link = link;
  outcome->decision = decision;
  outcome->peerReceived = peerReceived;
}

void TLinkRestore::TWait::FallBack(TLinkId link, TRefusal why) {
  outcome = TOutcome{};
  outcome->kind = TOutcome::TKind::FellBack;
  outcome->link = link;
  outcome->why = why;
}

void TLinkRestore::TWait::GiveUp(TRecoveryEnd end) {
  outcome = TOutcome{};
  outcome->end = end;
}

void TLinkRestore::TWait::Log(std::string_view what) { owner.host_.LogEvent("resume", what); }

std::unique_ptr<TConnection> TLinkRestore::TWait::TakeTrial(TLinkId link) {
  const auto found = trials.find(link);
  if (found == trials.end()) return nullptr;
  Retire(found->second.notifier);
  std::unique_ptr<TConnection> taken = std::move(found->second.link);
  trials.erase(found);
  return taken;
}

// ---- The link is lost ----

bool TLinkRestore::StartReconnect() {
  TConnection* connection = host_.CurrentConnection();
  const TMatch* match = host_.GameMatch();
  // A link found over ICE has no address to call again: a new one takes two
  // new codes, and the game is offered again on it as an interrupted one.
  if (!resumeCapable_ || !connection || connection->OverGivenStream() || !match ||
      match->State() != TMatchState::Running || gameId_.empty() || gameSecret_.empty())
    return false;
  const auto now = Now();
  std::optional<TRecoveryGame> game = host_.GameAtLoss(connection->MillisSinceHeard());
  if (!game) return false;
  game->id = gameId_;
  game->secret = gameSecret_;
  game->facts.received = ledger_.Received();
  game->facts.sent = ledger_.Sent();

  auto state = std::make_unique<TWait>(*this);
  TWait& r = *state;
  r.nick = connection->nick;
  r.port = connection->port;
  r.ip = connection->ip;
  r.opponentNick = connection->opponentNick;
  // The broken link has forgotten its role: the match has not.
  const bool listens = match->IsServer();
  if (listens) r.mapper = connection->TakePortMapper();
  TLinkRecovery::TTimes times;
  times.limit = resumeLimit;
  times.answerWait = resumeAnswerWait;
  r.recovery.emplace(std::move(*game), ledger_, listens, now, times, r);
  r.timer = new QTimer(&window_);
  r.timer->setInterval(kReconnectBeatMs);
  QObject::connect(r.timer, &QTimer::timeout, &window_, [this] { Tick(); });
  wait_ = std::move(state);

  // The old link's object stays as the connection (nicks, address) until a
  // new one takes its place.
  pump_.Stop();
  host_.LogEvent("resume", "lost");

  chat_.AddLine(host_.Text("FMAIN_CHAT_LINK_LOST"), std::string());
  // The board waits: "Your move" goes until the game goes on.
  host_.ApplyMatchView();
  ShowBanner();
  r.timer->start();
  Tick();
  return true;
}

std::chrono::steady_clock::time_point TLinkRestore::Now() const {
  return reconnectClock ? reconnectClock() : std::chrono::steady_clock::now();
}

void TLinkRestore::ShowBanner() {
  if (!wait_) return;
  const int left = wait_->recovery->SecondsLeft(Now());
  const QString text = FromUtf8(TextWithValue(host_.Text("FMAIN_BANNER_RECONNECTING"), std::to_string(left)));
  if (banner_->isHidden()) {
    // Across the middle of the squares, which stay in view above and below.
    // (Either corner may be the top left one: the board turns with the
    // colour played.)
    banner_->ShowOver(host_.BoardSquares(), text, FromUtf8(host_.Text("FMAIN_BANNER_CANCEL")));
  } else {
    banner_->SetText(text);
  }
}

void TLinkRestore::Tick() {
  if (!wait_) return;
  TWait& r = *wait_;
  const auto now = Now();
  ShowBanner();
  r.recovery->Tick(now);
  if (ActOnOutcome({})) return;
  if (r.attempt) {
    if (r.attempt->connected.load(std::memory_order_acquire)) {
      std::unique_ptr<TConnection> made = std::move(r.attempt);
      if (!r.mapper) r.mapper = made->TakePortMapper();
      // A joiner's link is secured in its first reads; a host's already is.
      r.settling = std::move(made);
      r.settlingNotifier = new QSocketNotifier(r.settling->DataHandle(), QSocketNotifier::Read, &window_);
      QObject::connect(r.settlingNotifier, &QSocketNotifier::activated, &window_, [this] { SettleTrial(); });
      SettleTrial();
      return;
    }
    if (r.attempt->RoleText().empty() && r.attempt->Finished()) {
      if (!r.mapper) r.mapper = r.attempt->TakePortMapper();
      r.attempt.reset();
      r.recovery->AttemptFailed(now);
    }
  }
  if (r.settling) {
    SettleTrial();
    if (!wait_) return;
  }
  // Heartbeats keep the trials open while they settle.
  std::vector<TLinkId> ids;
  for (const auto& [id, trial] : r.trials) ids.push_back(id);
  for (const TLinkId id : ids) {
    if (!wait_) return;
    PollTrial(id);
  }
}

void TLinkRestore::SettleTrial() {
  if (!wait_ || !wait_->settling) return;
  TWait& r = *wait_;
  const auto now = Now();
  TPollResult result = r.settling->Poll();
  const TLinkProtection protection = r.settling->Protection();
  if (protection == TLinkProtection::Pending && !result.broken && !result.tampered) return;
  Retire(r.settlingNotifier);
  std::unique_ptr<TConnection> made = std::move(r.settling);
  if (protection != TLinkProtection::Secure || result.broken || result.tampered) {
    // Nothing that is not secured restores a game.
    host_.LogEvent("resume", "link not secured: dropped");
    made->Disconnect(false);
    r.recovery->AttemptFailed(now);
    ActOnOutcome({});
    return;
  }
  const TLinkId id = r.recovery->NextLinkId();
  TWait::TTrialLink& trial = r.trials[id];
  trial.link = std::move(made);
  // Bytes are taken as soon as they arrive, not at the next beat.
  trial.notifier = new QSocketNotifier(trial.link->DataHandle(), QSocketNotifier::Read, &window_);
  QObject::connect(trial.notifier, &QSocketNotifier::activated, &window_, [this, id] { PollTrial(id); });
  const char role = RoleOn(*trial.link);
  const std::vector<std::uint8_t> secret = trial.link->ResumeSecret();
  r.recovery->LinkStands(role, secret, now);
  if (ActOnOutcome({})) return;
  // What came with the link is the trial's first word.
  TakeTrialMessages(id, std::move(result));
}

void TLinkRestore::PollTrial(TLinkId id) {
  if (!wait_) return;
  const auto found = wait_->trials.find(id);
  if (found == wait_->trials.end()) return;
  TConnection& link = *found->second.link;
  link.KeepAlive();
  TakeTrialMessages(id, link.Poll());
}

void TLinkRestore::TakeTrialMessages(TLinkId id, TPollResult result) {
  TWait& r = *wait_;
  const auto now = Now();
  std::vector<TReceived> messages = std::move(result.messages);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const TReceived& message = messages[i];
    if (message.kind == TMessageKind::Resume) {
      if (const std::optional<TResumeMessage> parsed = ParseResumeMessage(message.text)) {
        host_.LogEvent("recv", "trial resume " + message.text.substr(0, 1));
        if (const auto* offers = std::get_if<TResumeOffers>(&*parsed)) r.trials[id].offers = offers->tags;
        r.recovery->Received(id, *parsed);
      }
    } else if (message.kind == TMessageKind::Disconnect) {
      result.broken = true;
      break;
    } else if (message.kind != TMessageKind::Nick) {
      // Nobody's word counts before the game is proved.
      host_.LogEvent("drop", "trial " + std::string(message.kind == TMessageKind::Chat ? "chat" : "game"));
    }
    if (r.outcome) {
      // What came after the last word of the trial belongs to the link
      // that goes on.
      ActOnOutcome(
          std::vector<TReceived>(messages.begin() + static_cast<std::ptrdiff_t>(i) + 1, messages.end()));
      return;
    }
    if (!r.trials.contains(id)) return;  // hung up on
  }
  if (result.broken || result.tampered) {
    std::unique_ptr<TConnection> ended = r.TakeTrial(id);
    if (ended) ended->Disconnect(false);
    r.recovery->LinkEnded(id, now);
  }
  ActOnOutcome({});
}

bool TLinkRestore::ActOnOutcome(std::vector<TReceived> rest) {
  if (!wait_ || !wait_->outcome) return false;
  const TWait::TOutcome outcome = *wait_->outcome;
  switch (outcome.kind) {
    case TWait::TOutcome::TKind::Resumed:
      FinishResume(outcome.link, outcome.decision, outcome.peerReceived, std::move(rest));
      break;
    case TWait::TOutcome::TKind::FellBack:
      FallBackOnThisLink(outcome.link, outcome.why, std::move(rest));
      break;
    case TWait::TOutcome::TKind::GaveUp:
      EndReconnect(outcome.end);
      break;
  }
  return true;
}

std::unique_ptr<TConnection> TLinkRestore::TakeRestoredLink(TLinkId link) {
  TWait& r = *wait_;
  std::unique_ptr<TConnection> made = r.TakeTrial(link);
  // The router's mapping goes with the host's link that goes on.
  if (made && made->RoleText() == kRoleServer && r.mapper) made->portMapper = std::move(r.mapper);
  return made;
}

void TLinkRestore::AdoptLink(std::unique_ptr<TConnection> made, std::vector<TReceived> rest) {
  host_.TakeLink(std::move(made), std::move(rest));
  // The peer said hello on it and proved itself.
  resumeCapable_ = true;
  if (TMatch* match = host_.GameMatch()) match->SetNumbered(true);
}

void TLinkRestore::FinishResume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived,
                                std::vector<TReceived> rest) {
  TWait& r = *wait_;
  std::vector<std::string> chat = std::move(r.heldChat);
  AdoptLink(TakeRestoredLink(link), std::move(rest));
  CloseReconnect();
  TConnection& connection = *host_.CurrentConnection();
  // What the peer has not received goes again, exactly once.
  for (const std::string& again : ledger_.NotReceived(peerReceived)) {
    connection.SendResume(again);
    host_.LogEvent("send", "resume G again");
  }
  ledger_.Confirmed(peerReceived);
  // The game goes on under this link's secret.
  SetRunningGameId(gameId_);
  gamesOnLink_ = 0;
  restoredLink_ = true;
  // The same player, perhaps under a new nick after a restart, and the
  // clocks where both sides agreed.
  host_.ContinueAfterRestore(decision);
  KeepLinkLiveness();
  for (const std::string& text : chat) connection.SendChat(text);
  host_.LogEvent("resume", "resumed");
  chat_.AddLine(host_.Text("FMAIN_CHAT_LINK_RESTORED"), std::string());
  host_.ApplyMatchView();
  pump_.Start();
  pump_.WatchWrites();
  pump_.TickSoon();
}

void TLinkRestore::FallBackOnThisLink(TLinkId link, TRefusal why, std::vector<TReceived> rest) {
  TWait& r = *wait_;
  const auto trial = r.trials.find(link);
  const std::vector<std::string> offers =
      trial != r.trials.end() ? trial->second.offers : std::vector<std::string>();
  const std::vector<std::string> chat = std::move(r.heldChat);
  const std::string_view key =
      why == TRefusal::History ? "FMAIN_CHAT_RESUME_HISTORY" : "FMAIN_CHAT_RESUME_NO_GAME";
  host_.LogEvent("resume", "fallback " + std::string(key));
  chat_.AddLine(host_.Text(key), std::string());
  // The game is kept in a file, under the nick of the link that was lost.
  host_.SaveInterruptedGame();
  AdoptLink(TakeRestoredLink(link), std::move(rest));
  CloseReconnect();
  // A new link, shown as one: who is on it, and what its code is worth.
  host_.StartOverOnLink();
  // The hello of this link has been heard already.
  resumeCapable_ = true;
  if (TMatch* match = host_.GameMatch()) match->SetNumbered(true);
  KeepLinkLiveness();
  for (const std::string& text : chat)
    if (TConnection* connection = host_.CurrentConnection()) connection->SendChat(text);
  SendOwnOffers();
  if (!offers.empty()) host_.PeerInterruptedGames(offers);
  pump_.WatchWrites();
  pump_.TickSoon();
}

void TLinkRestore::EndReconnect(TRecoveryEnd end) {
  if (!wait_) return;
  TWait& r = *wait_;
  pump_.Stop();
  const std::string nick = r.opponentNick;
  CloseReconnect();
  const char* key = end == TRecoveryEnd::Cancelled       ? "FMAIN_CHAT_RESUME_CANCELLED"
                    : end == TRecoveryEnd::PeerCancelled ? "FMAIN_CHAT_RESUME_PEER_CANCELLED"
                                                         : "FMAIN_CHAT_RESUME_TIMEOUT";
  host_.LogEvent("resume", end == TRecoveryEnd::Cancelled ? "cancelled" : std::string("fallback ") + key);
  chat_.AddLine(host_.Text(key), std::string());
  // Saved while the match still holds the game; the nick of the link that
  // was lost names the file.
  TConnection* connection = host_.CurrentConnection();
  if (connection) connection->opponentNick = nick;
  host_.SaveInterruptedGame();
  if (connection) connection->Disconnect(false);
  Reset();
  host_.EnterNotConnectedState();
  // Without a link in the end, the player is told as when a link breaks
  // outside a game; a Cancel was the player's own choice.
  if (end == TRecoveryEnd::TimeOut)
    host_.ShowBox(&window_, host_.Text("GLOBAL_MSG_TITLE_ERROR"),
                  host_.Text("FMAIN_MSG_CONNECTION_BROKE_DOWN"), TMsgIcon::Error);
  if (end == TRecoveryEnd::PeerCancelled)
    host_.ShowBox(&window_, host_.Text("GLOBAL_MSG_TITLE_WARINING"),
                  TextWithValue(host_.Text("FMAIN_MSG_OPPONENT_DISCONNECTED"), nick), TMsgIcon::Warning);
}

void TLinkRestore::PeerCancelledRestore() {
  // The peer cancelled in the moment between its "Y" and ours: it saved the
  // game and left, and this side does as when an opponent leaves.
  pump_.StopWatching();
  if (TConnection* connection = host_.CurrentConnection()) connection->Disconnect(false);
  chat_.AddLine(host_.Text("FMAIN_CHAT_RESUME_PEER_CANCELLED"), std::string());
  host_.OpponentDisconnected();
}

void TLinkRestore::CloseReconnect() {
  // The wait is over, whichever way it ended: its beat, any attempt and
  // trial still under way and the banner go.
  wait_->timer->stop();
  wait_->timer->deleteLater();
  wait_.reset();
  banner_->hide();
}

void TLinkRestore::CancelReconnect() {
  if (!wait_) return;
  wait_->recovery->Cancel();
  ActOnOutcome({});
}

void TLinkRestore::HoldChatWhileReconnecting(const std::string& text) {
  if (!wait_) return;
  constexpr std::size_t kMaxHeldChat = 32;
  if (wait_->heldChat.size() < kMaxHeldChat) wait_->heldChat.push_back(text);
}
