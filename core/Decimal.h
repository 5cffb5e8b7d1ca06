// Whole numbers written in decimal, as the program's files, messages and
// dialogs take them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Decimal digits alone (no sign, no space), at most `most`. A leading zero is
// refused ("0" itself excepted) unless `leadingZeros` allows it. Anything
// else, an empty text too, gives nothing.
std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::uint64_t most,
                                          bool leadingZeros = false);

// A 32-bit integer: an optional '+' or '-', then decimal digits (leading
// zeros allowed), within the type's range.
std::optional<std::int32_t> ParseInt32(std::string_view text);
