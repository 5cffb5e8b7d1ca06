// The main window as the settings dialog's host: the board, the move list
// panel, the connection and the languages, as the dialog's changes need them.
#include <string>

#include "app/MainUnit.h"
#include "game/GameMessage.h"
#include "net/NetUnit.h"
#include "rules/SachUnit.h"
#include "view/Image.h"
#include "view/MoveList.h"

TSachovnica* TForm1::SettingsBoard() { return board; }

bool TForm1::ConnectionStands() const { return !Image_odpojit->isHidden(); }

bool TForm1::PortMapping() const { return settings.portMapping; }

void TForm1::SetPortMapping(bool on) { settings.portMapping = on; }

bool TForm1::OnlySecureLinks() const { return settings.onlySecureLinks; }

void TForm1::SetOnlySecureLinks(bool on) { settings.onlySecureLinks = on; }

void TForm1::RedrawBoard() {
  if (board == nullptr) return;
  // The half-move on the board: the live position, or the past one the
  // player is looking at in the move list.
  board->DrawPly(moveList ? moveList->ViewedPly() : -1);
}

void TForm1::ResizeMoveList(bool showCaptured) {
  if (moveList) moveList->SetCapacity(showCaptured);
}

void TForm1::RedrawMoveList() {
  if (moveList) moveList->DrawMoveList(0, 0);
}

void TForm1::ShowMoveList(bool show) {
  if (show) {
    RedrawMoveList();
    Image2->show();
  } else {
    Image2->hide();
  }
}

void TForm1::PromotionChanged(uint8_t piece) {
  // The opponent's program promotes this player's pawns, so it must know the
  // piece; outside a running game it learns it with the next start.
  if (board == nullptr || !board->GameRunning() || !connection) return;
  // Through the match, which counts every game message it sends.
  if (match) match->SendNotice(TMsgPromotion{piece});
}

std::string TForm1::LanguageCode() const { return language; }

bool TForm1::ChangeLanguage(const std::string& code) {
  // A choice of the user: the fall-back rules start afresh.
  fallbackFlag = false;
  return LoadLanguage(code);
}
