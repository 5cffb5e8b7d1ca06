// Copies the settings that the settings file keeps between the board object
// and the plain record that the file's reader and writer work on.
#pragma once

#include "core/SettingsFile.h"

class TSachovnica;

TBoardSettings BoardSettingsOf(const TSachovnica& board);
void ApplyBoardSettings(const TBoardSettings& settings, TSachovnica& board);
