#include "core/SettingsFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/Decimal.h"
#include "core/FileWrite.h"
#include "core/Utf8.h"

namespace {

// The display and sound switches of the board, in the order of the file.
struct TSwitchSetting {
  std::string_view key;
  bool TDisplaySettings::*field;
};
constexpr TSwitchSetting kDisplaySwitches[] = {
    {"threats", &TDisplaySettings::showThreats},         {"hints", &TDisplaySettings::showHints},
    {"last_move", &TDisplaySettings::showLastMove},      {"motion", &TDisplaySettings::animateMoves},
    {"coordinates", &TDisplaySettings::showCoordinates}, {"captured_pieces", &TDisplaySettings::showCaptured},
    {"chess_notice", &TDisplaySettings::checkNotice},    {"sounds_chat", &TDisplaySettings::chatSounds},
    {"sounds_move", &TDisplaySettings::moveSounds},
};

// The value that stands for "missing" in the file, as in older versions.
constexpr int32_t kMissing = -2;

// The raw value of `key`: from after the first "=" behind the key's first
// occurrence, spaces skipped, up to the next ";" or the end of the text.
std::optional<std::string_view> RawValue(std::string_view joined, std::string_view key) {
  const auto at = joined.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const auto equals = joined.find('=', at + key.size());
  if (equals == std::string_view::npos) return std::nullopt;
  std::size_t begin = equals + 1;
  while (begin < joined.size() && joined[begin] == ' ') ++begin;
  const auto end = joined.find(';', begin);
  return joined.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

bool InRange(const std::optional<int32_t>& value, int32_t low, int32_t high) {
  return value && *value >= low && *value <= high;
}

// An on/off value: any integer, of which the lowest byte counts.
void ReadSwitch(std::string_view joined, std::string_view key, bool& field) {
  if (const auto value = SettingInt(joined, key)) field = static_cast<uint8_t>(*value) != 0;
}

void AddLine(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" = ").append(value).append(";\r\n");
}

void AddNumber(std::string& out, std::string_view key, int64_t value) {
  AddLine(out, key, std::to_string(value));
}

void AddSwitch(std::string& out, std::string_view key, bool value) { AddLine(out, key, value ? "1" : "0"); }

}  // namespace

std::string JoinLines(std::string_view content) {
  std::string joined;
  joined.reserve(content.size());
  for (const char c : content)
    if (c != '\r' && c != '\n') joined.push_back(c);
  return joined;
}

std::optional<std::string> ReadJoinedFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  return JoinLines(content);
}

std::string SettingText(std::string_view joined, std::string_view key) {
  const auto value = RawValue(joined, key);
  return value ? std::string(*value) : std::string();
}

std::optional<int32_t> SettingInt(std::string_view joined, std::string_view key) {
  const auto raw = RawValue(joined, key);
  if (!raw) return std::nullopt;
  const auto value = ParseInt32(*raw);
  if (!value || *value == kMissing) return std::nullopt;
  return value;
}

void ReadShellSettings(std::string_view joined, TShellSettings& settings) {
  settings.nick = CutUtf8(SettingText(joined, "nick"), kNickBytes);
  settings.createPort = CutUtf8(SettingText(joined, "create_port"), kPortBytes);
  settings.joinIpAddress = CutUtf8(SettingText(joined, "join_ip_address"), kIpAddressBytes);
  settings.joinPort = CutUtf8(SettingText(joined, "join_port"), kPortBytes);
  const std::string language = SettingText(joined, "language");
  settings.language = (language == "en" || language == "sk") ? language : "en";
  if (const auto x = SettingInt(joined, "window_x")) settings.windowX = x;
  if (const auto y = SettingInt(joined, "window_y")) settings.windowY = y;
  // A size too small to be one is no size.
  if (const auto width = SettingInt(joined, "window_width"); InRange(width, 1, INT32_MAX))
    settings.windowWidth = width;
  if (const auto height = SettingInt(joined, "window_height"); InRange(height, 1, INT32_MAX))
    settings.windowHeight = height;
  ReadSwitch(joined, "window_maximized", settings.windowMaximized);
  ReadSwitch(joined, "port_mapping", settings.portMapping);
  ReadSwitch(joined, "only_secure_links", settings.onlySecureLinks);
  settings.fileFolder = SettingText(joined, "file_folder");
  // Files of older versions have no STUN list: the default stays. A list
  // the player emptied is kept empty.
  if (const auto stun = RawValue(joined, "ice_stun_servers")) settings.ice.stunServers = *stun;
  settings.ice.turnServer = SettingText(joined, "ice_turn_server");
  settings.ice.turnUser = SettingText(joined, "ice_turn_user");
}

