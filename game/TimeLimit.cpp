#include "game/TimeLimit.h"

#include <algorithm>
#include <charconv>

namespace {

// A decimal number with an optional sign, as typed; nothing for any other
// text (empty, letters, spaces).
std::optional<int> ParseNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

std::optional<TTimeLimit> CheckTimeLimit(uint8_t mode, std::string_view minutesText,
                                         std::string_view secondsText) {
  const std::optional<int> minutes = ParseNumber(minutesText);
  const std::optional<int> seconds = ParseNumber(secondsText);
  if (mode == 1) {
    const int m = std::max(minutes.value_or(0), 0);
    const int s = std::max(seconds.value_or(0), 0);
    // A move limit is at least 30 seconds.
    if (m == 0 && s < 30) return TTimeLimit{0, 30};
    return TTimeLimit{Byte(std::min(m, 119)), Byte(std::min(s, 59))};
  }
  if (mode == 2) {
    // A game limit is at least 5 minutes; below it the seconds start at 0.
    if (!minutes || *minutes < 5) return TTimeLimit{5, 0};
    return TTimeLimit{Byte(std::min(*minutes, 119)), Byte(std::clamp(seconds.value_or(0), 0, 59))};
  }
  if (!minutes || !seconds || *minutes < 0 || *minutes > 119 || *seconds < 0 || *seconds > 59) {
    return std::nullopt;
  }
  return TTimeLimit{Byte(*minutes), Byte(*seconds)};
}
