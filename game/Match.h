// The match: the flow of games between the two connected players.
//
// TMatch owns every decision of the game flow: the state of the match (no
// connection, idle, waiting for the opponent, asked by the opponent, game
// running), what goes to the opponent, what the window shows (buttons and
// labels as one TMatchView, chat lines and message boxes by translation key),
// the points, and the record kept for saved games (game number, start date,
// time-control text), the terms of the next games and the time limit of the
// running one. It keeps who has started a game (GameRunning: both), the
// scores and whether the game forbids the threats display; the window reads
// them here for the view and the saved games. It plays the games on the
// board object, whose colour, turn and promotion pieces it sets.
//
// It reaches the window only through TMatchHost; the main window implements
// it and forwards its clicks and the decoded game messages to the entry
// points below. Standard library and the rules only.
//
// Messages that cross on the wire: each side applies every end of a game on
// its own, so two ends can cross (both resign; a resignation against a
// checkmate found by the other side; a draw accepted while the other side
// ends the game otherwise). A side that ended the game by a message of its
// own and then receives the opponent's end message for the same game knows
// that the two crossed; both sides then count that game as drawn: each
// player's points for it are topped up to 1 (never taken away), and each
// side's one result entry in its move lists becomes "1/2-1/2". A withdrawn start
// request that crosses the other side's start request takes the started game
// back; when we had already sent something in it, our own request is
// withdrawn as well, so that nothing of that game can reach a game that the
// opponent starts with our request. (On a plain link, requests and
// withdrawals that cross several times over within one round trip can still
// be paired differently on the two sides; numbered links below close that.)
// Every other message that does not fit the state is ignored.
//
// Numbered links (two copies of this program, see SetNumbered): every game
// message carries the sender's count of its own game messages (its number,
// from 1) and how many of ours the sender's match had taken when it sent it
// (its ack). Each side then knows which of its own messages the other had
// seen, and both pair alike. Requests pair as on a plain link (a game
// starts here once both requests stand); the acks settle the rest:
//  - A game here has an anchor: our start request that began it, our load
//    message for a game we loaded, or the ack of the opponent's load. A
//    message of the running game whose ack is below the anchor was sent in
//    a game that the opponent began with an earlier request of ours, one we
//    withdrew before its request reached us: the opponent played that game
//    alone, and it is dropped here. When it is the opponent's own loss in
//    that game (a resignation, time lost), the opponent's request is used
//    up: our game is taken back, our request stands, and the loss counts
//    here as it does there.
//  - A withdrawal that reaches a running game taken from our request means
//    the opponent withdrew before it had our request: the game is taken
//    back and our request stands (nothing else goes out; what we sent in
//    that game is dropped there by its ack).
//  - The opponent's end crossed our end of the same game exactly when its
//    ack is at least the game's anchor and below the number of our end
//    message, with no start request or withdrawal of the opponent's taken
//    since; both sides then count the game as drawn, as above.
//  - Any other resignation or loss on time that arrives outside a running
//    game ended a game the opponent played alone; it counts, and uses up the
//    opponent's request when we hold one.
// So every start request, withdrawal and game message is paired the same on
// both sides however often they cross.
//
// Loads: the opponent answers a load with its promotion piece. Until then the
// loader drops what the opponent sent before it had the load; after
// kLoadAnswerWait without an answer the loader gives a loaded game up (the
// scores and the record go back to what they were) and tells its player. (A
// load of the scores only keeps them: a peer that keeps to the protocol
// answers that with nothing.) Two loads
// that cross are settled the same way on both sides: the server's load is
// played, and the client's player is told that its own was set aside. On a
// numbered link only a promotion piece sent after the opponent had the load
// answers it (a new piece the player picked meanwhile does not), and a loss
// in a game the opponent played alone, sent before it had the load, counts
// in the scores that a load given up goes back to.
//
// An end of a game that the opponent reports after a local move (mate,
// stalemate, bare kings, repetition, fifty half-moves) is checked on the
// local board; one that the board contradicts is refused like a move that
// cannot be played, and the game goes on. A repetition holds when a position
// has come three times, or its pieces alone have (a peer may compare nothing
// else).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/GameTerms.h"
#include "game/Clocks.h"
#include "game/GameMessage.h"
#include "game/SavedGame.h"
#include "game/StartNotice.h"
#include "rules/Board.h"

