// The settings file "settings.cfg": one line per setting, "key = value;".
//
// Reading joins the file's lines into one text and looks each key up by its
// first occurrence anywhere in that text; the value runs from after the next
// "=" (spaces skipped) up to the next ";". So the order of the written lines
// matters: a key must come before every longer key that contains it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DisplaySettings.h"
#include "core/GameTerms.h"

inline constexpr const char* kSettingsFileName = "settings.cfg";

// The lines of `content` joined with their line breaks (CR and LF) removed.
std::string JoinLines(std::string_view content);

// Reads the file at `path` and joins its lines. Returns nothing when the file
// is missing or cannot be read (a folder of that name, a read error).
std::optional<std::string> ReadJoinedFile(const std::string& path);

// The text value of `key` ("" when the key is missing).
std::string SettingText(std::string_view joined, std::string_view key);
// The integer value of `key`; nothing when the key is missing, the value is
// not a decimal integer of 32 bits, or the value is -2.
std::optional<int32_t> SettingInt(std::string_view joined, std::string_view key);

// The servers of games by invitation code, as the player typed them; read
// into the link's settings when a link is made.
struct TIceServerSettings {
  // STUN servers, "host:port" separated by spaces. Two of different
  // operators: the first two also tell whether this side's NAT gives each
  // destination a port of its own. Empty: none (only this computer's own
  // addresses are offered).
  std::string stunServers = "stun.l.google.com:19302 stun.cloudflare.com:3478";
  // A TURN relay, "host:port"; empty: none.
  std::string turnServer;
  std::string turnUser;
  // Never in the settings file: kept in a file of its own (see
  // ReadTurnPassword).
  std::string turnPassword;
  friend bool operator==(const TIceServerSettings&, const TIceServerSettings&) = default;
};

// What the shell keeps of the settings: the connection texts, the language
// and the window's place.
struct TShellSettings {
  std::string nick;
  std::string createPort = "7077";
  std::string joinIpAddress;
  std::string joinPort = "7077";
  std::string language = "en";
  std::optional<int32_t> windowX;  // set only when the file gives one
  std::optional<int32_t> windowY;
  // The size of the window's inside without the chat area's share, and
  // whether it was maximised (files of older versions keep neither).
  std::optional<int32_t> windowWidth;
  std::optional<int32_t> windowHeight;
  bool windowMaximized = false;
  // Whether a new server asks the home router to forward its port.
  bool portMapping = true;
  // Whether a link that is not sealed (a peer of the envelope alone, or an
  // upgrade someone stopped) is refused. Off by default: programs that
  // speak only the envelope keep working.
  bool onlySecureLinks = false;
  // The folder the player last chose in a file dialog (saved games and PGN
  // exports); empty until one was chosen. Kept only when it can be written
  // back as a value (no ";" and no line break in it).
  std::string fileFolder;
  // The servers of games by invitation code.
  TIceServerSettings ice;
};

// Byte limits of the connection texts.
inline constexpr std::size_t kNickBytes = 20;
inline constexpr std::size_t kPortBytes = 5;
// The join address: a dotted IPv4 address, an IPv6 address or a host name.
inline constexpr std::size_t kIpAddressBytes = 253;

// The board's settings that the file keeps, with the program's defaults:
// how the board is shown, and the board object's own settings, which the
// program copies from and to its board object.
struct TBoardSettings : TDisplaySettings {
  uint8_t promotionPiece = 4;  // queen
  TGameTerms terms;            // of the next games
  friend bool operator==(const TBoardSettings&, const TBoardSettings&) = default;
};

// Where the window stood when the settings were written: the top-left corner
// of its frame, the size of its inside (as TShellSettings keeps it) and
// whether it was maximised.
struct TWindowPlace {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool maximized = false;
};

// Takes the connection texts, the language and the window's place from the
// joined text of an existing file. Missing texts become empty; the texts are
// cut to their byte limits without splitting a character.
void ReadShellSettings(std::string_view joined, TShellSettings& settings);

// Sets the board settings from the joined text, each only when its value is
// present and accepted; otherwise the board's default stays (the time-limit
// minutes and seconds have their own fall-backs, see the .cpp).
void ReadBoardSettings(std::string_view joined, TBoardSettings& board);

// The 34 lines of the settings file, each ended by CR LF. The TURN password
// is not among them.
std::string FormatSettings(const TShellSettings& settings, const TBoardSettings& board,
                           const TWindowPlace& window);

// The TURN password's own file in the working folder, readable and writable
// by the player alone, as the identity key is.
inline constexpr const char* kTurnPasswordFileName = "turn-password";

// The password the file at `path` keeps: its first line; empty when there is
// no file.
std::string ReadTurnPassword(const std::string& path);
// Keeps `password` in the file at `path`, written owner-only; an empty
// password removes the file. False when it could not be written.
bool WriteTurnPassword(const std::string& path, std::string_view password);
