#include "app/BoardSettings.h"

#include "rules/Board.h"

namespace {

// Copies every kept setting; `from` and `to` are a board and a record in
// either order, since both name the fields alike.
template <typename From, typename To>
void CopySettings(const From& from, To& to) {
  to.color1 = from.color1;
  to.color2 = from.color2;
  to.showThreats = from.showThreats;
  to.showHints = from.showHints;
  to.showLastMove = from.showLastMove;
  to.animateMoves = from.animateMoves;
  to.showCoordinates = from.showCoordinates;
  to.showCaptured = from.showCaptured;
  to.checkNotice = from.checkNotice;
  to.chatSounds = from.chatSounds;
  to.moveSounds = from.moveSounds;
  to.promotionPiece = from.promotionPiece;
  to.notation = from.notation;
}

}  // namespace

TBoardSettings BoardSettingsOf(const TBoard& board, const TGameTerms& terms) {
  TBoardSettings settings;
  CopySettings(board, settings);
  settings.terms = terms;
  return settings;
}

void ApplyBoardSettings(const TBoardSettings& settings, TBoard& board, TGameTerms& terms) {
  CopySettings(settings, board);
  terms = settings.terms;
}
