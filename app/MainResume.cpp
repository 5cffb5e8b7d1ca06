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
#include "app/MainResume.h"

#include <algorithm>
#include <variant>

#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include "core/DiagLog.h"
#include "game/SaveFiles.h"
#include "game/SavedGame.h"
#include "net/PortAndAddress.h"
#include "view/MoveAnimation.h"
#include "rules/Board.h"
#include "view/BoardView.h"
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

// ---- Hello, numbering and ids on a link ----

char TMainWindow::OwnRole() const { return connection ? RoleOn(*connection) : 'J'; }

void TMainWindow::SendResume(const TResumeMessage& message) {
  if (!connection) return;
  // Hello goes to any secured link; the rest only to a peer that said it.
  if (!resumeCapable_ && !std::holds_alternative<TResumeHello>(message)) return;
  const std::string payload = FormatResumeMessage(message);
  if (connection->SendResume(payload)) LogEvent("send", "resume " + payload.substr(0, 1));
  WatchWrites();
}

void TMainWindow::SayHello() {
  if (connection && connection->Protection() == TLinkProtection::Secure) SendResume(TResumeHello{});
}

void TMainWindow::ResetResumeState() {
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

void TMainWindow::SetRunningGameId(TGameId id) {
  gameId_ = std::move(id);
  gameSecret_ = connection ? GameSecret(connection->ResumeSecret(), gameId_) : std::vector<std::uint8_t>();
}

void TMainWindow::GameStartedOnLink() {
  if (!resumeCapable_ || !connection) return;
  // Both ends count the games started on this link alike and hold its
  // secret: the id and the game's secret need no message.
  ++gamesOnLink_;
  SetRunningGameId(DerivedGameId(connection->ResumeSecret(), gamesOnLink_));
  LogEvent("resume", "game " + std::to_string(gamesOnLink_) + " on this link");
}

void TMainWindow::KeepLinkLiveness() {
  if (!connection || !resumeCapable_ || Reconnecting()) return;
  // Heard from every second, a lost link shows within seconds while a game
  // runs, and the clocks go back to the last second it was heard; outside
  // a game a quiet spell is borne as on any secured link.
  const bool game = match && match->State() == TMatchState::Running;
  connection->SetLiveness(resumeHeartbeatMs, game ? resumeSilenceMs : connection->times.silenceMs);
}

std::string TMainWindow::NumberGameMessage(const std::string& payload) {
  return ledger_.Number(payload, match ? match->PeerMessagesTaken() : 0);
}

void TMainWindow::PlainGameMessageArrived(const std::string& payload) {
  // Counted like a numbered one, so that both ends number alike from the
  // first message of the link on.
  ledger_.Arrived(TNumbered{ledger_.Received() + 1, 0, payload});
}

void TMainWindow::ResumeMessageReceived(const std::string& payload) {
  const std::optional<TResumeMessage> parsed = ParseResumeMessage(payload);
  if (!parsed) {
    LogEvent("drop", "resume message that does not parse");
    return;
  }
  LogEvent("recv", "resume " + payload.substr(0, 1));
  // "C" counts only as the message right after the "I" of a load.
  const bool clocksMayCome = std::exchange(peerClocksMayCome_, false);
  std::visit(
      [this, clocksMayCome](const auto& message) {
        using T = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<T, TResumeHello>) {
          if (message.version >= kResumeVersion) HelloArrived();
        } else if constexpr (std::is_same_v<T, TResumeOffers>) {
          if (resumeCapable_) PeerInterruptedGames(message.tags);
        } else if constexpr (std::is_same_v<T, TNumbered>) {
          if (resumeCapable_) NumberedGameMessageArrived(message);
        } else if constexpr (std::is_same_v<T, TReceivedCount>) {
          if (resumeCapable_) ledger_.Confirmed(message.received);
        } else if constexpr (std::is_same_v<T, TLoadedGame>) {
          // The peer's load that came just before it runs under this name,
          // if it runs here.
          if (!resumeCapable_ || !std::exchange(peerLoadTaken_, false)) {
            LogEvent("drop", "game id of a load that does not run here");
            return;
          }
          if (match && match->State() == TMatchState::Running) peerClocksMayCome_ = true;
          GameLoadedByPeer(message);
        } else if constexpr (std::is_same_v<T, TResumeClocks>) {
          // Only right after the "I" of the peer's load that runs here.
          if (!clocksMayCome || !match || match->State() != TMatchState::Running) {
            LogEvent("drop", "clocks of a load that does not run here");
            return;
          }
          ContinueClocks(TKeptClocks{message.mode, message.limitSeconds, message.ownMs, message.opponentMs},
                         true);
        } else if constexpr (std::is_same_v<T, TResumeRefused>) {
          // A "cancel" on a restored link from a side that cancelled before
          // it heard our "Y": it saved the game and left, and so do we.
          if (restoredLink_ && message.reason == TRefusal::Cancel && match &&
              match->State() == TMatchState::Running) {
            LogEvent("resume", "peer cancelled after the restore");
            PeerCancelledRestore();
          }
        } else {
          // Proofs, requests and agreement belong to a wait for a lost link;
          // a restarted program proves its games by its list.
          LogEvent("drop", "resume message outside a restore");
        }
      },
      *parsed);
}

