// Ports and IPv4 addresses as a player types them in the connection dialogs
// and as the link takes them: one set of rules for both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Ports below 1024 are the system's services'; a player's game never takes
// one.
inline constexpr std::uint16_t kLowestPort = 1024;

enum class TPortCheck : std::uint8_t { Ok, OutOfRange, NotANumber };
struct TPortText {
  TPortCheck check = TPortCheck::NotANumber;
  std::uint16_t port = 0;  // the number when check is Ok
};
// An integer, an optional sign and decimal digits and nothing else, from
// kLowestPort to 65535. A negative number or one of any other size is out of
// range; any other text is not a number.
TPortText CheckPortText(std::string_view text);
// The port when CheckPortText finds the text Ok.
std::optional<std::uint16_t> ParsePort(std::string_view text);

// Four decimal numbers from 0 to 255 joined by dots ("192.168.1.10"); a
// leading zero is read as decimal, never octal.
std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view text);
// The address written without leading zeros ("010.0.0.1" is "10.0.0.1");
// empty when the text is no IPv4 address.
std::string NormalIPv4(std::string_view text);
