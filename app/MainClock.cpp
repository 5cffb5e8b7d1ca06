// The main window's move clocks and its game-settings dialog.
//
// The clocks themselves (TClocks) keep the time left against a monotonic
// clock; this window gives them the time, shows their four labels and runs
// clockTimer as a single-shot timer armed for the next moment a label changes or
// a clock runs out, so a late tick (a busy machine, a modal box, the pause
// after an own move) never makes a clock run slow. What a tick decides goes
// to the match, which sends the message and passes the move or ends the game.
#include <chrono>

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include "app/MainWindow.h"
#include "net/Connection.h"
#include "play/GameSettingsDialog.h"
#include "rules/Board.h"
#include "view/Image.h"
#include "view/PlainText.h"

namespace {

// How soon a tick that had to wait for an opponent's move being shown is
// tried again.
constexpr int kClockRetryMs = 20;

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

void TMainWindow::ConnectClocks() {
  clockTimer->setSingleShot(true);
  clockTimer->setTimerType(Qt::PreciseTimer);
  connect(clockTimer, &QTimer::timeout, this, &TMainWindow::ClockTick);
  gameSettingsDialog->SetHost(this);
}

int64_t TMainWindow::ClockNow() const {
  if (clockTime) return clockTime();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- The clocks as the match drives them ----

void TMainWindow::Start() {
  if (board == nullptr) return;
  restore_->GameStartedOnLink();
  StartClocks(std::nullopt);
}

std::optional<TKeptClocks> TMainWindow::KeptClocks() {
  if (clocks.Mode() != 1 && clocks.Mode() != 2) return std::nullopt;
  const int64_t now = ClockNow();
  const int64_t own = std::clamp<int64_t>(clocks.OwnMsLeft(now), 0, int64_t{TClocks::kMaxSeconds} * 1000);
  const int64_t opponent = clocks.Mode() == 2 ? std::clamp<int64_t>(clocks.OpponentMsLeft(now), 0,
                                                                    int64_t{TClocks::kMaxSeconds} * 1000)
                                              : own;
  return TKeptClocks{clocks.Mode(), clocks.LimitSeconds(), own, opponent};
}

void TMainWindow::ContinueClocks(const TKeptClocks& kept, bool mirrored) {
  if (board == nullptr || !match || (kept.mode != 1 && kept.mode != 2)) return;
  const int limit = std::clamp(kept.limitSeconds, 0, TClocks::kMaxSeconds);
  board->timeMode = static_cast<uint8_t>(kept.mode);
  board->limitMinutes = static_cast<uint8_t>(limit / 60);
  board->limitSeconds = static_cast<uint8_t>(limit % 60);
  match->SetRecord(match->GameNumber(), match->GameDate(),
                   kept.mode == 1 ? "1/" + std::to_string(limit) : std::to_string(limit));
  // The saving side's clocks: taken the other way round on the opponent's
  // side; in mode 1 the one move clock is both.
  TKeptClocks own = kept;
  if (mirrored && kept.mode == 2) std::swap(own.ownMs, own.opponentMs);
  StartClocks(own);
  // A timed game now: its buttons (no Save game) at once, not at the next move.
  ApplyMatchView();
}

void TMainWindow::StartClocks(std::optional<TKeptClocks> from) {
  const int64_t now = ClockNow();
  clocks.Start(board->timeMode, board->limitMinutes * 60 + board->limitSeconds, board->ownTurn, now);
  if (from) clocks.Continue(from->ownMs, from->opponentMs, board->ownTurn, now);
  if (!clocks.Running()) {
    clockTimer->stop();
    HideClockLabels();
    return;
  }
  SetPlainText(ownClockLabel, clocks.OwnLabel());
  ownClockLabel->show();
  const bool both = clocks.Mode() == 2;
  if (both) {
    SetPlainText(opponentClockLabel, clocks.OpponentLabel());
    SetPlainText(ownClockNickLabel, connection ? connection->nick : std::string());
    SetPlainText(opponentClockNickLabel, connection ? connection->opponentNick : std::string());
  }
  for (QLabel* label : {opponentClockLabel, ownClockNickLabel, opponentClockNickLabel})
    label->setVisible(both);
  KeepClockFields();
  LogEvent("clock", "start " + clocks.OwnLabel() + (both ? " each" : " a move"));
  ArmClockTimer();
}

void TMainWindow::Stop(bool hideLabels) {
  // The game is over (or another is loaded): its id goes with it.
  restore_->ForgetRunningGame();
  clocks.Stop(ClockNow());
  clockTimer->stop();
  KeepClockFields();
  if (hideLabels) HideClockLabels();
}

void TMainWindow::OwnMoveMade() {
  ShowClockLabels(clocks.OwnMoveMade(ClockNow()));
  ArmClockTimer();
}

void TMainWindow::OpponentMoveArrived() {
  ShowClockLabels(clocks.OpponentMoveArrived(ClockNow()));
  ArmClockTimer();
}

void TMainWindow::OpponentReported(uint16_t seconds) {
  ShowClockLabels(clocks.OpponentClockReceived(seconds, ClockNow()));
  ArmClockTimer();
}

uint16_t TMainWindow::OwnSecondsLeft() { return static_cast<uint16_t>(clocks.OwnSecondsLeft(ClockNow())); }

// ---- The tick ----

void TMainWindow::ClockTick() {
  if (!clocks.Running()) {
    clockTimer->stop();
    return;
  }
  const int64_t now = ClockNow();
  const bool inCheck = board != nullptr && board->InCheck();
  // An opponent's move that is still being shown has given the turn back to
  // the clocks but not yet to the game: a time-out waits until the move
  // stands on the board, so that the clocks and the game agree on the turn.
  if (match && match->Busy()) {
    TClocks probe = clocks;
    if (probe.Tick(now, inCheck).action != TClockAction::None) {
      clockTimer->start(kClockRetryMs);
      return;
    }
  }
  const TClockTick tick = clocks.Tick(now, inCheck);
  ShowClockLabels(tick.labels);
  if (tick.action != TClockAction::None) {
    LogEvent("clock", ActionName(tick.action));
    if (match) match->ClockAction(tick.action);
  }
  ArmClockTimer();
}

void TMainWindow::ArmClockTimer() {
  // Nothing the clocks would change or decide (stopped, or only the
  // opponent's clock at zero): the timer rests until the next move.
  const std::optional<int64_t> due = clocks.Running() ? clocks.MsUntilNextChange(ClockNow()) : std::nullopt;
  if (!due) {
    clockTimer->stop();
    return;
  }
  clockTimer->start(static_cast<int>(std::min<int64_t>(*due, 60'000)));
}

void TMainWindow::ShowClockLabels(TClockLabelsChanged changed) {
  // Only the label of a clock that changed is written.
  if (changed.own) SetPlainText(ownClockLabel, clocks.OwnLabel());
  if (changed.opponent) SetPlainText(opponentClockLabel, clocks.OpponentLabel());
  KeepClockFields();
}

void TMainWindow::HideClockLabels() {
  for (QLabel* label : {ownClockLabel, opponentClockLabel, ownClockNickLabel, opponentClockNickLabel})
    label->hide();
}

void TMainWindow::KeepClockFields() {
  // The board's clock fields follow what the labels show.
  if (board == nullptr) return;
  const int64_t now = ClockNow();
  const int own = clocks.OwnSecondsLeft(now);
  const int opponent = clocks.OpponentSecondsLeft(now);
  board->ownClockMinutes = static_cast<uint8_t>(own / 60);
  board->ownClockSeconds = static_cast<uint8_t>(own % 60);
  board->opponentClockMinutes = static_cast<uint8_t>(opponent / 60);
  board->opponentClockSeconds = static_cast<uint8_t>(opponent % 60);
}

// ---- The game-settings dialog ----

void TMainWindow::GameSettingsClick() {
  if (menu_->gameSettings->isHidden()) return;
  // Only the server's player sets up the next games, and only while no game
  // runs and no own start request waits: the running game keeps its settings.
  if (!match || !match->IsConnected() || !match->IsServer()) return;
  const TMatchState state = match->State();
  if (state != TMatchState::Idle && state != TMatchState::Asked) return;
  OpenDialog(gameSettingsDialog);
}

TBoard* TMainWindow::PendingSettingsBoard() { return board; }

bool TMainWindow::IsServerConnection() const { return connection && connection->RoleText() == kRoleServer; }

void TMainWindow::ShowColourCheckBox(bool visible) {
  // The match decides the buttons from the colour method just stored.
  if (match && match->IsConnected()) {
    match->Refresh();
    return;
  }
  colourCheckBox->setVisible(visible);
  colourCheckBox->setEnabled(visible);
}

void TMainWindow::ShowLimitWarning(QWidget* over, std::string_view key) {
  OpenBox(over, Text("GLOBAL_MSG_TITLE_WARINING"), Text(key), TMsgIcon::Warning);
}