enum class TMatchState : uint8_t { NotConnected, Idle, Waiting, Asked, Running };

// The picture of menuGame.
enum class TGamePicture : uint8_t { Start, Cancel, Resign };

// Which of the main window's buttons and labels are shown, for the window to
// apply as a whole. Each field is named after its component.
struct TMatchView {
  bool createAndJoin = true;  // menuCreateServer and menuJoin
  bool disconnect = false;    // menuDisconnect
  bool game = false;          // menuGame, with gamePicture
  TGamePicture gamePicture = TGamePicture::Start;
  bool draw = false;            // menuDraw
  bool gameSettings = false;    // menuGameSettings
  bool colourChoice = false;    // colourCheckBox: shown and enabled together
  bool saveGame = false;        // menuSave
  bool loadGame = false;        // menuLoad
  bool exportMoves = false;     // menuExport
  bool messageLine = false;     // messageLine enabled
  bool nicks = false;           // ownNickLabel, opponentNickLabel and scoreLabel
  bool turnNotice = false;      // turnLabel
  bool moveList = false;        // moveListImage, the move list (connected; shown when a notation is chosen)
  std::string score = "0 : 0";  // scoreLabel: own points, " : ", opponent's points
  friend bool operator==(const TMatchView&, const TMatchView&) = default;
};

// What a saved-game text did when applied (see TMatchHost::ApplySavedGame).
enum class TLoadResult : uint8_t {
  Refused,     // not a valid text: nothing was changed
  ScoresOnly,  // the short form: scores and round taken over, no game running
  Running,     // the full form: the loaded game runs, without a time limit
};

// What the match needs from the main window.
class TMatchHost {
 public:
  virtual ~TMatchHost() = default;
  // Sends one game message to the opponent.
  virtual void Send(const TGameMessage& message) = 0;
  // A chat line without a speaker: the text of `key`, its first "%s"
  // replaced by `arg`. The window plays the chat sound as for any line.
  virtual void AddChatLine(std::string_view key, std::string_view arg) = 0;
  // A start request went out or came in while the game waits for the other
  // request: its chat line (StartNoticeText), without a speaker.
  virtual void AddStartNotice(const TStartNotice& notice) = 0;
  // A box titled "Morvane" with the information icon and OK, showing the
  // text of `key`; nothing when that text is empty. Returns at once.
  virtual void ShowMessage(std::string_view key) = 0;
  // A question titled "Morvane" with the information icon and Yes and No,
  // showing the text of `key`, over the window: nothing else reaches the
  // match while it is open, but a clock may still end the game. Returns at
  // once; `answered` runs with true for Yes once it is closed.
  virtual void Ask(std::string_view key, std::function<void(bool yes)> answered) = 0;
  // The same question shown beside the game: the board and the clocks go on
  // and received messages keep coming. DropQuestion takes it back unanswered
  // (`answered` never runs then).
  virtual void AskAside(std::string_view key, std::function<void(bool yes)> answered) = 0;
  virtual void DropQuestion() = 0;
  // Shows and hides the buttons and labels as `view` says.
  virtual void ShowState(const TMatchView& view) = 0;
  // Redraws the board: the live position with every highlight.
  virtual void Redraw() = 0;
  // The move lists changed: update the move list view; `toFirstRow` when a
  // new game starts (the view goes to its first row).
  virtual void MoveListChanged(bool toFirstRow) = 0;
  // An opponent's move or castling is about to be applied: animate it from
  // `from` to `to` on the position before it (when animation is on; castling
  // 1 short, 2 long, 0 other) and play the move sound (when move sounds are
  // on), then call TMatch::OpponentMoveShown() once that is over, from the
  // event loop and not from inside this call (a call from inside it is
  // taken only after this call returns). Received messages meanwhile may be
  // held by the window or handed on; the match queues them.
  virtual void ShowOpponentMove(TSquare from, TSquare to, uint8_t castling) = 0;
  // The state of colourCheckBox: the server plays white when ticked.
  virtual bool ColourBoxTicked() = 0;
  // The automatic colour draw of the first game: true for white, with equal
  // chance.
  virtual bool DrawWhite() = 0;
  // Today's date as "yyyy.mm.dd".
  virtual std::string Today() = 0;
  // Applies a saved-game text to the board: `mirrored` for a text the
  // opponent loaded (scores exchanged, colour inverted). The text is checked
  // whole before anything changes. An applied text gives the match its
  // scores and threats ban (SetScores, SetThreatsForbidden) and, running,
  // sets up the loaded game on the board (colours, turn, moves); the match
  // sets the start flags.
  virtual TLoadResult ApplySavedGame(const std::string& text, bool mirrored) = 0;
  // The own load has gone out: call TMatch::LoadWaitOver() kLoadAnswerWait
  // from now, unless it is called again first (then from then on).
  virtual void StartLoadWait() = 0;
};

