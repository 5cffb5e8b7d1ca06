// Restoring a lost link and resuming its game without a click, between two
// copies of this program on a secured link.
//
// Both sides say hello ("/obn/H1") once their link is secured; from then on
// each numbers its game messages and keeps them until the other confirms
// them, and each game started on the link gets an id that only the two ends
// can compute. When such a link is lost during a game (the peer's program
// ended without a word, the network dropped, the peer fell silent), neither
// side leaves the game: the clocks stop where the link was last heard, a
// banner over the board counts down with a Cancel button, the joiner dials
// the host's address again and the host listens on its port again. On the
// new link each side proves with the old link's resume secret that it played
// the game and says how far the game has come; if both agree, what the other
// has not received goes out again and the game goes on. A peer that cannot
// prove the game is hung up on and the wait goes on; a peer that proves it
// but holds another history, or a restarted program that holds only the
// saved game, takes the interrupted-game path on a fresh link. Cancel, or
// the time limit, takes that path without a link.
#include "app/MainResume.h"

#include <algorithm>
#include <variant>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/DiagLog.h"
#include "game/SaveFiles.h"
#include "game/SavedGame.h"
#include "rules/SachInteraction.h"
#include "rules/SachUnit.h"
#include "view/Banner.h"
#include "view/PlainText.h"

namespace {

static_assert(kResumeTag == kResumeLinkTag);

// How often the banner's countdown and the attempts are looked at.
constexpr int kReconnectBeatMs = 50;
// A listening host whose bind failed tries again after this long.
constexpr auto kListenRetry = std::chrono::seconds(1);
// A joiner's dial may take this long before the next one.
constexpr int kRedialConnectMs = 3000;

bool IsTurnMessage(const TGameMessage& message) {
  return std::holds_alternative<TMsgMove>(message) || std::holds_alternative<TMsgCastling>(message) ||
         std::holds_alternative<TMsgMovePassed>(message);
}

// "nogame", "proof", ... as the refusal says it on the wire.
std::string RefusalName(TRefusal why) { return FormatResumeMessage(TResumeRefused{why}).substr(2); }

}  // namespace

// ---- Hello, numbering and ids on a link ----

void TForm1::SendResume(const TResumeMessage& message) {
  if (!connection) return;
  // Hello goes to any secured link; the rest only to a peer that said it.
  if (!resumeCapable_ && !std::holds_alternative<TResumeHello>(message)) return;
  const std::string payload = FormatResumeMessage(message);
  if (connection->SendResume(payload)) LogEvent("send", "resume " + payload.substr(0, 1));
  WatchWrites();
}

void TForm1::SayHello() {
  if (connection && connection->Protection() == TLinkProtection::Secure) SendResume(TResumeHello{});
}

void TForm1::ResetResumeState() {
  resumeCapable_ = false;
  ackOwed_ = false;
  peerLoadTaken_ = false;
  peerClocksMayCome_ = false;
  ledger_.Reset();
  gameId_.clear();
  gameSecret_.clear();
  gamesOnLink_ = 0;
}

void TForm1::SetRunningGameId(TGameId id) {
  gameId_ = std::move(id);
  if (connection) gameSecret_ = connection->ResumeSecret();
}

void TForm1::GameStartedOnLink() {
  if (!resumeCapable_ || !connection) return;
  // Both ends count the games started on this link alike and hold its
  // secret: the id needs no message.
  ++gamesOnLink_;
  gameSecret_ = connection->ResumeSecret();
  gameId_ = DerivedGameId(gameSecret_, gamesOnLink_);
  LogEvent("resume", "game " + std::to_string(gamesOnLink_) + " on this link");
}

void TForm1::KeepLinkLiveness() {
  if (!connection || !resumeCapable_ || Reconnecting()) return;
  // Heard from every second, a lost link shows within seconds while a game
  // runs, and the clocks go back to the last second it was heard; outside
  // a game a quiet spell is borne as on any secured link.
  const bool game = match && match->State() == TMatchState::Running;
  connection->SetLiveness(resumeHeartbeatMs, game ? resumeSilenceMs : connection->times.silenceMs);
}

std::string TForm1::NumberGameMessage(const std::string& payload) {
  return ledger_.Number(payload, match ? match->PeerMessagesTaken() : 0);
}

void TForm1::PlainGameMessageArrived(const std::string& payload) {
  // Counted like a numbered one, so that both ends number alike from the
  // first message of the link on.
  ledger_.Arrived(TNumbered{ledger_.Received() + 1, 0, payload});
}