void TMainWindow::SendOwnOffers() {
  if (!connection) return;
  // Named so that only a side that holds a game's secret can tell it in the
  // list, and always as many, so that nobody learns how many there are.
  SendResume(TResumeOffers{Interrupted().OwnTags(OwnRole(), connection->ResumeSecret())});
}

void TMainWindow::HelloArrived() {
  if (resumeCapable_) return;
  resumeCapable_ = true;
  // The match pairs requests by the peer's acks from here on.
  if (match) match->SetNumbered(true);
  KeepLinkLiveness();
  SendOwnOffers();
}

void TMainWindow::NumberedGameMessageArrived(const TNumbered& message) {
  if (Reconnecting()) {
    // Nothing of a link that has not proved the game reaches the match.
    LogEvent("drop", "game message before the link was restored");
    return;
  }
  switch (ledger_.Arrived(message)) {
    case TGameLedger::TArrival::Duplicate:
      LogEvent("drop", "game message received before");
      return;
    case TGameLedger::TArrival::Gap:
      LogEvent("drop", "game message out of its order");
      return;
    case TGameLedger::TArrival::New:
      break;
  }
  ledger_.Confirmed(message.ack);
  ackOwed_ = true;
  if (const std::optional<TGameMessage> game = ParseGameMessage(message.payload)) {
    GameMessageReceived(*game, message.ack);
  } else {
    LogEvent("drop", "game message that does not parse");
    if (match) match->GameMessageNotUnderstood();
  }
}

void TMainWindow::SendOwedAck() {
  if (!ackOwed_ || !connection || Reconnecting()) return;
  ackOwed_ = false;
  SendResume(TReceivedCount{ledger_.Received()});
}

// ---- The links the recovery asks for ----