// How long the loader waits for the opponent to take its loaded game.
inline constexpr std::chrono::seconds kLoadAnswerWait{10};

// The move clocks as the match drives them (the window wraps TClocks of
// game/Clocks.h with the time and the labels). Without one the match has no
// clocks: "cas" carries the limit.
class TMatchClocks {
 public:
  virtual ~TMatchClocks() = default;
  // A game starts: start the clocks of `mode` (0 none, 1 every move, 2 all
  // moves) and `limitSeconds`, the local player moving first when
  // `ownTurn`, or hide the clock labels without a limit.
  virtual void Start(uint8_t mode, int limitSeconds, bool ownTurn) = 0;
  // A game ends (the labels keep their values), or the connection ends or a
  // game is loaded (`hideLabels`).
  virtual void Stop(bool hideLabels) = 0;
  // The own move (or castling) has gone out: the turn passes.
  virtual void OwnMoveMade() = 0;
  // The opponent's move, castling or passed move has arrived and will be
  // applied: the turn comes back.
  virtual void OpponentMoveArrived() = 0;
  // "cas" arrived: the opponent's time left in seconds.
  virtual void OpponentReported(uint16_t seconds) = 0;
  // The own time left in seconds, for "cas".
  virtual uint16_t OwnSecondsLeft() = 0;
};

class TMatch {
 public:
  TMatch(TBoard& board, TMatchHost& host) : board_(board), host_(host) {}
  TMatch(const TMatch&) = delete;
  TMatch& operator=(const TMatch&) = delete;

  // The clocks to drive (may be null). Not owned.
  void SetClocks(TMatchClocks* clocks) { clocks_ = clocks; }

  // ---- What the window reads ----
  TMatchState State() const;
  bool IsConnected() const { return connected_; }
  bool IsServer() const { return server_; }
  // A game is running and it is the local player's move, with no received
  // move being shown: the board may take a click.
  bool CanMoveNow() const;
  // A received move is being shown (its animation runs).
  bool Busy() const { return showing_; }
  // The buttons and labels as they should be now.
  TMatchView View() const;
  // The record for saved games and PGN: games started on this connection,
  // the current game's start date ("yyyy.mm.dd") and time control ("-",
  // "1/" + seconds per move, or seconds for the whole game).
  int32_t GameNumber() const { return gameNumber_; }
  const std::string& GameDate() const { return gameDate_; }
  const std::string& TimeControl() const { return timeControl_; }
  // A loaded game sets the record it carries.
  void SetRecord(int32_t gameNumber, std::string date, std::string timeControl);
  // Both players have started the game (by their requests or a load): it runs.
  bool GameRunning() const { return localStarted_ && opponentStarted_; }
  // The points of the match.
  TScores Scores() const { return scores_; }
  // Whether the running (or the last) game forbids the threats display.
  bool ThreatsForbidden() const { return threatsForbidden_; }
  // A saved game being applied (TMatchHost::ApplySavedGame) sets the scores
  // and the threats ban it carries, seen from the local side.
  void SetScores(TScores scores) { scores_ = scores; }
  void SetThreatsForbidden(bool forbidden) { threatsForbidden_ = forbidden; }
  // What a saved game of the state of play takes from the match (SavedGameOf).
  TMatchFacts Facts() const { return {scores_, gameNumber_, gameDate_, threatsForbidden_, GameRunning()}; }

