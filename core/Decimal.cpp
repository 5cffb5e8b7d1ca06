/*
 * Turns decimal text into integers within a limit; ParseInt32 takes off the sign and leaves the
 * digits to ParseDecimal.
 */
#include "core/Decimal.h"

#include <limits>

std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::uint64_t most, bool leadingZeros) {
  if (text.empty()) return std::nullopt;
  if (!leadingZeros && text.size() > 1 && text[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // With `most` 255 and value 25, digit 5 passes, as (255 - 5) / 10 is 25; digit 6 fails, as
    // (255 - 6) / 10 is 24.
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before it is added, so that no number of digits overflows.
    if (digit > most || value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  const auto magnitude = ParseDecimal(text, negative ? kMost + 1 : kMost, true);
  if (!magnitude) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude))
                  : static_cast<std::int32_t>(*magnitude);
}
