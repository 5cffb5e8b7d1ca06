#include "game/GameMessage.h"

// Parsing and formatting are being written; until then nothing parses.
std::optional<TGameMessage> ParseGameMessage(std::string_view) { return std::nullopt; }
std::string FormatGameMessage(const TGameMessage&) { return {}; }
std::string_view GameMessageKind(const TGameMessage&) { return "unknown"; }