  // The terms of the next games: the server's player sets them (the
  // game-settings dialog) and the settings file keeps them; the server's
  // start request fixes them for its game.
  TGameTerms& NextTerms() { return nextTerms_; }
  const TGameTerms& NextTerms() const { return nextTerms_; }
  // The time limit of the running (or the last) game: 0 none, 1 every move,
  // 2 all moves, and its length in seconds.
  uint8_t TimeMode() const { return timeMode_; }
  int LimitSeconds() const { return limitSeconds_; }
  // A loaded interrupted game goes on with the time limit it kept: the
  // running limit and the record's time control become that limit's.
  void ContinueTimed(uint8_t mode, int limitSeconds);

  // ---- Entry points ----
  // The connection is made: the idle state, scores 0 : 0, game number 0.
  void Connected(bool server, std::string ownNick, std::string opponentNick);
  // The opponent's nick arrived or changed.
  void SetOpponentNick(std::string nick) { opponentNick_ = std::move(nick); }
  // The connection ended (own or opponent's disconnect, broken link): the
  // state without a connection; a game in progress is abandoned.
  void Disconnected();
  // Click on menuGame: start, withdraw, or resign after the question.
  void GameClick();
  // Click on menuDraw: offer a draw.
  void DrawClick();
  // The board has made an own move (MakeOwnMove accepted it, result
  // `result`): the move or castling message goes out and the local turn ends
  // at once. Returns false when no own move was expected (nothing is sent).
  bool OwnMoveMade(TSquare from, TSquare to, TMoveResult result);
  // The 200 ms pause after an own move is over: in mode 2 "cas" goes out.
  void OwnMovePauseEnded();
  // Called by the window when the animation of ShowOpponentMove is over.
  void OpponentMoveShown();
  // Every decoded game message (a plain link, or one without its ack).
  void Receive(const TGameMessage& message) { Receive(message, std::nullopt); }
  // A decoded game message with the opponent's ack on a numbered link: how
  // many of our game messages the opponent's match had taken when it sent
  // this one. Without an ack on a numbered link the opponent counts as
  // having taken all we sent.
  void Receive(const TGameMessage& message, std::optional<std::uint64_t> peerAck);
  // What the clocks decided on a tick (TClocks::Tick): pass the own move,
  // lose in check, lose on time. The clocks have already passed the turn or
  // stopped themselves.
  void ClockAction(TClockAction action);
  // A saved game chosen by the local player (only idle or asked): applied,
  // then "nac" goes out. Returns whether it was applied.
  bool LoadGame(const std::string& text);
  // The time the loader waits for the opponent's answer is over (see
  // TMatchHost::StartLoadWait).
  void LoadWaitOver();
  // A game message arrived that does not parse: the player is told once per
  // connection. On a numbered link it counts as one taken (in its turn
  // behind a received move being shown).
  void GameMessageNotUnderstood();

  // A message that the window sends on its own account ("ulo" after a save,
  // "prem" after the promotion piece changed): it goes out through the match
  // so that the count of our numbered messages holds.
  void SendNotice(const TGameMessage& message) {
    if (connected_) SendToOpponent(message);
  }
  // Pushes the current view to the window again (after the settings dialog
  // changed the colour choice, for instance).
  void Refresh() { host_.ShowState(View()); }

  // ---- Numbered links ----
  // The link numbers the game messages both ways (both sides are this
  // program): the window calls this right after Connected(), which starts
  // every link plain with both counts at 0, and keeps it across a resume.
  // Each TMatchHost::Send is the next of our numbered messages, in order:
  // the window sends its own game messages through SendNotice.
  void SetNumbered(bool on) { numbered_ = on; }
  bool IsNumbered() const { return numbered_; }
  // The ack for each numbered message we send: how many of the opponent's
  // game messages the match has taken since Connected(). A message is taken
  // when it is handled; one that waits behind a received move being shown
  // is taken when its turn comes (the move being shown is taken already).
  std::uint64_t PeerMessagesTaken() const { return taken_; }

