// Two matches on two boards wired back to back as two connected programs:
// every message is written by FormatGameMessage and read back by
// ParseGameMessage, and waits on its side of the wire until Pump (or
// DeliverTo) hands it over, so that a test can let messages cross. A
// numbered pair carries with each message the sender's ack, as a numbered
// link between two copies of the program does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/GameMessage.h"
#include "game/Match.h"
#include "rules/Board.h"
#include "rules/SquareName.h"

class TMatchPair;

// One program: its board, its match and a host that records what the match
// asked of the window.
class TPlayer : public TMatchHost {
 public:
  TPlayer(TMatchPair& pair, bool server) : pair_(pair), server(server) {}

  void Send(const TGameMessage& message) override;
  // An event, noted also in `insideShow` when the match caused it from
  // inside ShowOpponentMove.
  void Event(std::string event) {
    if (insideShowCall > 0) insideShow.push_back(event);
    events.push_back(std::move(event));
  }
  void AddChatLine(std::string_view key, std::string_view arg) override {
    chat.push_back(arg.empty() ? std::string(key) : std::string(key) + " " + std::string(arg));
    Event("chat " + chat.back());
  }
  // Recorded as the key of its first words, the nick and, when the request
  // carries them, the terms: "FMAIN_CHAT_START_TERMS_RECEIVED Sam 1/90 white".
  void AddStartNotice(const TStartNotice& notice) override {
    std::string line =
        notice.terms ? (notice.sent ? "FMAIN_CHAT_START_TERMS_SENT" : "FMAIN_CHAT_START_TERMS_RECEIVED")
                     : (notice.sent ? "FMAIN_CHAT_START_REQUEST_SENT" : "FMAIN_CHAT_OPPONENT_WANT_TO_START");
    line += " " + notice.opponentNick;
    if (const auto& t = notice.terms) {
      line += " " + std::to_string(t->timeMode) + "/" + std::to_string(t->limitSeconds) +
              (t->readerWhite ? " white" : " black") + (t->threatsForbidden ? " no-threats" : "");
    }
    chat.push_back(line);
    events.push_back("chat " + line);
  }
  void ShowMessage(std::string_view key) override {
    boxes.emplace_back(key);
    events.push_back("box " + std::string(key));
  }
  // Questions are answered at once, after `duringAsk` has run while the
  // question counted as open.
  void Ask(std::string_view key, std::function<void(bool)> answered) override {
    asked.emplace_back(key);
    if (duringAsk) {
      auto hook = std::move(duringAsk);
      duringAsk = nullptr;
      hook();
    }
    answered(answer);
  }
  void AskAside(std::string_view key, std::function<void(bool)> answered) override {
    Ask(key, std::move(answered));
  }
  void DropQuestion() override { events.push_back("question dropped"); }
  void ShowState(const TMatchView& shown) override {
    view = shown;
    if (onView) onView();
  }
  void Redraw() override { Event("redraw"); }
  void MoveListChanged(bool toFirstRow) override { Event(toFirstRow ? "list first" : "list"); }
  // Without `animateLater` the move is shown at once, and the match told
  // from inside this call, as a window without animation could.
  void ShowOpponentMove(TSquare from, TSquare to, uint8_t castling) override {
    events.push_back("animate " + std::to_string(from.column) + std::to_string(from.row) +
                     std::to_string(to.column) + std::to_string(to.row) + " " + std::to_string(castling));
    ++insideShowCall;
    if (animateLater)
      ++animationsRunning;
    else
      match.OpponentMoveShown();
    --insideShowCall;
  }
  bool ColourBoxTicked() override { return colourBoxTicked; }
  bool DrawWhite() override { return drawWhite; }
  std::string Today() override { return "2024.06.11"; }
  TLoadResult ApplySavedGame(const std::string& text, bool mirrored) override {
    loads.push_back((mirrored ? "mirrored " : "own ") + text);
    return onLoad ? onLoad(text, mirrored) : loadResult;
  }
  // The window's timer: a test ends the wait with match.LoadWaitOver().
  void StartLoadWait() override {
    ++loadWaits;
    events.push_back("load wait");
  }

  // Finishes the animation of a received move that runs "later".
  void FinishAnimation() {
    if (animationsRunning == 0) return;
    --animationsRunning;
    match.OpponentMoveShown();
  }

  TMatchPair& pair_;
  bool server;
  TBoard board;
  TMatch match{board, *this};

  // Scripted answers of the window.
  bool answer = true;
  std::function<void()> duringAsk;
  bool colourBoxTicked = true;
  bool drawWhite = true;
  bool animateLater = false;
  int animationsRunning = 0;
  int insideShowCall = 0;
  TLoadResult loadResult = TLoadResult::Running;
  std::function<TLoadResult(const std::string&, bool)> onLoad;  // instead of loadResult
  std::function<void()> onView;                                 // after every ShowState

