// The main window's side of the move clocks (TClockPanel) and its
// game-settings dialog.
#include <QCheckBox>

#include "app/MainWindow.h"
#include "app/WindowSides.h"
#include "net/Connection.h"
#include "play/GameSettingsDialog.h"
#include "rules/Board.h"
#include "view/Image.h"

TClockPanel::THooks TMainWindow::TSides::ClockHooks() {
  TClockPanel::THooks hooks;
  hooks.gameStarted = [this] { window_.restore_->GameStartedOnLink(); };
  // The game is over (or another is loaded): its id goes with it.
  hooks.gameStopped = [this] { window_.restore_->ForgetRunningGame(); };
  hooks.ownKingInCheck = [this] { return window_.board != nullptr && window_.board->InCheck(); };
  hooks.moveBeingShown = [this] { return window_.match && window_.match->Busy(); };
  hooks.act = [this](TClockAction action) {
    if (window_.match) window_.match->ClockAction(action);
  };
  hooks.nicks = [this] {
    return window_.connection ? std::pair(window_.connection->nick, window_.connection->opponentNick)
                              : std::pair<std::string, std::string>();
  };
  hooks.log = [this](std::string_view detail) { LogEvent("clock", detail); };
  return hooks;
}

void TMainWindow::ConnectClocks() { gameSettingsDialog->SetHost(sides_.get()); }

void TMainWindow::TSides::ContinueClocks(const TKeptClocks& kept, bool mirrored) {
  if (window_.board == nullptr || !window_.match || (kept.mode != 1 && kept.mode != 2)) return;
  window_.match->ContinueTimed(static_cast<uint8_t>(kept.mode), kept.limitSeconds);
  // The saving side's clocks: taken the other way round on the opponent's
  // side; in mode 1 the one move clock is both.
  TKeptClocks own = kept;
  own.limitSeconds = window_.match->LimitSeconds();
  if (mirrored && kept.mode == 2) std::swap(own.ownMs, own.opponentMs);
  window_.clockPanel->StartKept(own, window_.board->ownTurn);
  // A timed game now: its buttons (no Save game) at once, not at the next move.
  window_.ApplyMatchView();
}

// ---- The game-settings dialog ----

void TMainWindow::TSides::GameSettingsClick() {
  if (window_.menu_->gameSettings->isHidden()) return;
  // Only the server's player sets up the next games, and only while no game
  // runs and no own start request waits: the running game keeps its settings.
  if (!window_.match || !window_.match->IsConnected() || !window_.match->IsServer()) return;
  const TMatchState state = window_.match->State();
  if (state != TMatchState::Idle && state != TMatchState::Asked) return;
  window_.OpenDialog(window_.gameSettingsDialog);
}

TGameTerms* TMainWindow::TSides::NextGameTerms() {
  return window_.match ? &window_.match->NextTerms() : nullptr;
}

bool TMainWindow::TSides::IsServerConnection() const {
  return window_.connection && window_.connection->RoleText() == kRoleServer;
}

void TMainWindow::TSides::ShowColourCheckBox(bool visible) {
  // The match decides the buttons from the colour method just stored.
  if (window_.match && window_.match->IsConnected()) {
    window_.match->Refresh();
    return;
  }
  window_.colourCheckBox->setVisible(visible);
  window_.colourCheckBox->setEnabled(visible);
}

void TMainWindow::TSides::ShowLimitWarning(QWidget* over, std::string_view key) {
  window_.OpenBox(over, window_.Text("GLOBAL_MSG_TITLE_WARINING"), window_.Text(key), TMsgIcon::Warning);
}
