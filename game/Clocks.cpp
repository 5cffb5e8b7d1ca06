// The move clocks: time left is kept in milliseconds against the caller's
// monotonic time, and only what the labels show is in whole seconds.
#include "game/Clocks.h"

#include <algorithm>
#include <cstdio>

namespace {

// Whole seconds a clock shows: rounded up while time is left, so a fresh
// limit of 0:30 shows 00:30 and turns to 00:29 one second later.
int ShownSeconds(int64_t ms) { return ms <= 0 ? 0 : static_cast<int>((ms + 999) / 1000); }

}  // namespace

std::string TClocks::Format(int seconds) {
  seconds = std::clamp(seconds, 0, kMaxSeconds);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

void TClocks::Start(uint8_t mode, int limitSeconds, bool ownTurn, int64_t nowMs) {
  ownTurn_ = ownTurn;
  since_ = nowMs;
  if (mode != 1 && mode != 2) {
    mode_ = 0;
    running_ = false;
    limitMs_ = ownMs_ = opponentMs_ = 0;
    ownLabel_.clear();
    opponentLabel_.clear();
    return;
  }
  mode_ = mode;
  running_ = true;
  limitMs_ = int64_t{std::clamp(limitSeconds, 0, kMaxSeconds)} * 1000;
  ownMs_ = limitMs_;
  opponentMs_ = mode == 2 ? limitMs_ : 0;
  UpdateLabels(nowMs);
}

void TClocks::Stop(int64_t nowMs) {
  Settle(nowMs);
  running_ = false;
}

TClockLabelsChanged TClocks::Freeze(int64_t lastHeardMs, int64_t nowMs) {
  if (!running_) return {};
  Settle(std::min(lastHeardMs, nowMs));
  running_ = false;
  return UpdateLabels(nowMs);
}

void TClocks::Continue(int64_t ownMs, int64_t opponentMs, bool ownTurn, int64_t nowMs) {
  if (mode_ != 1 && mode_ != 2) return;
  running_ = true;
  ownTurn_ = ownTurn;
  since_ = nowMs;
  ownMs_ = std::clamp<int64_t>(ownMs, 0, limitMs_);
  opponentMs_ = mode_ == 2 ? std::clamp<int64_t>(opponentMs, 0, limitMs_) : 0;
  UpdateLabels(nowMs);
}

TClockLabelsChanged TClocks::OwnMoveMade(int64_t nowMs) { return TurnPasses(false, nowMs); }

TClockLabelsChanged TClocks::OpponentMoveArrived(int64_t nowMs) { return TurnPasses(true, nowMs); }

TClockLabelsChanged TClocks::TurnPasses(bool toOwn, int64_t nowMs) {
  if (!running_) return {};
  if (mode_ == 1) {
    // A new move: the move clock starts again at the limit.
    ownMs_ = limitMs_;
    since_ = nowMs;
  } else {
    Settle(nowMs);
  }
  ownTurn_ = toOwn;
  return UpdateLabels(nowMs);
}

TClockLabelsChanged TClocks::OpponentClockReceived(int seconds, int64_t nowMs) {
  if (mode_ != 2) return {};
  // The opponent's clock starts afresh from its own count; on the own turn
  // it does not run, and the own clock keeps its running start.
  if (running_ && !ownTurn_) since_ = nowMs;
  opponentMs_ = int64_t{std::clamp(seconds, 0, kMaxSeconds)} * 1000;
  if (running_) return UpdateLabels(nowMs);
  // After the end only the opponent's label follows; the own label keeps
  // what it showed when the game ended.
  const std::string text = Format(ShownSeconds(opponentMs_));
  TClockLabelsChanged changed;
  changed.opponent = text != opponentLabel_;
  opponentLabel_ = text;
  return changed;
}

TClockTick TClocks::Tick(int64_t nowMs, bool ownKingInCheck) {
  TClockTick tick;
  if (!running_) return tick;
  // Only the own clock is the local player's to act on; a clock of the
  // opponent's turn at zero waits for the opponent's message.
  if (ownTurn_ && OwnLeftMs(nowMs) <= -kZeroShownMs) {
    if (mode_ == 1 && !ownKingInCheck) {
      tick.action = TClockAction::PassMove;
      ownMs_ = limitMs_;
      since_ = nowMs;
      ownTurn_ = false;
    } else {
      tick.action = mode_ == 1 ? TClockAction::LoseInCheck : TClockAction::LoseOnTime;
      ownMs_ = 0;
      running_ = false;
    }
  }
  tick.labels = UpdateLabels(nowMs);
  return tick;
}

std::optional<int64_t> TClocks::MsUntilNextChange(int64_t nowMs) const {
  if (!running_) return std::nullopt;
  const bool ownRuns = mode_ == 1 || ownTurn_;
  const int64_t left = ownRuns ? OwnLeftMs(nowMs) : OpponentLeftMs(nowMs);
  // Above zero the shown second changes each time `left` reaches a whole
  // second; at zero only the own turn has a time-out to come.
  if (left > 0) return (left - 1) % 1000 + 1;
  if (!ownTurn_) return std::nullopt;
  return std::max<int64_t>(0, left + kZeroShownMs);
}

int TClocks::OwnSecondsLeft(int64_t nowMs) const { return ShownSeconds(OwnLeftMs(nowMs)); }

int TClocks::OpponentSecondsLeft(int64_t nowMs) const { return ShownSeconds(OpponentLeftMs(nowMs)); }

int64_t TClocks::Elapsed(int64_t nowMs) const { return std::max<int64_t>(0, nowMs - since_); }

int64_t TClocks::OwnLeftMs(int64_t nowMs) const {
  if (!running_ || (mode_ == 2 && !ownTurn_)) return ownMs_;
  return ownMs_ - Elapsed(nowMs);
}

int64_t TClocks::OpponentLeftMs(int64_t nowMs) const {
  if (!running_ || mode_ != 2 || ownTurn_) return opponentMs_;
  return opponentMs_ - Elapsed(nowMs);
}

void TClocks::Settle(int64_t nowMs) {
  if (!running_) return;
  const int64_t elapsed = Elapsed(nowMs);
  if (mode_ == 2 && !ownTurn_) {
    opponentMs_ -= elapsed;
  } else {
    ownMs_ -= elapsed;
  }
  since_ = std::max(since_, nowMs);
}

TClockLabelsChanged TClocks::UpdateLabels(int64_t nowMs) {
  const std::string own = Format(OwnSecondsLeft(nowMs));
  const std::string opponent = mode_ == 2 ? Format(OpponentSecondsLeft(nowMs)) : std::string();
  TClockLabelsChanged changed;
  changed.own = own != ownLabel_;
  changed.opponent = opponent != opponentLabel_;
  ownLabel_ = own;
  opponentLabel_ = opponent;
  return changed;
}

std::optional<TGameMessage> ClockActionMessage(TClockAction action, bool ownWhite) {
  switch (action) {
    case TClockAction::PassMove:
      return TMsgMovePassed{};
    case TClockAction::LoseInCheck:
      return TMsgTimeLostInCheck{};
    case TClockAction::LoseOnTime:
      return TMsgTimeLost{ownWhite};
    case TClockAction::None:
      break;
  }
  return std::nullopt;
}
