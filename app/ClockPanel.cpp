#include "app/ClockPanel.h"

#include <algorithm>
#include <chrono>

#include <QLabel>
#include <QTimer>

#include "view/PlainText.h"

namespace {

// How soon a tick that had to wait for an opponent's move being shown is
// tried again.
constexpr int kRetryMs = 20;

std::string_view ActionName(TClockAction action) {
  switch (action) {
    case TClockAction::PassMove:
      return "move passed on time";
    case TClockAction::LoseInCheck:
      return "lost on time in check";
    case TClockAction::LoseOnTime:
      return "lost on time";
    case TClockAction::None:
      break;
  }
  return "none";
}

}  // namespace

TClockPanel::TClockPanel(QWidget* owner, TLabels labels, THooks hooks)
    : labels(labels), timer(new QTimer(owner)), hooks_(std::move(hooks)) {
  timer->setInterval(1000);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [this] { Tick(); });
}

int64_t TClockPanel::Now() const {
  if (time) return time();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- The clocks as the match drives them ----

void TClockPanel::Start(uint8_t mode, int limitSeconds, bool ownTurn) {
  if (hooks_.gameStarted) hooks_.gameStarted();
  Run(mode, limitSeconds, ownTurn, std::nullopt);
}

void TClockPanel::Stop(bool hideLabels) {
  if (hooks_.gameStopped) hooks_.gameStopped();
  clocks_.Stop(Now());
  timer->stop();
  if (hideLabels) HideLabels();
}

void TClockPanel::OwnMoveMade() {
  ShowLabels(clocks_.OwnMoveMade(Now()));
  ArmTimer();
}

void TClockPanel::OpponentMoveArrived() {
  ShowLabels(clocks_.OpponentMoveArrived(Now()));
  ArmTimer();
}

void TClockPanel::OpponentReported(uint16_t seconds) {
  ShowLabels(clocks_.OpponentClockReceived(seconds, Now()));
  ArmTimer();
}

uint16_t TClockPanel::OwnSecondsLeft() { return static_cast<uint16_t>(clocks_.OwnSecondsLeft(Now())); }

// ---- Kept and restored clocks ----

std::optional<TKeptClocks> TClockPanel::Kept() const {
  if (clocks_.Mode() != 1 && clocks_.Mode() != 2) return std::nullopt;
  const int64_t now = Now();
  const auto cut = [](int64_t ms) { return std::clamp<int64_t>(ms, 0, int64_t{kMaxSeconds} * 1000); };
  const int64_t own = cut(clocks_.OwnMsLeft(now));
  const int64_t opponent = clocks_.Mode() == 2 ? cut(clocks_.OpponentMsLeft(now)) : own;
  return TKeptClocks{clocks_.Mode(), clocks_.LimitSeconds(), own, opponent};
}

void TClockPanel::StartKept(const TKeptClocks& kept, bool ownTurn) {
  Run(static_cast<uint8_t>(kept.mode), kept.limitSeconds, ownTurn, kept);
}

void TClockPanel::Freeze(int64_t msSinceHeard) {
  const int64_t now = Now();
  ShowLabels(clocks_.Freeze(now - msSinceHeard, now));
  timer->stop();
}

void TClockPanel::Continue(int64_t ownMs, int64_t opponentMs, bool ownTurn) {
  clocks_.Continue(ownMs, opponentMs, ownTurn, Now());
  if (!clocks_.Running()) return;
  ShowLabels({true, true});
  ArmTimer();
}

void TClockPanel::Clear() {
  labels.own->hide();
  labels.opponent->hide();
  labels.ownNick->clear();
  labels.opponentNick->clear();
  timer->stop();
}

// ---- Inside ----

void TClockPanel::Run(uint8_t mode, int limitSeconds, bool ownTurn, std::optional<TKeptClocks> from) {
  const int64_t now = Now();
  clocks_.Start(mode, limitSeconds, ownTurn, now);
  if (from) clocks_.Continue(from->ownMs, from->opponentMs, ownTurn, now);
  if (!clocks_.Running()) {
    timer->stop();
    HideLabels();
    return;
  }
  SetPlainText(labels.own, clocks_.OwnLabel());
  labels.own->show();
  const bool both = clocks_.Mode() == 2;
  if (both) {
    const auto [own, opponent] = hooks_.nicks ? hooks_.nicks() : std::pair<std::string, std::string>();
    SetPlainText(labels.opponent, clocks_.OpponentLabel());
    SetPlainText(labels.ownNick, own);
    SetPlainText(labels.opponentNick, opponent);
  }
  for (QLabel* label : {labels.opponent, labels.ownNick, labels.opponentNick}) label->setVisible(both);
  if (hooks_.log) hooks_.log("start " + clocks_.OwnLabel() + (both ? " each" : " a move"));
  ArmTimer();
}

void TClockPanel::Tick() {
  if (!clocks_.Running()) {
    timer->stop();
    return;
  }
  const int64_t now = Now();
  const bool inCheck = hooks_.ownKingInCheck && hooks_.ownKingInCheck();
  // An opponent's move that is still being shown has given the turn back to
  // the clocks but not yet to the game: a time-out waits until the move
  // stands on the board, so that the clocks and the game agree on the turn.
  if (hooks_.moveBeingShown && hooks_.moveBeingShown()) {
    TClocks probe = clocks_;
    if (probe.Tick(now, inCheck).action != TClockAction::None) {
      timer->start(kRetryMs);
      return;
    }
  }
  const TClockTick tick = clocks_.Tick(now, inCheck);
  ShowLabels(tick.labels);
  if (tick.action != TClockAction::None) {
    if (hooks_.log) hooks_.log(ActionName(tick.action));
    if (hooks_.act) hooks_.act(tick.action);
  }
  ArmTimer();
}

void TClockPanel::ArmTimer() {
  // Nothing the clocks would change or decide (stopped, or only the
  // opponent's clock at zero): the timer rests until the next move.
  const std::optional<int64_t> due = clocks_.Running() ? clocks_.MsUntilNextChange(Now()) : std::nullopt;
  if (!due) {
    timer->stop();
    return;
  }
  timer->start(static_cast<int>(std::min<int64_t>(*due, 60'000)));
}

void TClockPanel::ShowLabels(TClockLabelsChanged changed) {
  // Only the label of a clock that changed is written.
  if (changed.own) SetPlainText(labels.own, clocks_.OwnLabel());
  if (changed.opponent) SetPlainText(labels.opponent, clocks_.OpponentLabel());
}

void TClockPanel::HideLabels() {
  for (QLabel* label : {labels.own, labels.opponent, labels.ownNick, labels.opponentNick}) label->hide();
}
