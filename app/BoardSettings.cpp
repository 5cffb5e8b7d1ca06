#include "app/BoardSettings.h"

#include "rules/Board.h"

namespace {

// Copies the board's own settings; `from` and `to` are a board and a record
// in either order, since both name the fields alike.
template <typename From, typename To>
void CopyBoardFields(const From& from, To& to) {
  to.promotionPiece = from.promotionPiece;
  to.pendingTimeMode = from.pendingTimeMode;
  to.pendingLimitMinutes = from.pendingLimitMinutes;
  to.pendingLimitSeconds = from.pendingLimitSeconds;
  to.pendingThreatsForbidden = from.pendingThreatsForbidden;
  to.serverChoosesColours = from.serverChoosesColours;
}

}  // namespace

TBoardSettings BoardSettingsOf(const TBoard& board, const TDisplaySettings& display) {
  TBoardSettings settings;
  static_cast<TDisplaySettings&>(settings) = display;
  CopyBoardFields(board, settings);
  return settings;
}

void ApplyBoardSettings(const TBoardSettings& settings, TBoard& board, TDisplaySettings& display) {
  display = settings;
  CopyBoardFields(settings, board);
}
