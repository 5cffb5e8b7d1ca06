// The checks of the time limit that the server's player types into the
// game-settings dialog: minutes and seconds as texts, corrected to what the
// kind of limit allows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct TTimeLimit {
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  friend bool operator==(const TTimeLimit&, const TTimeLimit&) = default;
};

// The limit that the typed minutes and seconds stand for under `mode`:
//  - mode 1 (every move): at least 0:30, minutes cut to 119, seconds to 59;
//    a text that is not a number, and a negative number, count as 0;
//  - mode 2 (all moves): at least 5:00 (fewer minutes, or minutes that are
//    not a number, give 5:00), minutes cut to 119, seconds to 59, seconds
//    that are not a number or negative become 0;
//  - any other mode: no corrections; the numbers when both are in range
//    (minutes 0..119, seconds 0..59), otherwise nothing.
std::optional<TTimeLimit> CheckTimeLimit(uint8_t mode, std::string_view minutes, std::string_view seconds);