  // What the match did.
  std::vector<std::string> sent;  // payloads
  std::vector<std::string> chat;
  std::vector<std::string> boxes;
  std::vector<std::string> asked;
  std::vector<std::string> events;
  std::vector<std::string> insideShow;  // events from inside ShowOpponentMove
  std::vector<std::string> loads;
  int loadWaits = 0;
  TMatchView view;
  bool unreadable = false;  // a payload that did not parse back
};

class TMatchPair {
 public:
  TMatchPair() = default;
  TMatchPair(const TMatchPair&) = delete;

  TPlayer server{*this, true};
  TPlayer client{*this, false};

  TPlayer& Peer(const TPlayer& player) { return &player == &server ? client : server; }

  // Connects the two (again): what was on the wire is gone.
  void Connect() {
    toServer_.clear();
    toClient_.clear();
    server.match.Connected(true, "Sam", "Cleo");
    client.match.Connected(false, "Cleo", "Sam");
    server.match.SetNumbered(numbered);
    client.match.SetNumbered(numbered);
  }
  // Whether Connect makes a numbered link.
  bool numbered = false;

  // Puts a payload on the wire towards `to`, with the sender's ack.
  void Post(TPlayer& to, std::string payload, uint64_t ack = 0) {
    (&to == &server ? toServer_ : toClient_).push_back({std::move(payload), ack});
  }

  // Hands up to `count` waiting messages to `to`; returns how many.
  int DeliverTo(TPlayer& to, int count = 1 << 30) {
    std::deque<TWired>& queue = &to == &server ? toServer_ : toClient_;
    int done = 0;
    while (done < count && !queue.empty()) {
      const auto [payload, ack] = queue.front();
      queue.pop_front();
      const std::optional<TGameMessage> message = ParseGameMessage(payload);
      if (!message) {
        Peer(to).unreadable = true;
        to.match.GameMessageNotUnderstood();
        continue;
      }
      if (std::holds_alternative<TMsgCancelStart>(*message) && to.match.State() != TMatchState::Asked)
        cancelCrossedStart = true;
      if (trace)
        fprintf(stderr, "  %s receives %s (ack %llu)\n", to.server ? "server" : "client", payload.c_str(),
                static_cast<unsigned long long>(ack));
      if (numbered)
        to.match.Receive(*message, ack);
      else
        to.match.Receive(*message);
      if (afterEach) afterEach();
      ++done;
    }
    return done;
  }
  // Delivers both ways until nothing waits.
  void Pump() {
    while (DeliverTo(server) + DeliverTo(client) > 0) {
    }
  }
  // Called after each delivered message (for invariants that must hold
  // after every event).
  std::function<void()> afterEach;
  // Prints every delivered payload (to follow a failing fuzz input).
  bool trace = false;
  // A withdrawn start request reached a side that was not just asked (it had
  // started, or its own request crossed the withdrawal).
  bool cancelCrossedStart = false;

  size_t Waiting(const TPlayer& to) const { return (&to == &server ? toServer_ : toClient_).size(); }

  // Both start (server first, each request delivered at once).
  void StartGame() {
    server.match.GameClick();
    Pump();
    client.match.GameClick();
    Pump();
  }
  TPlayer& White() { return server.board.ownColour == kWhite ? server : client; }
  TPlayer& Black() { return server.board.ownColour == kWhite ? client : server; }

  // The own move "e2e4" (or "e1g1" for a castling) by `player`, as the board
  // interaction makes it, with the pause that follows; then delivered.
  TMoveResult Move(TPlayer& player, std::string_view move, bool pump = true) {
    const TSquare from = Square(move.substr(0, 2));
    const TSquare to = Square(move.substr(2, 2));
    player.board.SelectSquare(from.column, from.row);
    const TMoveResult result = player.board.IsMoveTarget(to.column, to.row)
                                   ? player.board.MakeOwnMove(to.column, to.row)
                                   : TMoveResult::Refused;
    player.board.ClearSelection();
    if (result != TMoveResult::Refused) {
      player.match.OwnMoveMade(from, to, result);
      player.match.OwnMovePauseEnded();
    }
    if (pump) Pump();
    return result;
  }

  static TSquare Square(std::string_view name) { return SquareNamed(name[0], name[1]).value(); }

 private:
  struct TWired {
    std::string payload;
    uint64_t ack = 0;
  };
  std::deque<TWired> toServer_;
  std::deque<TWired> toClient_;
};

inline void TPlayer::Send(const TGameMessage& message) {
  std::string payload = FormatGameMessage(message);
  sent.push_back(payload);
  if (insideShowCall > 0) insideShow.push_back("send " + payload);
  if (pair_.trace)
    fprintf(stderr, "  %s sends %s (number %zu, ack %llu)\n", server ? "server" : "client", payload.c_str(),
            sent.size(), static_cast<unsigned long long>(match.PeerMessagesTaken()));
  pair_.Post(pair_.Peer(*this), std::move(payload), match.PeerMessagesTaken());
}