 private:
  // The kinds of game end, with their chat line, box and points.
  enum class TEnd : uint8_t {
    Checkmated,
    CheckmateGiven,
    BareKings,
    Stalemate,
    Threefold,
    FiftyMoves,
    DrawAgreed,
    Resigned,
    OpponentResigned,
    OwnTimeInCheck,
    OpponentTimeInCheck,
    OwnTime,
    OpponentTime,
  };
  struct TEndRow;
  static const TEndRow& Row(TEnd end);
  // The end found on the board by its outcome, or by its code when given.
  struct TFound;
  static const TFound* Found(TOutcome outcome, std::optional<TEndCode> code);

  void SendStartRequest();
  void StartRequestArrived(const TGameMessage& message);
  void StartSequence();
  void CancelArrived();
  // The running game, begun by the two requests, never began on the
  // opponent's side: back to waiting with our request. Returns our draw
  // offers that were open in it.
  int32_t TakeBack();
  // Numbered links: a loss of the opponent's in a game it played alone
  // (resignation or time): it counts, and uses up the opponent's request.
  void LoneLoss(bool resignation);
  void MoveArrived(const TMsgMove& move);
  void CastlingArrived(const TMsgCastling& castling);
  // Hands a received move or castling (`message`) to the host to be shown.
  void ShowReceivedMove(const TGameMessage& message, TSquare from, TSquare to, uint8_t castling);
  void PassArrived();
  void DrawOfferArrived();
  void EndMessageArrived(const TGameMessage& message);
  // The own turn after a received move or pass: outcome of the board, check
  // notice last.
  void AfterOpponentTurn(TOutcome outcome);
  // Sends the code of a game end that the local side found, then ends.
  void ReportOutcome(TOutcome outcome);
  // Ends the running game. `sent`: the end was decided here and its message
  // has gone out (the opponent's may cross it). `resultEntered`: the result
  // text is already in the move lists.
  void EndGame(TEnd end, bool sent, bool resultEntered = false);
  // The "#" on the mating side's last move, in both lists.
  void MarkMate(uint8_t colour);
  // An end message of the opponent that crossed the end of ours that
  // `crossing` records.
  void CrossedEnd(bool resignation);
  // Every game message goes out here.
  void SendToOpponent(const TGameMessage& message);
  void Chat(std::string_view key, bool withNick = false);
  // The chat line for a received move that the local board cannot play.
  void OutOfStep(const std::string& move);
  // Whether the local board shows the end that the opponent reports.
  bool ClaimHolds(TEndCode code) const;
  // A load of the opponent's arrived while our own waits for its answer.
  void LoadsCrossed(const TMsgLoaded& loaded);
  // Gives up the own loads still waiting for an answer: back to the scores
  // and record from before them, and out of the loaded game.
  void WithdrawOwnLoads();
  // The flags and the view after a saved game was applied.
  void LoadApplied(TLoadResult result);
  void ShowView() { host_.ShowState(View()); }
  void DropDrawQuestion();
  // Forgets what a link leaves behind: the started flags, open offers and
  // questions, a received move being shown and what waits behind it, crossed
  // messages, loads not yet confirmed and a taken-back start. Both the start
  // and the end of a connection begin from here.
  void ForgetLinkState();
  void DrainQueue();
  // Whether a message, arriving before the opponent has answered our load,
  // was sent before the opponent had it.
  static bool BeforeOurLoad(const TGameMessage& message);
  // Whether a message belongs to a game (moves, offers, ends, clocks).
  static bool InGame(const TGameMessage& message);
  // A resignation or a loss on time: an end the sender decides alone.
  static bool OwnLoss(const TGameMessage& message);
  // The own promotion piece as the wire carries it (1..4).
  uint8_t AnnouncedPromotion() const;

  // The clocks, in one place.
  void StartClocks();
  void StopClocks(bool hideLabels);
  void ClockOwnMove();
  void ClockOpponentMove();
  uint16_t OwnSecondsLeft() const;
  // The record's time control of the running limit: "-", "1/" + seconds per
  // move, or seconds for the whole game.
  std::string TimeControlText() const;

  TBoard& board_;
  TMatchHost& host_;
  TMatchClocks* clocks_ = nullptr;