void ReadBoardSettings(std::string_view joined, TBoardSettings& board) {
  if (const auto value = SettingInt(joined, "color1")) board.color1 = static_cast<uint32_t>(*value);
  if (const auto value = SettingInt(joined, "color2")) board.color2 = static_cast<uint32_t>(*value);

  for (const TSwitchSetting& setting : kDisplaySwitches)
    ReadSwitch(joined, setting.key, board.*setting.field);

  if (const auto value = SettingInt(joined, "promotion"); InRange(value, 1, 4))
    board.promotionPiece = static_cast<uint8_t>(*value);
  if (const auto value = SettingInt(joined, "notation"); InRange(value, 0, 2))
    board.notation = static_cast<uint8_t>(*value);
  TGameTerms& terms = board.terms;
  if (const auto value = SettingInt(joined, "time_limit"); InRange(value, 0, 2))
    terms.timeMode = static_cast<uint8_t>(*value);

  // The file keeps the limit as minutes and seconds, each read on its own.
  // The minutes are judged against the kind of limit now set: a limit for all
  // moves together is at least 5 minutes. A limit for each move that comes
  // without usable minutes falls back to 0 minutes (and 30 seconds below).
  TTimeLimit limit = TTimeLimit::Of(terms.limitSeconds);
  const uint8_t mode = terms.timeMode;
  const auto minutes = SettingInt(joined, "time_limit_min");
  if (InRange(minutes, mode == 2 ? 5 : 0, 119))
    limit.minutes = static_cast<uint8_t>(*minutes);
  else if (mode == 1)
    limit.minutes = 0;

  // A limit for each move is at least 30 seconds: with 0 minutes the seconds
  // must be 30 to 59. With a whole minute or more any seconds 0 to 59 are
  // fine, as the game-settings dialog allows them, so a written file reads
  // back to the same limit.
  const bool shortMoveLimit = mode == 1 && limit.minutes == 0;
  const auto seconds = SettingInt(joined, "time_limit_sec");
  if (InRange(seconds, shortMoveLimit ? 30 : 0, 59))
    limit.seconds = static_cast<uint8_t>(*seconds);
  else if (shortMoveLimit)
    limit.seconds = 30;
  terms.limitSeconds = limit.TotalSeconds();

  ReadSwitch(joined, "forbid_threats", terms.threatsForbidden);
  ReadSwitch(joined, "color_choosing", terms.serverChoosesColours);
}

std::string FormatSettings(const TShellSettings& settings, const TBoardSettings& board,
                           const TWindowPlace& window) {
  std::string out;
  AddLine(out, "nick", settings.nick);
  AddLine(out, "create_port", settings.createPort);
  AddLine(out, "join_ip_address", settings.joinIpAddress);
  AddLine(out, "join_port", settings.joinPort);
  // Colours are kept as 32-bit signed integers in the file.
  AddNumber(out, "color1", static_cast<int64_t>(static_cast<int32_t>(board.color1)));
  AddNumber(out, "color2", static_cast<int64_t>(static_cast<int32_t>(board.color2)));
  for (const TSwitchSetting& setting : kDisplaySwitches) AddSwitch(out, setting.key, board.*setting.field);
  AddNumber(out, "promotion", int64_t{board.promotionPiece});
  AddNumber(out, "notation", int64_t{board.notation});
  const TTimeLimit limit = TTimeLimit::Of(board.terms.limitSeconds);
  AddNumber(out, "time_limit", int64_t{board.terms.timeMode});
  AddNumber(out, "time_limit_min", int64_t{limit.minutes});
  AddNumber(out, "time_limit_sec", int64_t{limit.seconds});
  AddSwitch(out, "forbid_threats", board.terms.threatsForbidden);
  AddSwitch(out, "color_choosing", board.terms.serverChoosesColours);
  AddLine(out, "language", settings.language);
  AddNumber(out, "window_x", int64_t{window.x});
  AddNumber(out, "window_y", int64_t{window.y});
  AddNumber(out, "window_width", int64_t{window.width});
  AddNumber(out, "window_height", int64_t{window.height});
  AddSwitch(out, "window_maximized", window.maximized);
  AddSwitch(out, "port_mapping", settings.portMapping);
  AddSwitch(out, "only_secure_links", settings.onlySecureLinks);
  // The player's texts, each kept only when it can be written back as a
  // value.
  const auto value = [](const std::string& text) {
    return text.find_first_of(";\r\n") == std::string::npos ? text : std::string();
  };
  AddLine(out, "ice_stun_servers", value(settings.ice.stunServers));
  AddLine(out, "ice_turn_server", value(settings.ice.turnServer));
  AddLine(out, "ice_turn_user", value(settings.ice.turnUser));
  // Last: a folder's name is the player's text, and a key found in it must
  // not be taken for a key's own line that comes after.
  AddLine(out, "file_folder", value(settings.fileFolder));
  return out;
}

std::string ReadTurnPassword(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  if (!file || !std::getline(file, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool WriteTurnPassword(const std::string& path, std::string_view password) {
  if (password.empty()) {
    std::error_code error;
    std::filesystem::remove(path, error);
    return !error;
  }
  return WriteFileAtomically(path, std::string(password) + "\n", true);
}
