// The terms the server's player sets for the next games: the kind of time
// limit and its length, whether threats may be shown, and who picks the
// colours. The settings file keeps them, the game-settings dialog edits them
// and the match fixes them for a game when the server asks for one.
#pragma once

#include <cstdint>

// The longest time limit and the most a clock can show or a message carry:
// 119 minutes 59 seconds.
inline constexpr int kMaxSeconds = 119 * 60 + 59;

// A time limit as minutes and seconds, the way the settings file and the
// game-settings dialog show it. The program counts time in seconds; this is
// the one place that turns the one into the other.
struct TTimeLimit {
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  int TotalSeconds() const { return minutes * 60 + seconds; }
  // A count of seconds (0 .. 255 minutes) as minutes and seconds.
  static constexpr TTimeLimit Of(int totalSeconds) {
    return TTimeLimit{static_cast<uint8_t>(totalSeconds / 60), static_cast<uint8_t>(totalSeconds % 60)};
  }
  friend bool operator==(const TTimeLimit&, const TTimeLimit&) = default;
};

struct TGameTerms {
  uint8_t timeMode = 0;              // 0 none, 1 every move, 2 all moves
  int limitSeconds = 5 * 60;         // the limit of either kind, kept while no limit is chosen
  bool threatsForbidden = false;     // no threats are shown in the game
  bool serverChoosesColours = true;  // the server's player picks (colourCheckBox), otherwise drawn
  friend bool operator==(const TGameTerms&, const TGameTerms&) = default;
};
