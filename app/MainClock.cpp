// The main window's side of the move clocks (TClockPanel) and its
// game-settings dialog.
#include <QCheckBox>

#include "app/MainWindow.h"
#include "net/Connection.h"
#include "play/GameSettingsDialog.h"
#include "rules/Board.h"
#include "view/Image.h"

TClockPanel::THooks TMainWindow::ClockHooks() {
  TClockPanel::THooks hooks;
  hooks.gameStarted = [this] { restore_->GameStartedOnLink(); };
  // The game is over (or another is loaded): its id goes with it.
  hooks.gameStopped = [this] { restore_->ForgetRunningGame(); };
  hooks.ownKingInCheck = [this] { return board != nullptr && board->InCheck(); };
  hooks.moveBeingShown = [this] { return match && match->Busy(); };
  hooks.act = [this](TClockAction action) {
    if (match) match->ClockAction(action);
  };
  hooks.nicks = [this] {
    return connection ? std::pair(connection->nick, connection->opponentNick)
                      : std::pair<std::string, std::string>();
  };
  hooks.log = [this](std::string_view detail) { LogEvent("clock", detail); };
  return hooks;
}

void TMainWindow::ConnectClocks() { gameSettingsDialog->SetHost(this); }

void TMainWindow::ContinueClocks(const TKeptClocks& kept, bool mirrored) {
  if (board == nullptr || !match || (kept.mode != 1 && kept.mode != 2)) return;
  match->ContinueTimed(static_cast<uint8_t>(kept.mode), kept.limitSeconds);
  // The saving side's clocks: taken the other way round on the opponent's
  // side; in mode 1 the one move clock is both.
  TKeptClocks own = kept;
  own.limitSeconds = match->LimitSeconds();
  if (mirrored && kept.mode == 2) std::swap(own.ownMs, own.opponentMs);
  clockPanel->StartKept(own, board->ownTurn);
  // A timed game now: its buttons (no Save game) at once, not at the next move.
  ApplyMatchView();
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

TGameTerms* TMainWindow::NextGameTerms() { return match ? &match->NextTerms() : nullptr; }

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
