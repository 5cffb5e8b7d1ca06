// The main window as the settings dialog's host: the board, the move list
// panel, the connection and the languages, as the dialog's changes need them.
#include <string>

#include "app/MainWindow.h"
#include "game/GameMessage.h"
#include "net/Connection.h"
#include "rules/Board.h"
#include "view/BoardView.h"
#include "view/Image.h"
#include "view/MoveList.h"

TBoard* TMainWindow::SettingsBoard() { return board; }

TDisplaySettings* TMainWindow::SettingsDisplay() { return boardView ? &boardView->display : nullptr; }

TGameFacts TMainWindow::SettingsGame() const {
  return match ? TGameFacts{match->GameRunning(), match->ThreatsForbidden()} : TGameFacts{};
}

bool TMainWindow::ConnectionStands() const { return !menu_->disconnect->isHidden(); }

bool TMainWindow::PortMapping() const { return settings.portMapping; }

void TMainWindow::SetPortMapping(bool on) { settings.portMapping = on; }

bool TMainWindow::OnlySecureLinks() const { return settings.onlySecureLinks; }

void TMainWindow::SetOnlySecureLinks(bool on) { settings.onlySecureLinks = on; }

void TMainWindow::RedrawBoard() {
  if (board == nullptr) return;
  // The half-move on the board: the live position, or the past one the
  // player is looking at in the move list.
  boardView->DrawPly(*board, moveList ? moveList->ViewedPly() : -1);
}

void TMainWindow::ResizeMoveList(bool showCaptured) {
  if (moveList) moveList->SetCapacity(showCaptured);
}

void TMainWindow::RedrawMoveList() {
  if (moveList) moveList->DrawMoveList(0, 0);
}

void TMainWindow::ShowMoveList(bool show) {
  if (show) {
    RedrawMoveList();
    moveListImage->show();
  } else {
    moveListImage->hide();
  }
}

void TMainWindow::PromotionChanged(uint8_t piece) {
  // The opponent's program promotes this player's pawns, so it must know the
  // piece; outside a running game it learns it with the next start.
  if (board == nullptr || !match || !match->GameRunning() || !connection) return;
  // Through the match, which counts every game message it sends.
  match->SendNotice(TMsgPromotion{piece});
}

std::string TMainWindow::LanguageCode() const { return language; }

bool TMainWindow::ChangeLanguage(const std::string& code) {
  // A choice of the user: the fall-back rules start afresh.
  fallbackFlag = false;
  return LoadLanguage(code);
}
