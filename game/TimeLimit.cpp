/*
 * Turns typed minutes and seconds into a checked limit, and limits into text. CheckTimeLimit reads
 * both fields through ParseField, bounds each, then holds the total against the least from
 * LimitRange. LimitRangeText takes its numbers from there too, so the range shown and the least
 * enforced stay in step.
 */
#include "game/TimeLimit.h"

#include "core/Decimal.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A whole number of at most three digits as typed, 0 for an empty field;
// nothing for any other text (letters, signs, a space inside).
std::optional<int> ParseField(std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return 0;
  if (text.size() > 3) return std::nullopt;
  const std::optional<std::uint64_t> value = ParseDecimal(text, 999, true);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// Pads the seconds to two digits: 300 gives "5:00".
std::string Clock(int seconds) {
  const int s = seconds % 60;
  return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

}  // namespace

TLimitRange LimitRange(uint8_t mode) {
  if (mode == 1) return {30, kMaxSeconds};
  if (mode == 2) return {5 * 60, kMaxSeconds};
  return {0, kMaxSeconds};
}

std::string LimitRangeText(uint8_t mode) {
  const TLimitRange range = LimitRange(mode);
  return Clock(range.least) + " \u2013 " + Clock(range.most);
}

TLimitCheck CheckTimeLimit(uint8_t mode, std::string_view minutesText, std::string_view secondsText) {
  if (mode != 1 && mode != 2) return {};
  const std::optional<int> minutes = ParseField(minutesText);
  // Minutes are judged first, so when both fields are bad the fault names the minutes.
  if (!minutes || *minutes > 119) return {std::nullopt, TLimitFault::Minutes};
  const std::optional<int> seconds = ParseField(secondsText);
  if (!seconds || *seconds > 59) return {std::nullopt, TLimitFault::Seconds};
  const TTimeLimit limit{static_cast<uint8_t>(*minutes), static_cast<uint8_t>(*seconds)};
  // Only the least needs a test, as the field bounds cap the total at 119:59. In mode 2, 4 and 59
  // make 299, below 300: Range.
  if (limit.TotalSeconds() < LimitRange(mode).least) return {std::nullopt, TLimitFault::Range};
  return {limit, TLimitFault::None};
}

std::string LimitDurationText(int seconds) {
  const int m = seconds / 60;
  const int s = seconds % 60;
  // Tested before the seconds, so 0 gives "0 s", not "0 min".
  if (m == 0) return std::to_string(s) + " s";
  if (s == 0) return std::to_string(m) + " min";
  return std::to_string(m) + " min " + std::to_string(s) + " s";
}
