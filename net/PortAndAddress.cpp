/*
 * Turns typed text into a port or four address bytes and rejects whatever breaks the rules.
 * ParsePort builds on CheckPortText and NormalIPv4 on ParseIPv4, so the check and the conversion
 * cannot disagree.
 */
#include "net/PortAndAddress.h"

#include "core/Decimal.h"

TPortText CheckPortText(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return {};
  // The digits are not empty here, so text[0] exists. "-5" is out of range, while a lone "-" has
  // already been returned as not a number.
  if (text[0] == '-') return {TPortCheck::OutOfRange};
  const std::optional<std::uint64_t> value = ParseDecimal(digits, 65535, true);
  if (!value || *value < kLowestPort) return {TPortCheck::OutOfRange};
  return {TPortCheck::Ok, static_cast<std::uint16_t>(*value)};
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
  const TPortText checked = CheckPortText(text);
  if (checked.check != TPortCheck::Ok) return std::nullopt;
  return checked.port;
}

std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view text) {
  std::array<std::uint8_t, 4> address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    const std::size_t dot = text.find('.');
    // A dot must follow the first three parts and not the fourth: "1.2.3" fails at i = 2,
    // "1.2.3.4.5" at i = 3.
    if ((dot == std::string_view::npos) != (i + 1 == address.size())) return std::nullopt;
    const std::optional<std::uint64_t> part = ParseDecimal(text.substr(0, dot), 255, true);
    if (!part) return std::nullopt;
    address[i] = static_cast<std::uint8_t>(*part);
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return address;
}

std::string NormalIPv4(std::string_view text) {
  const auto address = ParseIPv4(text);
  if (!address) return {};
  std::string normal;
  for (const std::uint8_t part : *address) {
    if (!normal.empty()) normal.push_back('.');
    normal += std::to_string(part);
  }
  return normal;
}
