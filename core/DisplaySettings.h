// How the board is shown and sounded: the colours of its squares, the
// display and sound switches and the notation of the move list, with their
// defaults. The window keeps one such value; the settings file reads and
// writes it.
#pragma once

#include <cstdint>

// Colours are 0x00BBGGRR.
constexpr uint32_t RGB(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

struct TDisplaySettings {
  uint32_t color1 = RGB(136, 117, 183);  // the dark squares
  uint32_t color2 = RGB(239, 239, 239);  // the light squares
  bool showThreats = true;
  bool showHints = true;
  bool showLastMove = true;
  bool animateMoves = true;
  bool showCoordinates = true;
  bool showCaptured = true;
  bool checkNotice = true;
  bool chatSounds = true;
  bool moveSounds = true;
  uint8_t notation = 1;  // 0 none, 1 algebraic, 2 long algebraic
  friend bool operator==(const TDisplaySettings&, const TDisplaySettings&) = default;
};
