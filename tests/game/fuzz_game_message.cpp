// Fuzzes the game-message codec: a payload either fails to parse, or it is
// written back as the payload itself or its start (what follows the fields
// read is ignored) and that text parses to the same value. Besides
// the sanitizers' checks nothing may crash or read past the payload.
#include "game/GameMessage.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto message = ParseGameMessage(payload);
  if (!message) return 0;
  const std::string formatted = FormatGameMessage(*message);
  if (!payload.starts_with(formatted)) std::abort();
  const auto again = ParseGameMessage(formatted);
  if (!again || !(*again == *message)) std::abort();
  if (GameMessageKind(*message).empty()) std::abort();
  return 0;
}
