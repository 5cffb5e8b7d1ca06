// File names of saved games and PGN exports, and the games that an
// interrupted link leaves behind.
//
// When the link breaks (or the opponent's program goes away) during a game,
// the game is saved at once to the folder "saves/" of the working folder, in
// a file named by the opponent's nick and the time: "<nick>_yyyy-mm-dd_hh-mm-ss.mrv".
// The nick comes from the other program, so it is made safe for a file name
// first. The next time a player of that nick connects, the newest such file
// is offered for loading; once it has been loaded it moves to "saves/resumed/"
// and is offered no more. Between two programs that resume games, a game is
// kept in such a file from its start on (written again after every
// half-move), so that a program that is killed or crashes still has it; it
// is removed when the game ends as games end.
//
// A game whose id both programs know (between two copies of Morvane that
// resume games) also has an id file beside it: the game's file name with
// ".id" appended ("Boris_2024-03-07_09-05-03.mrv.id"). The saved-game file
// itself keeps its format. The id file is a short ASCII text of lines, each
// ending in '\n':
//
//   morvane-interrupted 2
//   id <the game id: 32 lowercase hex digits>
//   interrupted <when the game was last written: seconds since 1970>
//   secret <the game's secret: 64 lowercase hex digits>
//
// Lines with other words are ignored (room for later additions); the first
// line, the id, the time and the secret must be there exactly so. The file
// is readable by the player alone: the secret proves the game to its
// opponent. Files of version 1 ("morvane-interrupted 1", no secret) are
// still read; their games can be loaded, but nothing proves them to a peer,
// so they are not offered. Such a game is found by
// its id, whatever nick either player uses; a game without an id file (an
// older one, or one played with a program that does not resume games) is
// found by nick as before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/Resume.h"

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

// The name a save or export dialog suggests: the two nicks (made safe as
// above) and the date given as "yyyy.mm.dd", then the extension:
// "Alica-Boris-2024-06-11.pgn". A date of any other form is left out.
std::string SuggestedFileName(std::string_view firstNick, std::string_view secondNick, std::string_view date,
                              std::string_view extension);

// The folder a file dialog opens in: the last one the player used while it
// still is a folder, else the player's documents folder, else `fallback`
// (the folder the program was started in).
std::filesystem::path FileDialogFolder(const std::filesystem::path& lastUsed,
                                       const std::filesystem::path& documents,
                                       const std::filesystem::path& fallback);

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
// "ab_cd". `withIds` false: games that have an id file are left out (they
// are found by id).
std::optional<std::filesystem::path> NewestInterruptedGame(const std::filesystem::path& folder,
                                                           std::string_view nick, bool withIds = true);

// Whether `file` is an interrupted game lying directly in `folder`.
bool IsInterruptedGame(const std::filesystem::path& folder, const std::filesystem::path& file);

// Moves an interrupted game into the "resumed" folder beside it, so that it
// is not offered again; its id file goes along. False when the game cannot
// be moved (it then stays).
bool RetireInterruptedGame(const std::filesystem::path& file);

// ---- Interrupted games by id ----

// What the id file of an interrupted game says.
struct TKeptClocks {
  int mode = 2;            // 1 a limit for every move, 2 for all moves
  int limitSeconds = 0;    // 0..7199
  std::int64_t ownMs = 0;  // the saving player's clock (mode 1: the move clock)
  std::int64_t opponentMs = 0;
  friend bool operator==(const TKeptClocks&, const TKeptClocks&) = default;
};

struct TInterruptedId {
  std::string id;                  // 32 lowercase hex digits
  std::int64_t interruptedAt = 0;  // seconds since 1970
  // A game with a time limit: its clocks when it was saved ("clock <mode>
  // <limit seconds> <own ms> <opponent ms>"), so that a resume by loading
  // goes on timed. Older files and untimed games have no such line.
  std::optional<TKeptClocks> clocks;
  // GameSecret of the game; empty in a file of version 1.
  std::vector<std::uint8_t> secret;
  friend bool operator==(const TInterruptedId&, const TInterruptedId&) = default;
};

// The id file's text, and the id file read back: nothing for anything but
// the format above (a bad first line, id or time, a missing line, a text
// longer than a few lines can be).
std::string FormatInterruptedId(const TInterruptedId& id);
std::optional<TInterruptedId> ParseInterruptedId(std::string_view text);

// "<game>.id", beside the game's file.
std::filesystem::path InterruptedIdPath(const std::filesystem::path& game);

// Writes the id file of `game`, readable by the player alone, through a
// temporary file renamed into place and not waited for on the disk (it is
// written after every half-move); false when it cannot be written (an older
// id file then stays).
bool WriteInterruptedId(const std::filesystem::path& game, const TInterruptedId& id);
// The id of `game`, or nothing when it has no (readable, well-formed) id file.
std::optional<TInterruptedId> ReadInterruptedId(const std::filesystem::path& game);

struct TInterruptedGame {
  std::filesystem::path file;
  TInterruptedId id;
};
// The interrupted games in `folder` that have an id file, newest first (by
// the time in the id file; the same time by file name, the later first).
// An id file whose game is gone is left out.
std::vector<TInterruptedGame> InterruptedGamesWithIds(const std::filesystem::path& folder);

// Removes an interrupted game and its id file (a game kept while it ran
// that has ended as games end). False when the game is still there.
bool RemoveInterruptedGame(const std::filesystem::path& file);

// The "O" list of `own` (the games with a secret, newest first, at most
// kMaxOfferedIds) as the side `ownRole` sends it on the link of `linkSecret`.
std::vector<std::string> OwnOfferTags(std::span<const TInterruptedId> own, char ownRole,
                                      std::span<const std::uint8_t> linkSecret);
// The interrupted game to offer on a link where both sides listed theirs
// (`own` as listed here, `peerTags` as received): of the games both lists
// name, the first in the host's list. Both sides come to the same game from
// the two lists. Nothing when they hold no game in common: a game is offered
// only to a peer whose list names it as only a holder of its secret can (a
// player who took the nick, a stranger on the port, does not); a game that
// one side has resumed or finished is no longer in its list, so the other
// side stops offering it.
std::optional<TGameId> SharedInterruptedGame(std::span<const TInterruptedId> own,
                                             std::span<const std::string> peerTags, char ownRole,
                                             std::span<const std::uint8_t> linkSecret);
