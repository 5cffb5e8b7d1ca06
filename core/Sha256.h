// SHA-256 of a text or of bytes held whole in memory.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

using TSha256 = std::array<std::uint8_t, 32>;

TSha256 Sha256(std::span<const std::uint8_t> bytes);
// The digest of `parts` one after another, as of one text.
TSha256 Sha256(std::initializer_list<std::string_view> parts);