void TForm1::ResumeMessageReceived(const std::string& payload) {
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
          HelloArrived();
        } else if constexpr (std::is_same_v<T, TResumeOffers>) {
          if (reconnect_ && reconnect_->trying) {
            reconnect_->peerOffers = PeerOffersAsIds(message.games);
          } else if (!Reconnecting()) {
            PeerInterruptedGames(PeerOffersAsIds(message.games));
          }
        } else if constexpr (std::is_same_v<T, TNumbered>) {
          NumberedGameMessageArrived(message);
        } else if constexpr (std::is_same_v<T, TReceivedCount>) {
          ledger_.Confirmed(message.received);
        } else if constexpr (std::is_same_v<T, TGameIdMessage>) {
          // The peer's load that came just before it runs under this id,
          // if it runs here.
          if (Reconnecting() || !std::exchange(peerLoadTaken_, false)) {
            LogEvent("drop", "game id of a load that does not run here");
            return;
          }
          if (match && match->State() == TMatchState::Running) {
            SetRunningGameId(message.id);
            peerClocksMayCome_ = true;
          }
          GameResumedById(message.id);
        } else if constexpr (std::is_same_v<T, TResumeClocks>) {
          // Only right after the "I" of the peer's load that runs here.
          if (!clocksMayCome || !match || match->State() != TMatchState::Running) {
            LogEvent("drop", "clocks of a load that does not run here");
            return;
          }
          ContinueClocks(TKeptClocks{message.mode, message.limitSeconds, message.ownMs, message.opponentMs},
                         true);
        } else if constexpr (std::is_same_v<T, TResumeRequest>) {
          if (reconnect_ && reconnect_->trying) {
            reconnect_->peerRequest = message;
            TryToResume();
          } else {
            // No game of ours waits for this link.
            SendResume(TResumeRefused{TRefusal::NoGame});
          }
        } else if constexpr (std::is_same_v<T, TResumeRefused>) {
          if (reconnect_ && reconnect_->trying) ResumeRefused(message.reason, false);
        }
      },
      *parsed);
}

void TForm1::SendOwnOffers() {
  if (!connection) return;
  // Named so that only a side that holds a game can tell it in the list.
  const std::vector<std::uint8_t> secret = connection->ResumeSecret();
  std::vector<TOfferedId> games = OwnInterruptedGames();
  for (TOfferedId& game : games) game.id = OfferTag(secret, game.id);
  SendResume(TResumeOffers{std::move(games)});
}

std::vector<TOfferedId> TForm1::PeerOffersAsIds(const std::vector<TOfferedId>& tagged) const {
  if (!connection) return {};
  const std::vector<std::uint8_t> secret = connection->ResumeSecret();
  std::vector<TGameId> own;
  for (const TInterruptedGame& game : InterruptedGamesWithIds(startFolder / kInterruptedFolder))
    own.push_back(game.id.id);
  if (!gameId_.empty()) own.push_back(gameId_);
  // Of the peer's list, the games this side holds too, by their ids; the
  // others mean nothing here.
  std::vector<TOfferedId> games;
  for (const TOfferedId& game : tagged)
    for (const TGameId& id : own)
      if (OfferTag(secret, id) == game.id) {
        games.push_back({id, game.interruptedAt});
        break;
      }
  return games;
}

void TForm1::HelloArrived() {
  if (resumeCapable_) return;
  resumeCapable_ = true;
  // The match pairs requests by the peer's acks from here on.
  if (match) match->SetNumbered(true);
  KeepLinkLiveness();
  SendOwnOffers();
  if (reconnect_ && reconnect_->trying) SendResumeRequest();
}

