// The time limit that the server's player types into the game-settings
// dialog: the range each kind of limit allows, and the check of the typed
// minutes and seconds against it. A limit outside its range is refused, never
// changed into another one: the player is told the range and types again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/GameTerms.h"

// The least and the greatest limit of a kind, in seconds: a limit for every
// move (mode 1) from 0:30, a limit for all moves of each player (mode 2) from
// 5:00, both up to 119:59, the most the start request carries.
struct TLimitRange {
  int least = 0;
  int most = 0;
};
TLimitRange LimitRange(uint8_t mode);

// "0:30 – 119:59": the range of a kind as the dialog shows it beside its box.
std::string LimitRangeText(uint8_t mode);

// What is wrong with a typed limit, the field to put the caret in.
enum class TLimitFault : uint8_t {
  None,
  Minutes,  // not a whole number, or outside 0..119
  Seconds,  // not a whole number, or outside 0..59
  Range,    // both numbers, but the limit is below the least of its kind
};

struct TLimitCheck {
  std::optional<TTimeLimit> limit;  // set exactly when the fault is None
  TLimitFault fault = TLimitFault::None;
  friend bool operator==(const TLimitCheck&, const TLimitCheck&) = default;
};

// Checks the typed minutes and seconds under `mode` (1 or 2). Spaces around
// a number are allowed; an empty field counts as 0. Nothing is corrected: a
// limit outside its kind's range comes back with its fault. Any other mode
// has no limit to check and gives nothing.
TLimitCheck CheckTimeLimit(uint8_t mode, std::string_view minutes, std::string_view seconds);

// A limit as the chat tells it: "10 min", "30 s", "1 min 30 s".
std::string LimitDurationText(int seconds);
