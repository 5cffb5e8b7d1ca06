// File names of saved games and PGN exports, and the games that an
// interrupted link leaves behind.
//
// When the link breaks (or the opponent's program goes away) during a game,
// the game is saved at once to the folder "saves/" of the working folder, in
// a file named by the opponent's nick and the time: "<nick>_yyyy-mm-dd_hh-mm-ss.mrv".
// The nick comes from the other program, so it is made safe for a file name
// first. The next time a player of that nick connects, the newest such file
// is offered for loading; once it has been loaded it moves to "saves/resumed/"
// and is offered no more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kSavedGameExtension = ".mrv";
inline constexpr std::string_view kPgnExtension = ".pgn";
// The folder of the interrupted games, in the working folder, and the one
// that keeps them once they have been resumed.
inline constexpr std::string_view kInterruptedFolder = "saves";
inline constexpr std::string_view kResumedFolder = "resumed";

// A name chosen in a file dialog with the extension rule applied: used
// unchanged when its file name (the part after the last folder separator)
// contains `extension` anywhere, otherwise with `extension` appended. So
// "game" becomes "game.mrv" and "game.mrv.bak" stays.
std::string WithExtension(std::string_view name, std::string_view extension);

// A nick as part of a file name: ASCII letters, digits, '-' and '_' stay,
// as do well-formed UTF-8 characters from U+00A0 on; everything else (path
// separators, dots, spaces, quotes, control characters, stray bytes) becomes
// '_'. Never empty ("opponent" for an empty nick) and at most 40 bytes.
std::string FileNameNick(std::string_view nick);

// A local date and time, as the file name of an interrupted game shows it.
struct TFileStamp {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "<FileNameNick(nick)>_yyyy-mm-dd_hh-mm-ss.mrv".
std::string InterruptedGameFileName(std::string_view nick, const TFileStamp& stamp);

// A path in `folder` for an interrupted game that names no existing file:
// the name above, or with "_2", "_3", ... before the extension when games
// were interrupted twice within one second.
std::filesystem::path NewInterruptedGamePath(const std::filesystem::path& folder, std::string_view nick,
                                             const TFileStamp& stamp);

// The newest interrupted game with `nick` in `folder` (by the time in its
// name), or nothing. Only regular files whose names follow the pattern
// exactly are looked at, so a player "ab" is never offered the games of
// "ab_cd".
std::optional<std::filesystem::path> NewestInterruptedGame(const std::filesystem::path& folder,
                                                           std::string_view nick);

// Whether `file` is an interrupted game lying directly in `folder`.
bool IsInterruptedGame(const std::filesystem::path& folder, const std::filesystem::path& file);

// Moves an interrupted game into the "resumed" folder beside it, so that it
// is not offered again. False when it cannot be moved (it then stays).
bool RetireInterruptedGame(const std::filesystem::path& file);