void TForm1::NumberedGameMessageArrived(const TNumbered& message) {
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

void TForm1::SendOwedAck() {
  if (!ackOwed_ || !connection || Reconnecting()) return;
  ackOwed_ = false;
  SendResume(TReceivedCount{ledger_.Received()});
}

// ---- The link is lost ----

bool TForm1::StartReconnect() {
  if (!resumeCapable_ || !connection || !match || match->State() != TMatchState::Running || gameId_.empty() ||
      gameSecret_.empty() || board == nullptr)
    return false;
  const auto now = std::chrono::steady_clock::now();
  // The clocks go back to the moment the peer was last heard: the outage
  // costs nobody time.
  const int64_t lossMs = ClockNow() - connection->MillisSinceHeard();
  clocks.Stop(lossMs);
  Timer3->stop();
  KeepClockFields();

  auto state = std::make_unique<TReconnect>(now, resumeLimit);
  TReconnect& r = *state;
  r.listens = match->IsServer();  // the broken link has forgotten its role
  r.nick = connection->nick;
  r.port = connection->port;
  r.ip = connection->ip;
  r.opponentNick = connection->opponentNick;
  r.facts.id = gameId_;
  for (const TSavedMove& move : SavedGameOf(*board, match->GameNumber(), match->GameDate()).moves)
    r.facts.longMoves.push_back(move.longText);
  r.facts.received = ledger_.Received();
  r.facts.sent = ledger_.Sent();
  const int64_t clockNow = ClockNow();
  if (clocks.Mode() == 1 || clocks.Mode() == 2) {
    r.facts.ownMs = std::max<int64_t>(0, clocks.OwnMsLeft(clockNow));
    r.facts.opponentMs =
        clocks.Mode() == 2 ? std::max<int64_t>(0, clocks.OpponentMsLeft(clockNow)) : r.facts.ownMs;
  }
  r.timer = new QTimer(this);
  r.timer->setInterval(kReconnectBeatMs);
  connect(r.timer, &QTimer::timeout, this, &TForm1::ReconnectTick);
  reconnect_ = std::move(state);

  // The old link's object stays as the connection (nicks, address) until a
  // new one stands.
  StopWatching();
  Timer1->stop();
  pendingMessages_.clear();
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
  LogEvent("resume", "lost");
  if (r.listens) Listen();

  AddChatLine(Text("FMAIN_CHAT_LINK_LOST"), std::string());
  ShowReconnectBanner();
  r.timer->start();
  ReconnectTick();
  return true;
}

void TForm1::ShowReconnectBanner() {
  if (!reconnect_) return;
  const int left = reconnect_->schedule.SecondsLeft(std::chrono::steady_clock::now());
  const QString text = FromUtf8(TextWithValue(Text("FMAIN_BANNER_RECONNECTING"), std::to_string(left)));
  if (Panel_spojenie->isHidden()) {
    // Across the middle of the squares, which stay in view above and below.
    // (Either corner may be the top left one: the board turns with the
    // colour played.)
    const TBod a8 = SquareCorner(*board, 1, 1);
    const TBod h1 = SquareCorner(*board, 8, 8);
    const int side = board->squareSize * 8;
    const QRect squares(std::min(a8.x, h1.x), std::min(a8.y, h1.y), side, side);
    Panel_spojenie->ShowOver(squares, text, FromUtf8(Text("FMAIN_BANNER_CANCEL")));
  } else {
    Panel_spojenie->SetText(text);
  }
}

void TForm1::Listen() {
  TReconnect& r = *reconnect_;
  auto made = std::make_unique<TPripojenie>(true, kRoleServer, r.nick, r.port, r.ip);
  made->secureUpgrade = true;
  made->times = linkTimes;
  // The router's mapping goes with every listener in turn, and comes back
  // from one that could not listen: a host whose port was held for a moment
  // must still be reachable from outside once it has it again. It is asked
  // for anew each time (the end of a link removes it).
  if (!r.mapper && connection) r.mapper = connection->TakePortMapper();
  std::uint16_t number = 0;
  if (r.mapper && ParsePort(r.port, number)) {
    made->portMapper = std::move(r.mapper);
    made->portMapper->Map(number);
  }
  made->Start();
  r.attempt = std::move(made);
  LogEvent("resume", "attempt listen " + r.port);
}

void TForm1::Dial() {
  TReconnect& r = *reconnect_;
  auto made = std::make_unique<TPripojenie>(true, kRoleClient, r.nick, r.port, r.ip);
  // A restored link is always a secured one.
  made->secureUpgrade = true;
  made->connectTimeoutMs = kRedialConnectMs;
  made->times = linkTimes;
  made->Start();
  r.attempt = std::move(made);
  LogEvent("resume", "attempt dial " + r.ip + " " + r.port);
}

void TForm1::ReconnectTick() {
  if (!reconnect_) return;
  TReconnect& r = *reconnect_;
  const auto now = std::chrono::steady_clock::now();
  ShowReconnectBanner();
  if (r.schedule.Expired(now)) {
    EndReconnect(TReconnectEnd::TimeOut);
    return;
  }
  if (r.trying) {
    // A new link that has not settled the game in time is no good.
    if (now - r.triedSince >= resumeAnswerWait) {
      LogEvent("resume", "no answer on the new link");
      DropTriedLink();
    }
    return;
  }
  if (r.attempt) {
    if (r.attempt->connected.load(std::memory_order_acquire)) {
      AdoptAttempt();
      return;
    }
    if (r.attempt->RoleText().empty() && r.attempt->Finished()) {
      if (!r.mapper) r.mapper = r.attempt->TakePortMapper();
      r.attempt.reset();
      if (r.listens) r.nextAttempt = now + kListenRetry;
    }
    return;
  }
  if (now < r.nextAttempt) return;
  if (r.listens) {
    Listen();
  } else {
    Dial();
    if (const auto next = r.schedule.NextAttempt(now)) r.nextAttempt = *next;
  }
}

void TForm1::AdoptAttempt() {
  TReconnect& r = *reconnect_;
  StopWatching();
  connection = std::move(r.attempt);
  r.trying = true;
  r.triedSince = std::chrono::steady_clock::now();
  r.ownRequestSent = false;
  r.peerRequest.reset();
  r.peerOffers.clear();
  resumeCapable_ = false;
  ackOwed_ = false;
  pendingMessages_.clear();
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
  LogEvent("resume", "link stands");
  Timer1->start();
  WatchConnection();
  QTimer::singleShot(0, this, &TForm1::Timer1Timer);
}

void TForm1::SendResumeRequest() {
  TReconnect& r = *reconnect_;
  if (r.ownRequestSent || !connection) return;
  const char ownRole = connection->RoleText() == kRoleServer ? 'H' : 'J';
  r.ownRequest = MakeResumeRequest(r.facts, gameSecret_, ownRole, connection->ResumeSecret());
  SendResume(r.ownRequest);
  r.ownRequestSent = true;
  TryToResume();
}

void TForm1::TryToResume() {
  TReconnect& r = *reconnect_;
  if (!r.ownRequestSent || !r.peerRequest || !connection) return;
  const char peerRole = connection->RoleText() == kRoleServer ? 'J' : 'H';
  int inFlight = 0;
  for (const TNumbered& kept : ledger_.Unconfirmed(r.peerRequest->received))
    if (const std::optional<TGameMessage> game = ParseGameMessage(kept.payload); game && IsTurnMessage(*game))
      ++inFlight;
  const TResumeDecision decision = DecideResume(r.ownRequest, *r.peerRequest, gameSecret_, peerRole,
                                                connection->ResumeSecret(), inFlight, clocks.Mode() == 1);
  if (decision.resume) {
    FinishResume(decision);
    return;
  }
  SendResume(TResumeRefused{decision.why});
  ResumeRefused(decision.why, true);
}

void TForm1::FinishResume(const TResumeDecision& decision) {
  TReconnect& r = *reconnect_;
  const std::uint64_t peerReceived = r.peerRequest->received;
  // What the peer has not received goes again, exactly once.
  for (const std::string& again : ledger_.NotReceived(peerReceived)) {
    connection->SendResume(again);
    LogEvent("send", "resume G again");
  }
  ledger_.Confirmed(peerReceived);
  // The game goes on under this link's secret.
  gameSecret_ = connection->ResumeSecret();
  gamesOnLink_ = 0;
  std::vector<std::string> chat = std::move(r.heldChat);
  CloseReconnect();
  // The same player, perhaps under a new nick after a restart.
  SetElidedPlainText(Label_nick_protihrac, connection->opponentNick);
  clocks.Continue(decision.ownMs, decision.opponentMs, board->ownTurn, ClockNow());
  if (clocks.Running()) {
    ShowClockLabels({true, true});
    ArmTimer3();
  }
  KeepLinkLiveness();
  for (const std::string& text : chat) connection->SendChat(text);
  WatchWrites();
  LogEvent("resume", "resumed");
  AddChatLine(Text("FMAIN_CHAT_LINK_RESTORED"), std::string());
  ApplyMatchView();
}

void TForm1::ResumeRefused(TRefusal why, bool decidedHere) {
  TReconnect& r = *reconnect_;
  LogEvent("resume", std::string(decidedHere ? "refused " : "peer refused ") + RefusalName(why));
  if (why == TRefusal::Cancel) {
    EndReconnect(TReconnectEnd::PeerCancelled);
    return;
  }
  // Our opponent is on this link when it proved the game, or when it is a
  // restarted program that still holds the game's save (its id, which only
  // the two players know, is among its interrupted games).
  const bool proven = r.peerRequest &&
                      ProofHolds(gameSecret_, connection->RoleText() == kRoleServer ? 'J' : 'H',
                                 connection->ResumeSecret(), r.peerRequest->id, r.peerRequest->proof) &&
                      r.peerRequest->id == gameId_;
  const bool holdsIt = std::any_of(r.peerOffers.begin(), r.peerOffers.end(),
                                   [this](const TOfferedId& offered) { return offered.id == gameId_; });
  if (!proven && !holdsIt) {
    // Somebody else: hung up on, and the wait goes on.
    DropTriedLink();
    return;
  }
  FallBackOnThisLink(why == TRefusal::History ? "FMAIN_CHAT_RESUME_HISTORY" : "FMAIN_CHAT_RESUME_NO_GAME");
}

void TForm1::DropTriedLink() {
  TReconnect& r = *reconnect_;
  StopWatching();
  Timer1->stop();
  if (connection) connection->Disconnect();
  r.trying = false;
  resumeCapable_ = false;
  pendingMessages_.clear();
  pendingAt_ = 0;
  pendingEnd_ = TPendingEnd::None;
  LogEvent("resume", "link dropped");
  const auto now = std::chrono::steady_clock::now();
  if (r.listens) {
    r.nextAttempt = now;
  } else if (const auto next = r.schedule.NextAttempt(now)) {
    r.nextAttempt = std::max(r.nextAttempt, *next);
  }
}

void TForm1::FallBackOnThisLink(std::string_view why) {
  TReconnect& r = *reconnect_;
  const std::vector<TOfferedId> offers = r.peerOffers;
  const std::vector<std::string> chat = std::move(r.heldChat);
  LogEvent("resume", "fallback " + std::string(why));
  AddChatLine(Text(why), std::string());
  // The game is kept in a file, and the link goes on as a new one.
  SaveInterruptedGame();
  CloseReconnect();
  const bool capable = resumeCapable_;
  if (match) match->Disconnected();
  if (board != nullptr) {
    board->localStarted = false;
    board->opponentStarted = false;
    board->ClearPosition(true);
  }
  Timer1->stop();
  EnterIdleState();
  SetElidedPlainText(Label_nick_protihrac, connection ? connection->opponentNick : std::string());
  // The hello of this link has been heard already.
  resumeCapable_ = capable;
  if (match) match->SetNumbered(capable);
  KeepLinkLiveness();
  for (const std::string& text : chat)
    if (connection) connection->SendChat(text);
  SendOwnOffers();
  PeerInterruptedGames(offers);
}

void TForm1::EndReconnect(TReconnectEnd end) {
  if (!reconnect_) return;
  TReconnect& r = *reconnect_;
  if (r.trying && connection) {
    if (end == TReconnectEnd::Cancelled) SendResume(TResumeRefused{TRefusal::Cancel});
    connection->Disconnect();
  }
  StopWatching();
  Timer1->stop();
  const std::string nick = r.opponentNick;
  CloseReconnect();
  const char* key = end == TReconnectEnd::Cancelled       ? "FMAIN_CHAT_RESUME_CANCELLED"
                    : end == TReconnectEnd::PeerCancelled ? "FMAIN_CHAT_RESUME_PEER_CANCELLED"
                                                          : "FMAIN_CHAT_RESUME_TIMEOUT";
  LogEvent("resume", end == TReconnectEnd::Cancelled ? "cancelled" : std::string("fallback ") + key);
  AddChatLine(Text(key), std::string());
  // Saved while the match still holds the game; the nick of the link that
  // was lost names the file.
  if (connection) connection->opponentNick = nick;
  SaveInterruptedGame();
  ResetResumeState();
  EnterNotConnectedState();
  // Without a link in the end, the player is told as when a link breaks
  // outside a game; a Cancel was the player's own choice.
  if (end == TReconnectEnd::TimeOut)
    OpenBox(this, Text("GLOBAL_MSG_TITLE_ERROR"), Text("FMAIN_MSG_CONNECTION_BROKE_DOWN"), TMsgIcon::Error);
  if (end == TReconnectEnd::PeerCancelled)
    OpenBox(this, Text("GLOBAL_MSG_TITLE_WARINING"),
            TextWithValue(Text("FMAIN_MSG_OPPONENT_DISCONNECTED"), nick), TMsgIcon::Warning);
}

void TForm1::CloseReconnect() {
  // The wait is over, whichever way it ended: its beat, any attempt still
  // under way and the banner go.
  reconnect_->timer->stop();
  reconnect_->timer->deleteLater();
  reconnect_.reset();
  Panel_spojenie->hide();
}

void TForm1::Panel_spojenieClick() { EndReconnect(TReconnectEnd::Cancelled); }

void TForm1::HoldChatWhileReconnecting(const std::string& text) {
  if (!reconnect_) return;
  constexpr std::size_t kMaxHeldChat = 32;
  if (reconnect_->heldChat.size() < kMaxHeldChat) reconnect_->heldChat.push_back(text);
}

void TForm1::TriedLinkEnded() {
  if (!reconnect_) return;
  LogEvent("resume", "new link ended");
  DropTriedLink();
}
