/*
 * Converts between the live objects and one flat record; a field added outside TDisplaySettings
 * needs its own line in both functions.
 */
#include "app/BoardSettings.h"

#include "rules/Board.h"

TBoardSettings BoardSettingsOf(const TBoard& board, const TDisplaySettings& display,
                               const TGameTerms& terms) {
  TBoardSettings settings;
  static_cast<TDisplaySettings&>(settings) = display;
  settings.promotionPiece = board.promotionPiece;
  settings.terms = terms;
  return settings;
}

void ApplyBoardSettings(const TBoardSettings& settings, TBoard& board, TDisplaySettings& display,
                        TGameTerms& terms) {
  // Copies only the record's TDisplaySettings base; the other fields follow one by one.
  display = settings;
  board.promotionPiece = settings.promotionPiece;
  terms = settings.terms;
}
