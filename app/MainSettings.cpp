// The main window as the settings dialog's host (its TSides): the board, the
// move list panel, the connection and the languages, as the dialog's changes
// need them.
#include <string>

#include "app/MainWindow.h"
#include "app/WindowSides.h"
#include "game/GameMessage.h"
#include "net/Connection.h"
#include "rules/Board.h"
#include "view/BoardView.h"
#include "view/Image.h"
#include "view/MoveList.h"

TBoard* TMainWindow::TSides::SettingsBoard() { return window_.board; }

TDisplaySettings* TMainWindow::TSides::SettingsDisplay() {
  return window_.boardPanel_->View() ? &window_.boardPanel_->View()->display : nullptr;
}

TGameFacts TMainWindow::TSides::SettingsGame() const {
  return window_.match ? TGameFacts{window_.match->GameRunning(), window_.match->ThreatsForbidden()}
                       : TGameFacts{};
}

bool TMainWindow::TSides::ConnectionStands() const { return !window_.menu_->disconnect->isHidden(); }

bool TMainWindow::TSides::PortMapping() const { return window_.settings.portMapping; }

void TMainWindow::TSides::SetPortMapping(bool on) { window_.settings.portMapping = on; }

bool TMainWindow::TSides::OnlySecureLinks() const { return window_.settings.onlySecureLinks; }

void TMainWindow::TSides::SetOnlySecureLinks(bool on) { window_.settings.onlySecureLinks = on; }

void TMainWindow::TSides::RedrawBoard() {
  if (window_.board == nullptr) return;
  // The half-move on the board: the live position, or the past one the
  // player is looking at in the move list.
  window_.boardPanel_->View()->DrawPly(
      *window_.board, window_.boardPanel_->MoveList() ? window_.boardPanel_->MoveList()->ViewedPly() : -1);
}

void TMainWindow::TSides::ResizeMoveList(bool showCaptured) {
  if (window_.boardPanel_->MoveList()) window_.boardPanel_->MoveList()->SetCapacity(showCaptured);
}

void TMainWindow::TSides::RedrawMoveList() {
  if (window_.boardPanel_->MoveList()) window_.boardPanel_->MoveList()->DrawMoveList(0, 0);
}

void TMainWindow::TSides::ShowMoveList(bool show) {
  if (show) {
    RedrawMoveList();
    window_.boardPanel_->moveListImage->show();
  } else {
    window_.boardPanel_->moveListImage->hide();
  }
}

void TMainWindow::TSides::PromotionChanged(uint8_t piece) {
  // The opponent's program promotes this player's pawns, so it must know the
  // piece; outside a running game it learns it with the next start.
  if (window_.board == nullptr || !window_.match || !window_.match->GameRunning() || !window_.connection)
    return;
  // Through the match, which counts every game message it sends.
  window_.match->SendNotice(TMsgPromotion{piece});
}

std::string TMainWindow::TSides::LanguageCode() const { return window_.language; }

bool TMainWindow::TSides::ChangeLanguage(const std::string& code) {
  // A choice of the user: the fall-back rules start afresh.
  window_.fallbackFlag = false;
  return window_.LoadLanguage(code);
}