  bool connected_ = false;
  bool server_ = false;
  // Each side's start of the game: its request, or a load.
  bool localStarted_ = false;
  bool opponentStarted_ = false;
  TScores scores_;
  bool threatsForbidden_ = false;
  std::string ownNick_;
  std::string opponentNick_;
  bool anyGameStarted_ = false;
  int32_t gameNumber_ = 0;
  std::string gameDate_;
  std::string timeControl_ = "-";
  TGameTerms nextTerms_;
  uint8_t timeMode_ = 0;
  int limitSeconds_ = 0;
  // Own draw offers not yet answered in the running game.
  int32_t ownOffersOpen_ = 0;
  // The opponent's draw offer is being asked about (AskAside); the question
  // goes when its game does.
  bool drawQuestion_ = false;
  // After an own move, until the pause is over: "cas" is owed in mode 2.
  bool clockReportOwed_ = false;

  // A received move being shown, and what arrived meanwhile (a message
  // that did not parse as nothing, with its ack on a numbered link).
  bool showing_ = false;
  TGameMessage shown_;
  // Within the host's ShowOpponentMove, and whether the host said "shown"
  // from inside it.
  bool insideShowCall_ = false;
  bool shownInsideCall_ = false;
  struct TQueued {
    std::optional<TGameMessage> message;
    std::optional<std::uint64_t> ack;
  };
  std::deque<TQueued> queue_;

  // Numbered links: our messages sent and the opponent's taken since
  // Connected(); the number of our standing start request; the running
  // game's anchor (see the comment at the top); the ack of the message
  // being handled.
  bool numbered_ = false;
  std::uint64_t sentCount_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t requestNumber_ = 0;
  std::uint64_t gameAnchor_ = 0;
  std::uint64_t ack_ = 0;

  // The last game ended by a message of ours that the opponent's end message
  // may still cross: how it ended and the points it gave.
  struct TCrossing {
    // Whether `message`, an end of the opponent's, crossed this one; on a
    // numbered link with the message's ack.
    bool Crossed(const TGameMessage& message) const;
    bool Crossed(const TGameMessage& message, std::uint64_t ack) const {
      return Crossed(message) && ack >= anchor && ack < endNumber;
    }
    // The points each player gets on top, the crossed game counting as drawn.
    int32_t OwnTopUp() const { return std::max(0, 1 - ownPoints); }
    int32_t OpponentTopUp() const { return std::max(0, 1 - opponentPoints); }
    bool open = false;
    bool byResignation = false;
    bool offerOpen = false;  // an own draw offer was unanswered at the end
    int32_t ownPoints = 0;
    int32_t opponentPoints = 0;
    // Numbered links: the game's anchor and the number of our end message.
    std::uint64_t anchor = 0;
    std::uint64_t endNumber = 0;
  } crossing_;
  // Local loads that the opponent has not yet answered (with its promotion
  // piece), oldest first. Until the answer, what the opponent sends belongs
  // to the time before the load: an end of the game before may still cross
  // ours. A saved game brings its own scores, so the points of such a
  // crossing count only if the load is given up; then the scores and the
  // record go back to what they were before the oldest unanswered load.
  struct TUnconfirmedLoad {
    TCrossing crossing;  // the game before the load
    TScores scores;
    int32_t gameNumber = 0;
    std::string gameDate;
    std::string timeControl;
    bool anyGameStarted = false;
    std::uint64_t number = 0;  // of our load message, on a numbered link
  };
  std::deque<TUnconfirmedLoad> unconfirmedLoads_;
  // A "nac" has just arrived: a "prem" right after it is the loader's own
  // announcement.
  bool loaderAnnouncementDue_ = false;
  // The player has been told that the opponent sent something unreadable.
  bool notUnderstoodTold_ = false;
  // The running game began by the two start requests (not by a load).
  bool startedByRequests_ = false;
  // We have sent a message in the running game.
  bool sentInGame_ = false;
  // Our last game began by the two requests and the opponent has sent no
  // request or withdrawal since: a withdrawal now crossed our request.
  bool withdrawalMayCross_ = false;
  // A withdrawal crossed our start after we had ended that game: the
  // opponent's end of it may still come, after requests of its own.
  bool keepCrossing_ = false;
  // A game taken back after we had sent something in it, which the opponent
  // may still play to its end: with our draw offers open in it.
  struct TTakenBack {
    bool sent = false;
    int32_t offers = 0;
  } takenBack_;
};