TMainWindow::TReconnect::~TReconnect() {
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

void TMainWindow::TReconnect::Listen() {
  auto made = std::make_unique<TConnection>(true, kRoleServer, nick, port, ip);
  made->secureUpgrade = true;
  made->identity = window.Identity();
  made->times = window.linkTimes;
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
  window.LogEvent("resume", "attempt listen " + port);
}

void TMainWindow::TReconnect::Dial() {
  auto made = std::make_unique<TConnection>(true, kRoleClient, nick, port, ip);
  // A restored link is always a secured one.
  made->secureUpgrade = true;
  made->identity = window.Identity();
  made->connectTimeoutMs = kRedialConnectMs;
  made->times = window.linkTimes;
  made->Start();
  attempt = std::move(made);
  window.LogEvent("resume", "attempt dial " + ip + " " + port);
}

void TMainWindow::TReconnect::StopAttempt() {
  if (!attempt) return;
  attempt->Terminate();
  if (!mapper) mapper = attempt->TakePortMapper();
  attempt.reset();
}

void TMainWindow::TReconnect::Send(TLinkId link, const TResumeMessage& message) {
  const auto found = trials.find(link);
  if (found == trials.end()) return;
  const std::string payload = FormatResumeMessage(message);
  if (found->second.link->SendResume(payload)) window.LogEvent("send", "resume " + payload.substr(0, 1));
}

void TMainWindow::TReconnect::Drop(TLinkId link) {
  std::unique_ptr<TConnection> dropped = TakeTrial(link);
  if (!dropped) return;
  // What was said last (a refusal) goes before the close.
  dropped->Flush();
  dropped->Disconnect(false);
}

void TMainWindow::TReconnect::Resume(TLinkId link, const TResumeDecision& decision,
                                     std::uint64_t peerReceived) {
  outcome = TOutcome{};
  outcome->kind = TOutcome::TKind::Resumed;
  outcome->link = link;
  outcome->decision = decision;
  outcome->peerReceived = peerReceived;
}

void TMainWindow::TReconnect::FallBack(TLinkId link, TRefusal why) {
  outcome = TOutcome{};
  outcome->kind = TOutcome::TKind::FellBack;
  outcome->link = link;
  outcome->why = why;
}

void TMainWindow::TReconnect::GiveUp(TRecoveryEnd end) {
  outcome = TOutcome{};
  outcome->end = end;
}

void TMainWindow::TReconnect::Log(std::string_view what) { window.LogEvent("resume", what); }

std::unique_ptr<TConnection> TMainWindow::TReconnect::TakeTrial(TLinkId link) {
  const auto found = trials.find(link);
  if (found == trials.end()) return nullptr;
  Retire(found->second.notifier);
  std::unique_ptr<TConnection> taken = std::move(found->second.link);
  trials.erase(found);
  return taken;
}

// ---- The link is lost ----

bool TMainWindow::StartReconnect() {
  if (!resumeCapable_ || !connection || !match || match->State() != TMatchState::Running || gameId_.empty() ||
      gameSecret_.empty() || board == nullptr)
    return false;
  const auto now = ReconnectNow();
  // The clocks go back to the moment the peer was last heard: the outage
  // costs nobody time, and the labels show it now rather than at the return.
  clockPanel->Freeze(connection->MillisSinceHeard());

  TRecoveryGame game;
  game.id = gameId_;
  game.secret = gameSecret_;
  for (const TSavedMove& move : SavedGameOf(*board, match->GameNumber(), match->GameDate()).moves)
    game.facts.longMoves.push_back(move.longText);
  game.facts.received = ledger_.Received();
  game.facts.sent = ledger_.Sent();
  const TClocks& clocks = clockPanel->Clocks();
  const int64_t clockNow = clockPanel->Now();
  if (clocks.Mode() == 1 || clocks.Mode() == 2) {
    game.facts.ownMs = std::max<int64_t>(0, clocks.OwnMsLeft(clockNow));
    game.facts.opponentMs =
        clocks.Mode() == 2 ? std::max<int64_t>(0, clocks.OpponentMsLeft(clockNow)) : game.facts.ownMs;
  }
  game.oneClock = clocks.Mode() == 1;

  auto state = std::make_unique<TReconnect>(*this);
  TReconnect& r = *state;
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
  r.recovery.emplace(std::move(game), ledger_, listens, now, times, r);
  r.timer = new QTimer(this);
  r.timer->setInterval(kReconnectBeatMs);
  connect(r.timer, &QTimer::timeout, this, &TMainWindow::ReconnectTick);
  reconnect_ = std::move(state);

  // The old link's object stays as the connection (nicks, address) until a
  // new one takes its place.
  StopWatching();
  dispatchTimer->stop();
  pendingMessages_.clear();
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
  LogEvent("resume", "lost");

  chat_->AddLine(Text("FMAIN_CHAT_LINK_LOST"), std::string());
  // The board waits: "Your move" goes until the game goes on.
  ApplyMatchView();
  ShowReconnectBanner();
  r.timer->start();
  ReconnectTick();
  return true;
}

std::chrono::steady_clock::time_point TMainWindow::ReconnectNow() const {
  return reconnectClock ? reconnectClock() : std::chrono::steady_clock::now();
}

void TMainWindow::ShowReconnectBanner() {
  if (!reconnect_) return;
  const int left = reconnect_->recovery->SecondsLeft(ReconnectNow());
  const QString text = FromUtf8(TextWithValue(Text("FMAIN_BANNER_RECONNECTING"), std::to_string(left)));
  if (reconnectBanner->isHidden()) {
    // Across the middle of the squares, which stay in view above and below.
    // (Either corner may be the top left one: the board turns with the
    // colour played.)
    const TBoardGeometry& geometry = boardView->geometry;
    const TPoint a8 = geometry.SquareCorner(1, 1, board->ownColour);
    const TPoint h1 = geometry.SquareCorner(8, 8, board->ownColour);
    const int side = geometry.squareSize * 8;
    const QRect squares(std::min(a8.x, h1.x), std::min(a8.y, h1.y), side, side);
    reconnectBanner->ShowOver(squares, text, FromUtf8(Text("FMAIN_BANNER_CANCEL")));
  } else {
    reconnectBanner->SetText(text);
  }
}

void TMainWindow::ReconnectTick() {
  if (!reconnect_) return;
  TReconnect& r = *reconnect_;
  const auto now = ReconnectNow();
  ShowReconnectBanner();
  r.recovery->Tick(now);
  if (ActOnReconnectOutcome({})) return;
  if (r.attempt) {
    if (r.attempt->connected.load(std::memory_order_acquire)) {
      std::unique_ptr<TConnection> made = std::move(r.attempt);
      if (!r.mapper) r.mapper = made->TakePortMapper();
      // A joiner's link is secured in its first reads; a host's already is.
      r.settling = std::move(made);
      r.settlingNotifier = new QSocketNotifier(r.settling->DataHandle(), QSocketNotifier::Read, this);
      connect(r.settlingNotifier, &QSocketNotifier::activated, this, &TMainWindow::SettleTrial);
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
    if (!reconnect_) return;
  }
  // Heartbeats keep the trials open while they settle.
  std::vector<TLinkId> ids;
  for (const auto& [id, trial] : r.trials) ids.push_back(id);
  for (const TLinkId id : ids) {
    if (!reconnect_) return;
    PollTrial(id);
  }
}

void TMainWindow::SettleTrial() {
  if (!reconnect_ || !reconnect_->settling) return;
  TReconnect& r = *reconnect_;
  const auto now = ReconnectNow();
  TPollResult result = r.settling->Poll();
  const TLinkProtection protection = r.settling->Protection();
  if (protection == TLinkProtection::Pending && !result.broken && !result.tampered) return;
  Retire(r.settlingNotifier);
  std::unique_ptr<TConnection> made = std::move(r.settling);
  if (protection != TLinkProtection::Secure || result.broken || result.tampered) {
    // Nothing that is not secured restores a game.
    LogEvent("resume", "link not secured: dropped");
    made->Disconnect(false);
    r.recovery->AttemptFailed(now);
    ActOnReconnectOutcome({});
    return;
  }
  const TLinkId id = r.recovery->NextLinkId();
  TReconnect::TTrialLink& trial = r.trials[id];
  trial.link = std::move(made);
  // Bytes are taken as soon as they arrive, not at the next beat.
  trial.notifier = new QSocketNotifier(trial.link->DataHandle(), QSocketNotifier::Read, this);
  connect(trial.notifier, &QSocketNotifier::activated, this, [this, id] { PollTrial(id); });
  const char role = RoleOn(*trial.link);
  const std::vector<std::uint8_t> secret = trial.link->ResumeSecret();
  r.recovery->LinkStands(role, secret, now);
  if (ActOnReconnectOutcome({})) return;
  // What came with the link is the trial's first word.
  TakeTrialMessages(id, std::move(result));
}

void TMainWindow::PollTrial(TLinkId id) {
  if (!reconnect_) return;
  const auto found = reconnect_->trials.find(id);
  if (found == reconnect_->trials.end()) return;
  TConnection& link = *found->second.link;
  link.KeepAlive();
  TakeTrialMessages(id, link.Poll());
}

void TMainWindow::TakeTrialMessages(TLinkId id, TPollResult result) {
  TReconnect& r = *reconnect_;
  const auto now = ReconnectNow();
  std::vector<TReceived> messages = std::move(result.messages);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const TReceived& message = messages[i];
    if (message.kind == TMessageKind::Resume) {
      if (const std::optional<TResumeMessage> parsed = ParseResumeMessage(message.text)) {
        LogEvent("recv", "trial resume " + message.text.substr(0, 1));
        if (const auto* offers = std::get_if<TResumeOffers>(&*parsed)) r.trials[id].offers = offers->tags;
        r.recovery->Received(id, *parsed);
      }
    } else if (message.kind == TMessageKind::Disconnect) {
      result.broken = true;
      break;
    } else if (message.kind != TMessageKind::Nick) {
      // Nobody's word counts before the game is proved.
      LogEvent("drop", "trial " + std::string(message.kind == TMessageKind::Chat ? "chat" : "game"));
    }
    if (r.outcome) {
      // What came after the last word of the trial belongs to the link
      // that goes on.
      ActOnReconnectOutcome(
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
  ActOnReconnectOutcome({});
}

bool TMainWindow::ActOnReconnectOutcome(std::vector<TReceived> rest) {
  if (!reconnect_ || !reconnect_->outcome) return false;
  const TReconnect::TOutcome outcome = *reconnect_->outcome;
  switch (outcome.kind) {
    case TReconnect::TOutcome::TKind::Resumed:
      FinishResume(outcome.link, outcome.decision, outcome.peerReceived, std::move(rest));
      break;
    case TReconnect::TOutcome::TKind::FellBack:
      FallBackOnThisLink(outcome.link, outcome.why, std::move(rest));
      break;
    case TReconnect::TOutcome::TKind::GaveUp:
      EndReconnect(outcome.end);
      break;
  }
  return true;
}

std::unique_ptr<TConnection> TMainWindow::TakeRestoredLink(TLinkId link) {
  TReconnect& r = *reconnect_;
  std::unique_ptr<TConnection> made = r.TakeTrial(link);
  // The router's mapping goes with the host's link that goes on.
  if (made && made->RoleText() == kRoleServer && r.mapper) made->portMapper = std::move(r.mapper);
  return made;
}

void TMainWindow::AdoptLink(std::unique_ptr<TConnection> made, std::vector<TReceived> rest) {
  StopWatching();
  connection = std::move(made);
  pendingMessages_ = std::move(rest);
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
  // The peer said hello on it and proved itself.
  resumeCapable_ = true;
  if (match) match->SetNumbered(true);
}

void TMainWindow::FinishResume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived,
                               std::vector<TReceived> rest) {
  TReconnect& r = *reconnect_;
  std::vector<std::string> chat = std::move(r.heldChat);
  AdoptLink(TakeRestoredLink(link), std::move(rest));
  CloseReconnect();
  // What the peer has not received goes again, exactly once.
  for (const std::string& again : ledger_.NotReceived(peerReceived)) {
    connection->SendResume(again);
    LogEvent("send", "resume G again");
  }
  ledger_.Confirmed(peerReceived);
  // The game goes on under this link's secret.
  SetRunningGameId(gameId_);
  gamesOnLink_ = 0;
  restoredLink_ = true;
  // The same player, perhaps under a new nick after a restart.
  SetElidedPlainText(opponentNickLabel, connection->opponentNick);
  clockPanel->Continue(decision.ownMs, decision.opponentMs, board->ownTurn);
  KeepLinkLiveness();
  for (const std::string& text : chat) connection->SendChat(text);
  LogEvent("resume", "resumed");
  chat_->AddLine(Text("FMAIN_CHAT_LINK_RESTORED"), std::string());
  ApplyMatchView();
  dispatchTimer->start();
  WatchConnection();
  WatchWrites();
  QTimer::singleShot(0, this, &TMainWindow::DispatchTick);
}

void TMainWindow::FallBackOnThisLink(TLinkId link, TRefusal why, std::vector<TReceived> rest) {
  TReconnect& r = *reconnect_;
  const auto trial = r.trials.find(link);
  const std::vector<std::string> offers =
      trial != r.trials.end() ? trial->second.offers : std::vector<std::string>();
  const std::vector<std::string> chat = std::move(r.heldChat);
  const std::string_view key =
      why == TRefusal::History ? "FMAIN_CHAT_RESUME_HISTORY" : "FMAIN_CHAT_RESUME_NO_GAME";
  LogEvent("resume", "fallback " + std::string(key));
  chat_->AddLine(Text(key), std::string());
  // The game is kept in a file, under the nick of the link that was lost.
  SaveInterruptedGame();
  AdoptLink(TakeRestoredLink(link), std::move(rest));
  CloseReconnect();
  if (match) match->Disconnected();
  if (board != nullptr) {
    board->localStarted = false;
    board->opponentStarted = false;
    board->ClearPosition(true);
  }
  dispatchTimer->stop();
  EnterIdleState();
  // A new link, shown as one: who is on it, and what its code is worth.
  AnnounceOpponent();
  // The hello of this link has been heard already.
  resumeCapable_ = true;
  if (match) match->SetNumbered(true);
  KeepLinkLiveness();
  for (const std::string& text : chat)
    if (connection) connection->SendChat(text);
  SendOwnOffers();
  if (!offers.empty()) PeerInterruptedGames(offers);
  WatchWrites();
  QTimer::singleShot(0, this, &TMainWindow::DispatchTick);
}

void TMainWindow::EndReconnect(TRecoveryEnd end) {
  if (!reconnect_) return;
  TReconnect& r = *reconnect_;
  StopWatching();
  dispatchTimer->stop();
  const std::string nick = r.opponentNick;
  CloseReconnect();
  const char* key = end == TRecoveryEnd::Cancelled       ? "FMAIN_CHAT_RESUME_CANCELLED"
                    : end == TRecoveryEnd::PeerCancelled ? "FMAIN_CHAT_RESUME_PEER_CANCELLED"
                                                         : "FMAIN_CHAT_RESUME_TIMEOUT";
  LogEvent("resume", end == TRecoveryEnd::Cancelled ? "cancelled" : std::string("fallback ") + key);
  chat_->AddLine(Text(key), std::string());
  // Saved while the match still holds the game; the nick of the link that
  // was lost names the file.
  if (connection) connection->opponentNick = nick;
  SaveInterruptedGame();
  if (connection) connection->Disconnect(false);
  ResetResumeState();
  EnterNotConnectedState();
  // Without a link in the end, the player is told as when a link breaks
  // outside a game; a Cancel was the player's own choice.
  if (end == TRecoveryEnd::TimeOut)
    OpenBox(this, Text("GLOBAL_MSG_TITLE_ERROR"), Text("FMAIN_MSG_CONNECTION_BROKE_DOWN"), TMsgIcon::Error);
  if (end == TRecoveryEnd::PeerCancelled)
    OpenBox(this, Text("GLOBAL_MSG_TITLE_WARINING"),
            TextWithValue(Text("FMAIN_MSG_OPPONENT_DISCONNECTED"), nick), TMsgIcon::Warning);
}

void TMainWindow::PeerCancelledRestore() {
  // The peer cancelled in the moment between its "Y" and ours: it saved the
  // game and left, and this side does as when an opponent leaves.
  StopWatching();
  if (connection) connection->Disconnect(false);
  chat_->AddLine(Text("FMAIN_CHAT_RESUME_PEER_CANCELLED"), std::string());
  OpponentDisconnected();
}

void TMainWindow::CloseReconnect() {
  // The wait is over, whichever way it ended: its beat, any attempt and
  // trial still under way and the banner go.
  reconnect_->timer->stop();
  reconnect_->timer->deleteLater();
  reconnect_.reset();
  reconnectBanner->hide();
}

void TMainWindow::CancelReconnectClick() { CancelReconnect(); }

void TMainWindow::CancelReconnect() {
  if (!reconnect_) return;
  reconnect_->recovery->Cancel();
  ActOnReconnectOutcome({});
}

void TMainWindow::HoldChatWhileReconnecting(const std::string& text) {
  if (!reconnect_) return;
  constexpr std::size_t kMaxHeldChat = 32;
  if (reconnect_->heldChat.size() < kMaxHeldChat) reconnect_->heldChat.push_back(text);
}
