// Lowercase hexadecimal text of bytes, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string ToHex(std::span<const std::uint8_t> bytes);
// Lowercase digits only, an even count of them; with `expectedBytes` not 0,
// exactly that many bytes. Anything else gives nothing.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text, std::size_t expectedBytes = 0);
