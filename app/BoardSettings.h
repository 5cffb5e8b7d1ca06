// Copies the settings that the settings file keeps between the board object
// with the window's display settings and the match's terms of the next
// games, and the plain record that the file's reader and writer work on.
#pragma once

#include "core/SettingsFile.h"

class TBoard;

TBoardSettings BoardSettingsOf(const TBoard& board, const TDisplaySettings& display, const TGameTerms& terms);
void ApplyBoardSettings(const TBoardSettings& settings, TBoard& board, TDisplaySettings& display,
                        TGameTerms& terms);
