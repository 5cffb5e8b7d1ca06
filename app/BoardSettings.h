// Copies the settings that the settings file keeps between the board object
// and the plain record that the file's reader and writer work on.
#pragma once

#include "core/SettingsFile.h"

class TBoard;

TBoardSettings BoardSettingsOf(const TBoard& board);
void ApplyBoardSettings(const TBoardSettings& settings, TBoard& board);
