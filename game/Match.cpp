// The match: states, start requests, moves, draw offers, resignations and
// every end of a game, with the points and the record for saved games.
#include "game/Match.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "rules/SquareName.h"

namespace {

// Chat line when a received move cannot be played on the local board.
constexpr std::string_view kChatOutOfStep = "FMAIN_CHAT_MOVE_OUT_OF_STEP";
// Chat line when the two sides' ends of a game crossed on the wire.
constexpr std::string_view kChatEndsCrossed = "FMAIN_CHAT_GAME_ENDS_CROSSED";
// Chat line when the opponent reports an end of the game that the local board
// does not show.
constexpr std::string_view kChatClaimOutOfStep = "FMAIN_CHAT_END_OUT_OF_STEP";
// Chat line when the opponent has not taken the own loaded game in time.
constexpr std::string_view kChatLoadNotTaken = "FMAIN_CHAT_LOAD_NOT_TAKEN";
// Chat line on the client when both loaded at once and the server's load won.
constexpr std::string_view kChatLoadsCrossed = "FMAIN_CHAT_LOADS_CROSSED";
// Chat line, once per connection, when a game message does not parse.
constexpr std::string_view kChatNotUnderstood = "FMAIN_CHAT_GAME_MESSAGE_NOT_UNDERSTOOD";

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// How each kind of end is shown and scored.
struct TMatch::TEndRow {
  std::string_view chat;
  std::string_view box;  // empty: no message box
  int32_t ownPoints;
  int32_t opponentPoints;
  bool chatWithNick = false;
  bool chatAfterResult = false;
};

const TMatch::TEndRow& TMatch::Row(TEnd end) {
  static const TEndRow rows[] = {
      {"FMAIN_CHAT_YOU_ARE_IN_CHESSMATE", "FMAIN_MSG_YOU_ARE_IN_CHESSMATE", 0, 1},
      {"FMAIN_CHAT_CHESSMATE_FROM_YOU", "FMAIN_MSG_CHESSMATE_FROM_YOU", 1, 0},
      {"FMAIN_CHAT_TWO_KINGS", "FMAIN_MSG_TWO_KINGS", 1, 1},
      {"FMAIN_CHAT_STALEMATE", "FMAIN_MSG_STALEMATE", 1, 1},
      {"FMAIN_CHAT_THREE_TIMES_SAME_POSITION", "FMAIN_MSG_THREE_TIMES_SAME_POSITION", 1, 1},
      {"FMAIN_CHAT_50_MOVES", "FMAIN_MSG_50_MOVES", 1, 1},
      {"FMAIN_CHAT_DRAW", "", 1, 1},
      {"FMAIN_CHAT_YOUR_RESIGN", "", 0, 1, false, true},
      {"FMAIN_CHAT_OPPONENT_SURRENDER", "", 1, 0, true},
      {"FMAIN_CHAT_NO_MOVE_FROM_CHESS", "FMAIN_MSG_NO_MOVE_FROM_CHESS", 0, 1},
      {"FMAIN_CHAT_WIN_OPPONENT_NOT_MOVED_FROM_CHESS", "", 1, 0},
      {"FMAIN_CHAT_MY_TIME_RUN_OUT", "FMAIN_MSG_MY_TIME_RUN_OUT", 0, 1},
      {"FMAIN_CHAT_OPPONENT_TIME_RUN_OUT", "FMAIN_MSG_OPPONENT_TIME_RUN_OUT", 1, 0},
  };
  return rows[static_cast<size_t>(end)];
}

// ---- What the window reads ----

TMatchState TMatch::State() const {
  if (!connected_) return TMatchState::NotConnected;
  if (localStarted_) return opponentStarted_ ? TMatchState::Running : TMatchState::Waiting;
  return opponentStarted_ ? TMatchState::Asked : TMatchState::Idle;
}

bool TMatch::CanMoveNow() const { return connected_ && GameRunning() && board_.ownTurn && !showing_; }

TMatchView TMatch::View() const {
  TMatchView view;
  view.score = std::to_string(scores_.own) + " : " + std::to_string(scores_.opponent);
  if (!connected_) return view;
  view.createAndJoin = false;
  view.disconnect = true;
  view.game = true;
  view.messageLine = true;
  view.nicks = true;
  view.moveList = true;
  view.exportMoves = anyGameStarted_;
  switch (State()) {
    case TMatchState::Waiting:
      view.gamePicture = TGamePicture::Cancel;
      break;
    case TMatchState::Running:
      view.gamePicture = TGamePicture::Resign;
      view.draw = true;
      view.saveGame = timeMode_ == 0;
      view.turnNotice = board_.ownTurn && !showing_;
      break;
    default:  // idle, or asked by the opponent, which looks the same
      view.gamePicture = TGamePicture::Start;
      // Nothing to save before the first game (or a loaded score).
      view.saveGame = anyGameStarted_ || gameNumber_ > 0 || scores_.own != 0 || scores_.opponent != 0;
      view.loadGame = true;
      view.gameSettings = server_;
      view.colourChoice = server_ && nextTerms_.serverChoosesColours;
      break;
  }
  return view;
}

void TMatch::SetRecord(int32_t gameNumber, std::string date, std::string timeControl) {
  gameNumber_ = std::max(0, gameNumber);
  gameDate_ = std::move(date);
  timeControl_ = std::move(timeControl);
}

// ---- Connection ----

void TMatch::Connected(bool server, std::string ownNick, std::string opponentNick) {
  connected_ = true;
  server_ = server;
  ownNick_ = std::move(ownNick);
  opponentNick_ = std::move(opponentNick);
  ForgetLinkState();
  scores_ = {};
  gameNumber_ = 0;
  anyGameStarted_ = false;
  notUnderstoodTold_ = false;
  numbered_ = false;
  sentCount_ = taken_ = 0;
  requestNumber_ = gameAnchor_ = 0;
  host_.Redraw();
  ShowView();
}

void TMatch::Disconnected() {
  if (!connected_) return;
  StopClocks(true);
  connected_ = false;
  ForgetLinkState();
  board_.ClearPosition(true);
  ShowView();
}

void TMatch::ForgetLinkState() {
  localStarted_ = opponentStarted_ = false;
  ownOffersOpen_ = 0;
  DropDrawQuestion();
  clockReportOwed_ = false;
  showing_ = false;
  queue_.clear();
  crossing_ = {};
  unconfirmedLoads_.clear();
  loaderAnnouncementDue_ = false;
  withdrawalMayCross_ = false;
  keepCrossing_ = false;
  takenBack_ = {};
}

// ---- Clicks ----

void TMatch::GameClick() {
  if (!connected_ || showing_) return;
  switch (State()) {
    case TMatchState::Running:
      host_.Ask("FMAIN_MSG_RESIGN", [this](bool yes) {
        // Nothing reaches the match while the question is open, and no new
        // game can start, but a clock may have ended this one.
        if (!yes || !connected_ || !GameRunning()) return;
        SendToOpponent(TMsgResign{});
        EndGame(TEnd::Resigned, true);
      });
      return;
    case TMatchState::Waiting:
      SendToOpponent(TMsgCancelStart{});
      localStarted_ = false;
      ShowView();
      return;
    default:
      SendStartRequest();
      return;
  }
}

void TMatch::DrawClick() {
  if (!connected_ || !GameRunning() || showing_) return;
  Chat("FMAIN_CHAT_DRAW_OFFER");
  SendToOpponent(TMsgDrawOffer{});
  ++ownOffersOpen_;
}

void TMatch::SendStartRequest() {
  const uint8_t promotion = AnnouncedPromotion();
  if (!server_) {
    SendToOpponent(TMsgStartClient{promotion});
  } else {
    // The server fixes the settings of the game and the colours.
    timeMode_ = nextTerms_.timeMode <= 2 ? nextTerms_.timeMode : 0;
    threatsForbidden_ = nextTerms_.threatsForbidden;
    if (timeMode_ != 0) limitSeconds_ = std::clamp(nextTerms_.limitSeconds, 0, kMaxSeconds);
    const uint16_t limit = timeMode_ != 0 ? static_cast<uint16_t>(limitSeconds_) : 0;
    if (nextTerms_.serverChoosesColours)
      board_.ownColour = host_.ColourBoxTicked() ? kWhite : kBlack;
    else if (scores_.own != 0 || scores_.opponent != 0)
      board_.ownColour = board_.ownColour == kWhite ? kBlack : kWhite;
    else
      board_.ownColour = host_.DrawWhite() ? kWhite : kBlack;
    board_.ownTurn = board_.ownColour == kWhite;
    SendToOpponent(
        TMsgStartServer{promotion, board_.ownColour == kWhite, threatsForbidden_, timeMode_, limit});
  }
  requestNumber_ = sentCount_;
  localStarted_ = true;
  if (opponentStarted_) {
    StartSequence();
    return;
  }
  // The client's request carries no terms; the server's carries them all.
  TStartNotice notice{true, opponentNick_, std::nullopt};
  if (server_)
    notice.terms = TStartTerms{timeMode_, static_cast<uint16_t>(limitSeconds_), board_.ownColour == kWhite,
                               threatsForbidden_};
  host_.AddStartNotice(notice);
  ShowView();
}

void TMatch::StartSequence() {
  anyGameStarted_ = true;
  startedByRequests_ = true;
  gameAnchor_ = requestNumber_;
  withdrawalMayCross_ = true;
  keepCrossing_ = false;
  takenBack_ = {};
  ownOffersOpen_ = 0;
  DropDrawQuestion();
  clockReportOwed_ = false;
  crossing_ = {};
  Chat("FMAIN_CHAT_GAME_STARTED");
  gameDate_ = host_.Today();
  ++gameNumber_;
  timeControl_ = TimeControlText();
  board_.NewGame();
  host_.Redraw();
  sentInGame_ = false;
  // White moves first, whatever happened to the turn since the colours were
  // fixed (a first move of a start that was taken back, for one).
  board_.ownTurn = board_.ownColour == kWhite;
  StartClocks();
  host_.MoveListChanged(true);
  ShowView();
}

// ---- Own moves ----

bool TMatch::OwnMoveMade(TSquare from, TSquare to, TMoveResult result) {
  if (!CanMoveNow() || result == TMoveResult::Refused) return false;
  if (result == TMoveResult::CastleShort || result == TMoveResult::CastleLong) {
    SendToOpponent(TMsgCastling{static_cast<uint8_t>(result == TMoveResult::CastleShort ? 1 : 2), from, to});
  } else {
    const int32_t row = board_.LastMoveRow();
    SendToOpponent(TMsgMove{from, to, board_.MoveText(row, board_.ownColour, true),
                            board_.MoveText(row, board_.ownColour, false)});
  }
  // The turn is over as soon as the move is out, not after the pause.
  board_.ownTurn = false;
  clockReportOwed_ = true;
  ClockOwnMove();
  host_.MoveListChanged(false);
  ShowView();
  return true;
}

void TMatch::OwnMovePauseEnded() {
  if (!clockReportOwed_) return;
  clockReportOwed_ = false;
  if (connected_ && GameRunning() && timeMode_ == 2) SendToOpponent(TMsgClock{OwnSecondsLeft()});
}

void TMatch::ClockAction(TClockAction action) {
  if (!connected_ || !GameRunning() || !board_.ownTurn || showing_) return;
  switch (action) {
    case TClockAction::PassMove:
      if (timeMode_ != 1) return;
      SendToOpponent(TMsgMovePassed{});
      board_.EnterResult("-", true);
      host_.MoveListChanged(false);
      Chat("FMAIN_CHAT_OWN_MOVE_PASSED");
      board_.RecordPosition();
      board_.ClearSelection();
      board_.ownTurn = false;
      host_.Redraw();
      ShowView();
      return;
    case TClockAction::LoseInCheck:
      if (timeMode_ != 1) return;
      SendToOpponent(TMsgTimeLostInCheck{});
      EndGame(TEnd::OwnTimeInCheck, true);
      return;
    case TClockAction::LoseOnTime:
      if (timeMode_ != 2) return;
      SendToOpponent(TMsgTimeLost{board_.ownColour == kWhite});
      board_.EnterResult(board_.ownColour == kWhite ? "0-1" : "1-0", true);
      EndGame(TEnd::OwnTime, true, true);
      return;
    case TClockAction::None:
      return;
  }
}

// ---- Received messages ----

void TMatch::Receive(const TGameMessage& message, std::optional<std::uint64_t> peerAck) {
  if (!connected_) return;
  if (showing_) {
    // A received move is still being shown: this one follows it.
    queue_.push_back({message, peerAck});
    return;
  }
  ++taken_;
  ack_ = peerAck.value_or(sentCount_);
  if (std::exchange(loaderAnnouncementDue_, false)) {
    // A loader announces its promotion piece right after its "nac" (when it
    // sends one at all): that is no answer to a load of ours.
    if (const auto* promotion = std::get_if<TMsgPromotion>(&message)) {
      board_.opponentPromotionPiece = promotion->promotionPiece;
      return;
    }
  }
  if (!unconfirmedLoads_.empty() && BeforeOurLoad(message)) {
    // Sent before the opponent had our oldest unanswered load: it concerns
    // the time before it (a game whose end may still cross ours, a start
    // request that the load has replaced); nothing of it reaches the
    // loaded game.
    TUnconfirmedLoad& load = unconfirmedLoads_.front();
    if (numbered_) {
      if (!InGame(message)) {
        // A request or a withdrawal: no end of the game before follows.
        load.crossing = {};
      } else if (load.crossing.Crossed(message, ack_)) {
        load.scores.own += load.crossing.OwnTopUp();
        load.scores.opponent += load.crossing.OpponentTopUp();
        load.crossing = {};
      } else if (OwnLoss(message)) {
        // A loss in a game the opponent played alone: it counts should the
        // load be given up.
        const TEndRow& row =
            Row(std::holds_alternative<TMsgResign>(message) ? TEnd::OpponentResigned : TEnd::OpponentTime);
        load.scores.own += row.ownPoints;
        load.scores.opponent += row.opponentPoints;
      }
      return;
    }
    if (load.crossing.Crossed(message)) {
      load.scores.own += load.crossing.OwnTopUp();
      load.scores.opponent += load.crossing.OpponentTopUp();
      load.crossing = {};
    }
    return;
  }
  if (numbered_ && GameRunning() && ack_ < gameAnchor_ && InGame(message)) {
    // Sent in a game that the opponent began with an earlier request of
    // ours, which we had withdrawn: it played that game alone. Its own loss
    // there uses up its request, so ours does not meet it.
    if (OwnLoss(message) && startedByRequests_) {
      TakeBack();
      LoneLoss(std::holds_alternative<TMsgResign>(message));
    }
    return;
  }
  std::visit(Overloaded{
                 [&](const TMsgStartClient&) { StartRequestArrived(message); },
                 [&](const TMsgStartServer&) { StartRequestArrived(message); },
                 [&](const TMsgCancelStart&) { CancelArrived(); },
                 [&](const TMsgResign&) { EndMessageArrived(message); },
                 [&](const TMsgGameEnd&) { EndMessageArrived(message); },
                 [&](const TMsgDrawAccepted&) { EndMessageArrived(message); },
                 [&](const TMsgTimeLostInCheck&) { EndMessageArrived(message); },
                 [&](const TMsgTimeLost&) { EndMessageArrived(message); },
                 [&](const TMsgDrawOffer&) { DrawOfferArrived(); },
                 [&](const TMsgDrawRefused&) {
                   if (!GameRunning() || ownOffersOpen_ == 0) return;
                   --ownOffersOpen_;
                   Chat("FMAIN_CHAT_DRAW_REFUSED", true);
                 },
                 [&](const TMsgMovePassed&) { PassArrived(); },
                 [&](const TMsgMove& move) { MoveArrived(move); },
                 [&](const TMsgCastling& castling) { CastlingArrived(castling); },
                 [&](const TMsgClock& clock) {
                   // Also after the game has ended, so that the last values agree.
                   if (timeMode_ != 2) return;
                   const uint16_t seconds = std::min<uint16_t>(clock.seconds, kMaxSeconds);
                   if (clocks_ != nullptr) clocks_->OpponentReported(seconds);
                 },
                 [&](const TMsgPromotion& promotion) {
                   board_.opponentPromotionPiece = promotion.promotionPiece;
                   // The answer to our oldest load; on a numbered link, not one
                   // sent before the opponent had it (a new piece of its own).
                   if (!unconfirmedLoads_.empty() && (!numbered_ || ack_ >= unconfirmedLoads_.front().number))
                     unconfirmedLoads_.pop_front();
                 },
                 [&](const TMsgSaved&) { Chat("FMAIN_CHAT_OPPONENT_SAVED_GAME", true); },
                 [&](const TMsgLoaded& loaded) {
                   loaderAnnouncementDue_ = true;
                   if (!unconfirmedLoads_.empty()) {
                     LoadsCrossed(loaded);
                     return;
                   }
                   // A load is offered only outside a game; the loader's opponent
                   // may be idle or waiting for its own start request.
                   if (GameRunning()) return;
                   const TLoadResult result = host_.ApplySavedGame(loaded.text, true);
                   if (result == TLoadResult::Refused) return;
                   // Everything the loader sends in it follows what it had taken.
                   gameAnchor_ = ack_;
                   Chat("FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED", true);
                   LoadApplied(result);
                 },
             },
             message);
}

void TMatch::StartRequestArrived(const TGameMessage& message) {
  if (GameRunning()) return;
  // The server takes only the client's promotion piece; the client takes
  // the settings and the colours from the server.
  if (server_) {
    const auto* request = std::get_if<TMsgStartClient>(&message);
    if (request == nullptr) return;
    board_.opponentPromotionPiece = request->promotionPiece;
  } else {
    const auto* request = std::get_if<TMsgStartServer>(&message);
    if (request == nullptr) return;
    board_.opponentPromotionPiece = request->promotionPiece;
    board_.ownColour = request->senderWhite ? kBlack : kWhite;
    board_.ownTurn = board_.ownColour == kWhite;
    threatsForbidden_ = request->threatsForbidden;
    timeMode_ = request->timeMode <= 2 ? request->timeMode : 0;
    if (timeMode_ != 0) limitSeconds_ = std::min<int>(request->limitSeconds, kMaxSeconds);
  }
  // The opponent is out of its last game: no end of it can cross ours now
  // (unless its requests crossed our start, see CancelArrived).
  if (!keepCrossing_) crossing_ = {};
  withdrawalMayCross_ = false;
  opponentStarted_ = true;
  if (localStarted_) {
    StartSequence();
  } else {
    // The server's request says what the game will be; the client's only
    // that the client wants one.
    TStartNotice notice{false, opponentNick_, std::nullopt};
    if (!server_)
      notice.terms = TStartTerms{timeMode_, static_cast<uint16_t>(limitSeconds_), board_.ownColour == kWhite,
                                 threatsForbidden_};
    host_.AddStartNotice(notice);
    ShowView();
  }
}

void TMatch::CancelArrived() {
  if (numbered_) {
    // No end of a game before can follow a withdrawal.
    crossing_ = {};
    if (GameRunning() && startedByRequests_) {
      // The opponent withdrew before it had our request: the game never
      // began there. Our request stands; what we sent in the game is
      // dropped there by its ack.
      TakeBack();
    } else if (State() == TMatchState::Asked) {
      opponentStarted_ = false;
    } else {
      return;
    }
    Chat("FMAIN_CHAT_OPPONENT_GAME_CANCEL", true);
    ShowView();
    return;
  }
  const bool crossedOurStart = std::exchange(withdrawalMayCross_, false);
  // When the game that the withdrawn request began here has ended since,
  // the opponent may still be playing it there and end it otherwise than we
  // did: its end can cross ours until then, whatever requests come first.
  if (crossedOurStart && !GameRunning()) keepCrossing_ = true;
  if (!keepCrossing_) crossing_ = {};
  if (GameRunning() && startedByRequests_) {
    // The opponent withdrew its request before ours reached it: the game
    // never began on its side. Back to waiting for the opponent, which now
    // sees our request as the only one.
    const int32_t offers = TakeBack();
    if (sentInGame_) {
      // What we sent in that game is on its way, and the opponent would
      // play it in a game that our request starts there (its next request
      // may cross our start request as well): our request goes too.
      takenBack_ = {true, offers};
      SendToOpponent(TMsgCancelStart{});
      localStarted_ = false;
    }
  } else if (State() == TMatchState::Asked) {
    opponentStarted_ = false;
  } else if (crossedOurStart && localStarted_) {
    // The request that began our last game was withdrawn before ours
    // reached the opponent; that game has ended here by a message of ours
    // since, and we have asked again. The opponent may pair this request
    // with one it made before it had our last: it goes too.
    SendToOpponent(TMsgCancelStart{});
    localStarted_ = false;
  } else {
    return;
  }
  Chat("FMAIN_CHAT_OPPONENT_GAME_CANCEL", true);
  ShowView();
}

int32_t TMatch::TakeBack() {
  opponentStarted_ = false;
  gameNumber_ = std::max(0, gameNumber_ - 1);
  anyGameStarted_ = anyGameStarted_ && gameNumber_ > 0;
  const int32_t offers = ownOffersOpen_;
  ownOffersOpen_ = 0;
  DropDrawQuestion();
  clockReportOwed_ = false;
  StopClocks(true);
  board_.ClearPosition(true);
  host_.Redraw();
  host_.MoveListChanged(true);
  return offers;
}

void TMatch::LoneLoss(bool resignation) {
  const TEndRow& row = Row(resignation ? TEnd::OpponentResigned : TEnd::OpponentTime);
  scores_.own += row.ownPoints;
  scores_.opponent += row.opponentPoints;
  opponentStarted_ = false;
  Chat(row.chat, row.chatWithNick);
  ShowView();
}

void TMatch::MoveArrived(const TMsgMove& move) {
  if (!GameRunning() || board_.ownTurn) return;
  if (!board_.IsOpponentMoveLegal(move.from.column, move.from.row, move.to.column, move.to.row)) {
    OutOfStep(SquareName(move.from) + "-" + SquareName(move.to));
    return;
  }
  ClockOpponentMove();
  ShowReceivedMove(move, move.from, move.to, 0);
}

void TMatch::CastlingArrived(const TMsgCastling& castling) {
  if (!GameRunning() || board_.ownTurn) return;
  const bool kingSide = castling.side == 1;
  const uint8_t home = board_.ownColour == kWhite ? 1 : 8;  // the opponent's back row
  const TSquare kingFrom{5, home};
  const TSquare kingTo{static_cast<uint8_t>(kingSide ? 7 : 3), home};
  if (castling.side < 1 || castling.side > 2 || !(castling.from == kingFrom) || !(castling.to == kingTo) ||
      !board_.IsOpponentCastleLegal(kingSide)) {
    OutOfStep(kingSide ? "O-O" : "O-O-O");
    return;
  }
  ClockOpponentMove();
  ShowReceivedMove(castling, kingFrom, kingTo, castling.side);
}

void TMatch::ShowReceivedMove(const TGameMessage& message, TSquare from, TSquare to, uint8_t castling) {
  showing_ = true;
  shown_ = message;
  // A host that has nothing to animate may answer at once, from inside this
  // call: the answer is then taken here, after the call, so that no handler
  // of the match runs inside another.
  insideShowCall_ = true;
  shownInsideCall_ = false;
  host_.ShowOpponentMove(from, to, castling);
  insideShowCall_ = false;
  if (std::exchange(shownInsideCall_, false)) OpponentMoveShown();
}

void TMatch::OpponentMoveShown() {
  if (insideShowCall_) {
    shownInsideCall_ = true;
    return;
  }
  if (!showing_) return;
  showing_ = false;
  const TGameMessage shown = std::move(shown_);
  if (connected_ && GameRunning() && !board_.ownTurn) {
    board_.ownTurn = true;
    TOutcome outcome = TOutcome::Refused;
    std::string text;
    std::string longText;
    if (const auto* move = std::get_if<TMsgMove>(&shown)) {
      outcome = board_.ApplyOpponentMove(move->from.column, move->from.row, move->to.column, move->to.row);
      text = move->san;
      longText = move->longText;
      if (outcome == TOutcome::Refused) text = SquareName(move->from) + "-" + SquareName(move->to);
    } else if (const auto* castling = std::get_if<TMsgCastling>(&shown)) {
      outcome =
          board_.Castle(false, castling->side == 1 ? TMoveResult::CastleShort : TMoveResult::CastleLong);
      // The castling message carries no check mark: the receiver adds it.
      text = std::string(castling->side == 1 ? "O-O" : "O-O-O") + (board_.InCheck() ? "+" : "");
      longText = text;
    }
    if (outcome == TOutcome::Refused) {
      // Checked on arrival, so not expected; the board is left as it was.
      board_.ownTurn = false;
      OutOfStep(text);
      ShowView();
    } else {
      host_.Redraw();
      board_.EnterOpponentText(text, true);
      board_.EnterOpponentText(longText, false);
      host_.MoveListChanged(false);
      AfterOpponentTurn(outcome);
    }
  }
  DrainQueue();
}

void TMatch::PassArrived() {
  if (!GameRunning() || board_.ownTurn || timeMode_ != 1) return;
  // The pass is the opponent's half-move: the turn comes here and the move
  // clock starts again, as after a move, before the position is judged. A
  // repetition that ends the game then enters the result in the same place
  // as the passer does, and both clocks stop at the same value.
  board_.ownTurn = true;
  ClockOpponentMove();
  board_.EnterOpponentText("-", true);
  board_.EnterOpponentText("-", false);
  host_.MoveListChanged(false);
  Chat("FMAIN_CHAT_OPPONENT_MOVE_PASSED", true);
  // Recorded as the passer records it: the placement unchanged, the other
  // side to move.
  board_.RecordPosition();
  if (board_.IsThreefold()) {
    ReportOutcome(TOutcome::Threefold);
    return;
  }
  board_.ClearMoveSets();
  const TOutcome outcome = board_.Evaluate();
  host_.Redraw();
  AfterOpponentTurn(outcome);
}

void TMatch::AfterOpponentTurn(TOutcome outcome) {
  if (outcome != TOutcome::GoesOn) {
    ReportOutcome(outcome);
    return;
  }
  // A check has been reported by the board itself (its notice does not
  // stop the game).
  ShowView();
}

// The ends that the receiver of a move finds on its board, with their codes.
struct TMatch::TFound {
  TOutcome outcome;
  TEndCode code;
  TEnd end;
};

const TMatch::TFound* TMatch::Found(TOutcome outcome, std::optional<TEndCode> code) {
  static const TFound rows[] = {
      {TOutcome::Checkmate, TEndCode::Checkmate, TEnd::Checkmated},
      {TOutcome::BareKings, TEndCode::BareKings, TEnd::BareKings},
      {TOutcome::Stalemate, TEndCode::Stalemate, TEnd::Stalemate},
      {TOutcome::Threefold, TEndCode::Threefold, TEnd::Threefold},
      {TOutcome::FiftyMoves, TEndCode::FiftyMoves, TEnd::FiftyMoves},
  };
  for (const TFound& row : rows)
    if (code ? row.code == *code : row.outcome == outcome) return &row;
  return nullptr;
}

void TMatch::ReportOutcome(TOutcome outcome) {
  const TFound* found = Found(outcome, std::nullopt);
  if (found == nullptr) {
    ShowView();
    return;
  }
  SendToOpponent(TMsgGameEnd{found->code});
  EndGame(found->end, true);
}

void TMatch::DrawOfferArrived() {
  if (!GameRunning() || drawQuestion_) return;
  drawQuestion_ = true;
  // The offer and the answer stay in the chat's history, as the offerer's do.
  Chat("FMAIN_CHAT_DRAW_OFFERED", true);
  // Asked beside the game: the player's clock may be running.
  host_.AskAside("FMAIN_MSG_DRAW_OFFER", [this](bool yes) {
    // Taken back when its game ended or the link went.
    if (!drawQuestion_) return;
    drawQuestion_ = false;
    if (!connected_ || !GameRunning()) return;
    if (yes) {
      SendToOpponent(TMsgDrawAccepted{});
      EndGame(TEnd::DrawAgreed, true);
    } else {
      SendToOpponent(TMsgDrawRefused{});
      Chat("FMAIN_CHAT_DRAW_DECLINED");
    }
  });
}

void TMatch::DropDrawQuestion() {
  if (!std::exchange(drawQuestion_, false)) return;
  host_.DropQuestion();
}

void TMatch::EndMessageArrived(const TGameMessage& message) {
  const bool resignation = std::holds_alternative<TMsgResign>(message);
  if (!GameRunning() && numbered_) {
    // Our own end of this game went out before the opponent had it: the two
    // crossed. Any other loss of the opponent's ended a game it played
    // alone.
    if (crossing_.Crossed(message, ack_))
      CrossedEnd(resignation);
    else if (OwnLoss(message))
      LoneLoss(resignation);
    return;
  }
  if (!GameRunning()) {
    const bool lostOnTime =
        std::holds_alternative<TMsgTimeLost>(message) || std::holds_alternative<TMsgTimeLostInCheck>(message);
    // An end of a game that began on the opponent's side with our request
    // but not here (a withdrawal crossed our start, or we took it back):
    // its points count here as well, so that the two scores stay the same.
    // The opponent can lose it on its own; with what we sent in a game we
    // took back, it can also take our draw offer or find its end after our
    // move (our board is gone: its word is taken).
    std::optional<TEnd> elsewhere;
    if (resignation) elsewhere = TEnd::OpponentResigned;
    if (lostOnTime) elsewhere = TEnd::OpponentTime;
    if (takenBack_.sent) {
      if (std::holds_alternative<TMsgDrawAccepted>(message) && takenBack_.offers > 0) {
        --takenBack_.offers;
        elsewhere = TEnd::DrawAgreed;
      }
      if (const auto* end = std::get_if<TMsgGameEnd>(&message)) {
        const TFound* found = Found(TOutcome::GoesOn, end->code);
        if (found != nullptr) elsewhere = found->end == TEnd::Checkmated ? TEnd::CheckmateGiven : found->end;
      }
    }
    if (State() == TMatchState::Asked && elsewhere) {
      takenBack_ = {};
      const TEndRow& row = Row(*elsewhere);
      scores_.own += row.ownPoints;
      scores_.opponent += row.opponentPoints;
      opponentStarted_ = false;
      Chat(row.chat, row.chatWithNick);
      ShowView();
      return;
    }
    // Our own end went out before this one arrived: the two crossed.
    if (crossing_.Crossed(message)) CrossedEnd(resignation);
    return;
  }
  if (resignation) {
    EndGame(TEnd::OpponentResigned, false);
  } else if (std::holds_alternative<TMsgDrawAccepted>(message)) {
    if (ownOffersOpen_ > 0) EndGame(TEnd::DrawAgreed, false);
  } else if (const auto* end = std::get_if<TMsgGameEnd>(&message)) {
    // Reported by the receiver of our move, so only after our move.
    if (board_.ownTurn) return;
    const TFound* found = Found(TOutcome::GoesOn, end->code);
    if (found == nullptr) return;
    if (!ClaimHolds(end->code)) {
      // The boards disagree: the game goes on, and the players see why it
      // stands still.
      Chat(kChatClaimOutOfStep, true);
      return;
    }
    // The opponent reports its own checkmate: the mate was given here.
    EndGame(found->end == TEnd::Checkmated ? TEnd::CheckmateGiven : found->end, false);
  } else if (std::holds_alternative<TMsgTimeLostInCheck>(message)) {
    if (!board_.ownTurn && timeMode_ == 1) EndGame(TEnd::OpponentTimeInCheck, false);
  } else if (std::holds_alternative<TMsgTimeLost>(message)) {
    if (board_.ownTurn || timeMode_ != 2) return;
    // The result stands as the opponent's move, as the message brings it.
    const std::string result = board_.ownColour == kWhite ? "1-0" : "0-1";
    board_.EnterOpponentText(result, true);
    board_.EnterOpponentText(result, false);
    EndGame(TEnd::OpponentTime, false, true);
  }
}

bool TMatch::TCrossing::Crossed(const TGameMessage& message) const {
  const bool ends =
      std::holds_alternative<TMsgResign>(message) || std::holds_alternative<TMsgGameEnd>(message) ||
      std::holds_alternative<TMsgDrawAccepted>(message) || std::holds_alternative<TMsgTimeLost>(message) ||
      std::holds_alternative<TMsgTimeLostInCheck>(message);
  // A draw acceptance can only answer an offer of ours.
  const bool accepted = std::holds_alternative<TMsgDrawAccepted>(message);
  return ends && open && (!accepted || offerOpen);
}

void TMatch::CrossedEnd(bool resignation) {
  // Both sides count the game as drawn: each player's points for it are
  // topped up to 1, on both sides alike.
  const int32_t addOwn = crossing_.OwnTopUp();
  const int32_t addOpponent = crossing_.OpponentTopUp();
  const bool bothResigned = resignation && crossing_.byResignation;
  crossing_ = {};
  if (addOwn == 0 && addOpponent == 0) return;
  scores_.own += addOwn;
  scores_.opponent += addOpponent;
  // The game's result entry says what the score counts (the move list, the
  // PGN export): a draw.
  for (std::vector<TMoveRow>* list : {&board_.moveTexts, &board_.longMoveTexts}) {
    if (list->empty()) continue;
    for (std::string& entry : list->back())
      if (IsResultText(entry)) entry = "1/2-1/2";
  }
  host_.MoveListChanged(false);
  Chat(bothResigned ? "FMAIN_CHAT_SURRENDER_IN_SAME_TIME" : kChatEndsCrossed);
  ShowView();
}

// ---- The end of a game ----

void TMatch::EndGame(TEnd end, bool sent, bool resultEntered) {
  const TEndRow& row = Row(end);
  if (!row.chatAfterResult) Chat(row.chat, row.chatWithNick);
  StopClocks(false);
  scores_.own += row.ownPoints;
  scores_.opponent += row.opponentPoints;
  localStarted_ = opponentStarted_ = false;
  const bool offerOpen = ownOffersOpen_ > 0;
  ownOffersOpen_ = 0;
  DropDrawQuestion();
  clockReportOwed_ = false;

  if (!resultEntered) {
    // The "#" goes onto the mating move before the result is entered: when
    // Black mates, the result opens a new row.
    const uint8_t own = board_.ownColour == kWhite ? kWhite : kBlack;
    if (end == TEnd::Checkmated) MarkMate(own == kWhite ? kBlack : kWhite);
    if (end == TEnd::CheckmateGiven) MarkMate(own);
    const bool ownWhite = own == kWhite;
    const std::string result = row.ownPoints == row.opponentPoints                ? "1/2-1/2"
                               : (row.ownPoints > row.opponentPoints) == ownWhite ? "1-0"
                                                                                  : "0-1";
    board_.EnterResult(result, board_.ownTurn);
  }
  host_.MoveListChanged(false);
  if (row.chatAfterResult) Chat(row.chat, row.chatWithNick);

  // The final position stays drawn and reviewable; the pieces go.
  board_.RecordFinalPosition();
  board_.CloseMoveList();
  host_.Redraw();
  board_.ClearPosition(false);

  crossing_ = {};
  if (sent) {
    crossing_.open = true;
    crossing_.byResignation = end == TEnd::Resigned;
    crossing_.offerOpen = offerOpen;
    crossing_.ownPoints = row.ownPoints;
    crossing_.opponentPoints = row.opponentPoints;
    crossing_.anchor = gameAnchor_;
    crossing_.endNumber = sentCount_;
  }
  ShowView();
  if (!row.box.empty()) host_.ShowMessage(row.box);
}

void TMatch::MarkMate(uint8_t colour) {
  // The mating move carries "+", which becomes "#"; a text without it (a
  // castling from a peer that sent none) gets the "#" added.
  for (std::vector<TMoveRow>* list : {&board_.moveTexts, &board_.longMoveTexts}) {
    if (list->empty()) continue;
    std::string& entry = list->back()[colour];
    if (entry.empty() || entry.back() == '#') continue;
    if (entry.back() == '+')
      entry.back() = '#';
    else
      entry += '#';
  }
}

// ---- Loading a saved game ----

bool TMatch::LoadGame(const std::string& text) {
  if (!connected_ || showing_ || GameRunning() || localStarted_) return false;
  TUnconfirmedLoad load{crossing_, scores_, gameNumber_, gameDate_, timeControl_, anyGameStarted_};
  const TLoadResult result = host_.ApplySavedGame(text, false);
  if (result == TLoadResult::Refused) return false;
  SendToOpponent(TMsgLoaded{text});
  gameAnchor_ = load.number = sentCount_;
  Chat("FMAIN_CHAT_GAME_LOADED_AND_STARTED");
  // The end of the last game may still cross on its way here: until the
  // opponent confirms the load, its end messages belong to that game.
  unconfirmedLoads_.push_back(std::move(load));
  LoadApplied(result);
  host_.StartLoadWait();
  return true;
}

void TMatch::LoadsCrossed(const TMsgLoaded& loaded) {
  if (server_) {
    // The server's load is the one played; the client answers it once it
    // has taken it. Until then what the client sends belongs to its own
    // load, which is played nowhere, and no end of a game before can cross
    // any more.
    for (TUnconfirmedLoad& load : unconfirmedLoads_) load.crossing = {};
    return;
  }
  // The client gives way: the server's game replaces its own.
  const TLoadResult result = host_.ApplySavedGame(loaded.text, true);
  if (result == TLoadResult::Refused) {
    // Nothing of it was taken; our own load goes too, so that neither side
    // plays a game the other does not (the server gives its load up when no
    // answer comes).
    WithdrawOwnLoads();
    return;
  }
  unconfirmedLoads_.clear();
  gameAnchor_ = ack_;
  Chat(kChatLoadsCrossed, true);
  Chat("FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED", true);
  LoadApplied(result);
}

void TMatch::LoadWaitOver() {
  if (!connected_ || unconfirmedLoads_.empty()) return;
  if (!GameRunning()) {
    // Only scores were loaded. A peer that keeps to the protocol does not
    // answer those at all: stop waiting, and keep them.
    unconfirmedLoads_.clear();
    return;
  }
  WithdrawOwnLoads();
  Chat(kChatLoadNotTaken, true);
}

void TMatch::WithdrawOwnLoads() {
  if (!unconfirmedLoads_.empty()) {
    const TUnconfirmedLoad& first = unconfirmedLoads_.front();
    scores_ = first.scores;
    gameNumber_ = first.gameNumber;
    gameDate_ = first.gameDate;
    timeControl_ = first.timeControl;
    anyGameStarted_ = first.anyGameStarted;
  }
  unconfirmedLoads_.clear();
  crossing_ = {};
  ownOffersOpen_ = 0;
  clockReportOwed_ = false;
  DropDrawQuestion();
  if (localStarted_ || opponentStarted_) {
    localStarted_ = opponentStarted_ = false;
    board_.ClearPosition(true);
    host_.Redraw();
    host_.MoveListChanged(true);
  }
  ShowView();
}

void TMatch::GameMessageNotUnderstood() {
  if (!connected_) return;
  if (numbered_ && showing_) {
    // It takes its place in the count, after what waits for the animation.
    queue_.push_back({std::nullopt, std::nullopt});
    return;
  }
  ++taken_;
  if (notUnderstoodTold_) return;
  notUnderstoodTold_ = true;
  Chat(kChatNotUnderstood, true);
}

void TMatch::LoadApplied(TLoadResult result) {
  StopClocks(true);
  crossing_ = {};
  ownOffersOpen_ = 0;
  DropDrawQuestion();
  clockReportOwed_ = false;
  const bool running = result == TLoadResult::Running;
  localStarted_ = opponentStarted_ = running;
  startedByRequests_ = false;
  withdrawalMayCross_ = false;
  keepCrossing_ = false;
  takenBack_ = {};
  if (running) {
    // A loaded game runs without a time limit.
    timeMode_ = 0;
    anyGameStarted_ = true;
  }
  // Each side announces its promotion piece, which also tells the loader
  // that the load has arrived.
  SendToOpponent(TMsgPromotion{AnnouncedPromotion()});
  host_.Redraw();
  host_.MoveListChanged(true);
  ShowView();
}

// ---- Helpers ----

bool TMatch::BeforeOurLoad(const TGameMessage& message) {
  // The opponent answers a load with its promotion piece; a save, a clock or
  // a load of its own stand apart from any game.
  return !std::holds_alternative<TMsgPromotion>(message) && !std::holds_alternative<TMsgSaved>(message) &&
         !std::holds_alternative<TMsgClock>(message) && !std::holds_alternative<TMsgLoaded>(message);
}

bool TMatch::InGame(const TGameMessage& message) {
  return !std::holds_alternative<TMsgStartClient>(message) &&
         !std::holds_alternative<TMsgStartServer>(message) &&
         !std::holds_alternative<TMsgCancelStart>(message) &&
         !std::holds_alternative<TMsgPromotion>(message) && !std::holds_alternative<TMsgSaved>(message) &&
         !std::holds_alternative<TMsgLoaded>(message);
}

bool TMatch::OwnLoss(const TGameMessage& message) {
  return std::holds_alternative<TMsgResign>(message) || std::holds_alternative<TMsgTimeLost>(message) ||
         std::holds_alternative<TMsgTimeLostInCheck>(message);
}

uint8_t TMatch::AnnouncedPromotion() const {
  const uint8_t piece = board_.promotionPiece;
  return piece >= kKnight && piece <= kQueen ? piece : static_cast<uint8_t>(kQueen);
}

void TMatch::SendToOpponent(const TGameMessage& message) {
  if (GameRunning()) sentInGame_ = true;
  ++sentCount_;
  host_.Send(message);
}

void TMatch::Chat(std::string_view key, bool withNick) {
  host_.AddChatLine(key, withNick ? std::string_view(opponentNick_) : std::string_view());
}

bool TMatch::ClaimHolds(TEndCode code) const {
  switch (code) {
    case TEndCode::FiftyMoves:
      return board_.halfmoveClock >= 50;
    case TEndCode::Threefold:
      // This board tells positions apart by the side to move, the castling
      // rights and the en-passant chance as well; a peer that compares the
      // pieces alone reports a repetition that the pieces show. Either holds,
      // so that both sides end at the same half-move.
      return board_.IsThreefold() || board_.History().IsThreefoldByPlacement();
    case TEndCode::Checkmate:
      return board_.OpponentOutcome() == TOutcome::Checkmate;
    case TEndCode::BareKings:
      return board_.OpponentOutcome() == TOutcome::BareKings;
    case TEndCode::Stalemate:
      return board_.OpponentOutcome() == TOutcome::Stalemate;
  }
  return false;
}

void TMatch::OutOfStep(const std::string& move) {
  // Not applied and nothing sent: the players see why the game stands still.
  host_.AddChatLine(kChatOutOfStep, move);
}

void TMatch::DrainQueue() {
  while (!showing_ && !queue_.empty()) {
    const TQueued next = std::move(queue_.front());
    queue_.pop_front();
    if (next.message)
      Receive(*next.message, next.ack);
    else
      GameMessageNotUnderstood();
  }
}

// ---- The clocks, in one place ----

void TMatch::StartClocks() {
  if (clocks_ != nullptr) clocks_->Start(timeMode_, limitSeconds_, board_.ownTurn);
}

void TMatch::StopClocks(bool hideLabels) {
  if (clocks_ != nullptr) clocks_->Stop(hideLabels);
}

void TMatch::ClockOwnMove() {
  if (clocks_ != nullptr) clocks_->OwnMoveMade();
}

void TMatch::ClockOpponentMove() {
  if (clocks_ != nullptr) clocks_->OpponentMoveArrived();
}

uint16_t TMatch::OwnSecondsLeft() const {
  if (clocks_ != nullptr) return std::min<uint16_t>(clocks_->OwnSecondsLeft(), 7199);
  // Without clocks nothing counts down: the own time is the whole limit.
  return static_cast<uint16_t>(std::clamp(limitSeconds_, 0, kMaxSeconds));
}

std::string TMatch::TimeControlText() const {
  if (timeMode_ == 1) return "1/" + std::to_string(limitSeconds_);
  if (timeMode_ == 2) return std::to_string(limitSeconds_);
  return "-";
}

void TMatch::ContinueTimed(uint8_t mode, int limitSeconds) {
  timeMode_ = mode <= 2 ? mode : 0;
  limitSeconds_ = std::clamp(limitSeconds, 0, kMaxSeconds);
  timeControl_ = TimeControlText();
}
