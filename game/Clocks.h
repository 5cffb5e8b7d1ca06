// The move clocks of a game with a time limit: their values, the label texts
// and the decisions taken when a clock runs out. No timer of its own: the
// caller passes the current time of a monotonic clock in milliseconds to
// every call, so the clocks never run slow when the timer that drives them
// comes late (a busy machine, a modal box, the pause after an own move).
//
// Two kinds of limit:
//  - mode 1, a limit for every move: one move clock, reset to the limit at
//    the start of every move, running whoever is to move;
//  - mode 2, a limit for all moves of each player: the own clock runs on the
//    own turn, the opponent's clock (counted here, corrected by the
//    opponent's "cas" message) on the opponent's turn.
//
// Only the player whose clock runs out acts on it; the other side waits for
// that player's message. A clock shows 00:00 for one second before its
// player acts, so a move limit of 0:30 passes the move 31 seconds after the
// move began, on both sides' clocks alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/GameMessage.h"

// What the caller must do after a tick.
enum class TClockAction : uint8_t {
  None,
  // Mode 1, the own move's time ran out, the own king not in check: send
  // TMsgMovePassed ("0000tah1-tah0-"), enter "-" as the own move in both move
  // lists, record the position for the repetition count as a passed move
  // (TBoard::RecordPosition), clear the selection and the own turn. The
  // clocks have already given the turn away and reset the move clock.
  PassMove,
  // Mode 1, the own move's time ran out while the own king is in check: send
  // TMsgTimeLostInCheck ("0008") and end the game as lost on time in check.
  // No position is recorded. The clocks have stopped.
  LoseInCheck,
  // Mode 2, the own total time ran out: send TMsgTimeLost with the own
  // colour, enter the result as the own move and end the game as lost on
  // time. The clocks have stopped.
  LoseOnTime,
};

// Which of the two clock labels show a new text.
struct TClockLabelsChanged {
  bool own = false;       // the own (or the move) clock's label
  bool opponent = false;  // the opponent's clock label
  bool Any() const { return own || opponent; }
  friend bool operator==(const TClockLabelsChanged&, const TClockLabelsChanged&) = default;
};

struct TClockTick {
  TClockAction action = TClockAction::None;
  TClockLabelsChanged labels;
};

class TClocks {
 public:
  // How long a clock shows 00:00 before its player acts.
  static constexpr int64_t kZeroShownMs = 1000;

  // "MM:SS" with at least two digits each: 300 -> "05:00", 7199 -> "119:59".
  // Negative values show as "00:00".
  static std::string Format(int seconds);

  // Starts the clocks of a new game. Mode 0 (or anything but 1 and 2) means
  // no limit: nothing runs and both label texts are empty (hide the labels).
  // With a limit, the own clock (and in mode 2 the opponent's clock) starts
  // at `limitSeconds` (cut to 0..kMaxSeconds). `ownTurn`: the local player
  // moves first.
  void Start(uint8_t mode, int limitSeconds, bool ownTurn, int64_t nowMs);

  // Stops the clocks: at every end of a game, a disconnect, a broken link, a
  // load. The values freeze; the label texts keep what they last showed. No
  // later tick or move acts until the next Start.
  void Stop(int64_t nowMs);

  // The link to the opponent was lost: the clocks stop as they stood when
  // the opponent was last heard (`lastHeardMs`, not after `nowMs`), so the
  // outage costs nobody time, and the labels show those values at once. A
  // label that kept counting until the loss was noticed would jump back when
  // the game goes on from them (Continue).
  TClockLabelsChanged Freeze(int64_t lastHeardMs, int64_t nowMs);

  // The local player's move has been sent (move or castling). Mode 1: the
  // move clock starts again at the limit for the opponent's move. Mode 2: the
  // own clock stops, the opponent's clock runs. Send "cas" with
  // OwnSecondsLeft() after the pause that follows the move.
  TClockLabelsChanged OwnMoveMade(int64_t nowMs);

  // The opponent's move, castling or passed move has arrived: the turn is
  // the local player's. Mode 1: the move clock starts again at the limit.
  // Mode 2: the opponent's clock stops, the own clock runs.
  TClockLabelsChanged OpponentMoveArrived(int64_t nowMs);

  // "cas": the opponent's own count of its remaining time (mode 2). Sets the
  // opponent's clock; also after the game has stopped, so that the last
  // shown value agrees with the opponent's. Ignored in the other modes.
  TClockLabelsChanged OpponentClockReceived(int seconds, int64_t nowMs);

  // The timer's tick, at any interval and however late. `ownKingInCheck` is
  // consulted only when the own move clock has run out (mode 1). Does
  // nothing once the clocks have stopped.
  TClockTick Tick(int64_t nowMs, bool ownKingInCheck);

  // Milliseconds from `nowMs` until the next label change or action, or
  // nothing while nothing is due (stopped, or only a clock at zero that is
  // not the local player's to act on). Lets the caller arm a single-shot
  // timer so the labels change on the second and the move passes on time.
  std::optional<int64_t> MsUntilNextChange(int64_t nowMs) const;

  bool Running() const { return running_; }
  uint8_t Mode() const { return mode_; }
  int LimitSeconds() const { return static_cast<int>(limitMs_ / 1000); }
  bool OwnTurn() const { return ownTurn_; }

  // The clocks as whole seconds, rounded up while above zero (what the labels
  // show), 0 at or below zero. OwnSecondsLeft is the value "cas" carries.
  int OwnSecondsLeft(int64_t nowMs) const;
  int OpponentSecondsLeft(int64_t nowMs) const;
  // The same in milliseconds, below zero once a clock has run out.
  int64_t OwnMsLeft(int64_t nowMs) const { return OwnLeftMs(nowMs); }
  int64_t OpponentMsLeft(int64_t nowMs) const { return OpponentLeftMs(nowMs); }
  // Runs again after a stop in the middle of a game (a lost link restored):
  // from these times left, with this turn, as if they had been there all
  // along. In mode 1 `ownMs` is the move clock; `opponentMs` counts only in
  // mode 2. Nothing without a limit.
  void Continue(int64_t ownMs, int64_t opponentMs, bool ownTurn, int64_t nowMs);

  // The texts the labels show after the last call: the own clock label
  // (mode 1 the move clock, mode 2 the own clock) and the opponent's
  // (mode 2 only; empty otherwise).
  const std::string& OwnLabel() const { return ownLabel_; }
  const std::string& OpponentLabel() const { return opponentLabel_; }

 private:
  int64_t OwnLeftMs(int64_t nowMs) const;
  int64_t OpponentLeftMs(int64_t nowMs) const;
  int64_t Elapsed(int64_t nowMs) const;
  TClockLabelsChanged TurnPasses(bool toOwn, int64_t nowMs);
  // Charges the time since the last change to the running clock.
  void Settle(int64_t nowMs);
  TClockLabelsChanged UpdateLabels(int64_t nowMs);

  uint8_t mode_ = 0;
  bool running_ = false;
  bool ownTurn_ = false;
  int64_t limitMs_ = 0;
  // Time left at `since_`: the move clock (mode 1) or the own clock (mode 2),
  // and the opponent's clock (mode 2).
  int64_t ownMs_ = 0;
  int64_t opponentMs_ = 0;
  int64_t since_ = 0;
  std::string ownLabel_;
  std::string opponentLabel_;
};

// The message that goes out for a clock action, nothing for None. The own
// colour is needed for the result text of a loss on time.
std::optional<TGameMessage> ClockActionMessage(TClockAction action, bool ownWhite);
