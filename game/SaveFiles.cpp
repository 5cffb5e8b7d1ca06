/*
 * Builds the names of saved games, finds interrupted games again by those names, and keeps an id
 * file in step with each one it moves or removes. A file name is the only index: writing puts a
 * cleaned nick and a fixed-width time into it, and the searches take the same pattern apart, so
 * both sides have to change together. Games known by id take a second path, where the id file is
 * parsed, the games are sorted by its time, and tags computed from the secrets settle which game
 * two linked programs share. No state is held between calls; each one looks at the folder afresh,
 * and most file errors end as an empty result or false.
 */
#include "game/SaveFiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "core/Decimal.h"
#include "core/FileWrite.h"
#include "core/Hex.h"

namespace fs = std::filesystem;

namespace {

// Bytes of the file-name nick, beyond the 20 of a nick: room for escapes
// never matters, the cut only keeps names short.
constexpr std::size_t kNickFileBytes = 40;

// The ranges are spelled out because std::isalnum depends on the locale, and a file name must come
// out the same everywhere.
bool IsAsciiSafe(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The length of the well-formed UTF-8 character at `at` that encodes a code
// point from U+00A0 on, or 0.
std::size_t SafeUtf8Length(std::string_view text, std::size_t at) {
  // The lead byte gives the length and the top bits of the code point. 0xC0 and 0xC1 could only
  // start overlong forms and 0xF5 and above lie beyond Unicode, so they fall through to 0. For the
  // bytes C3 A9 the point starts as 3 and becomes (3 << 6) | 0x29 = 0xE9, which gives 2.
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  // Has to come before the loop, which reads up to `length` bytes without looking at the end of
  // the text.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and points beyond Unicode are not characters.
  const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  // C2 80 to C2 9F are well formed but encode control characters, so they count as unsafe too.
  return point >= 0xA0 ? length : 0;
}

bool Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// For a file name "<nick>_<stamp>[_n].mrv" with this nick: the stamp and the
// number n (1 without one), as a key that sorts by time; nothing otherwise.
std::optional<std::pair<std::string, long>> StampOf(std::string_view name, std::string_view fileNick) {
  // The underscore must follow the nick directly. With the nick "ab", the name
  // "ab_cd_2024-03-07_09-05-03.mrv" gets past this test, but then leaves "cd_2024..." and fails on
  // the shape of the stamp.
  if (name.size() < fileNick.size() + 1 || name.substr(0, fileNick.size()) != fileNick ||
      name[fileNick.size()] != '_')
    return std::nullopt;
  std::string_view rest = name.substr(fileNick.size() + 1);
  if (rest.size() < kSavedGameExtension.size() ||
      rest.substr(rest.size() - kSavedGameExtension.size()) != kSavedGameExtension)
    return std::nullopt;
  rest.remove_suffix(kSavedGameExtension.size());
  // yyyy-mm-dd_hh-mm-ss: 19 characters.
  constexpr std::string_view kShape = "dddd-dd-dd_dd-dd-dd";
  if (rest.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    // Checks the form only: a month of 99 passes, since the stamp serves just as a sort key.
    if (kShape[i] == 'd' ? !Digits(rest, i, 1) : rest[i] != kShape[i]) return std::nullopt;
  }
  const std::string stamp(rest.substr(0, kShape.size()));
  rest.remove_prefix(kShape.size());
  long number = 1;
  if (!rest.empty()) {
    // An underscore and one to six digits without a leading zero, so "_2" and "_999999" pass while
    // "_02" and "_" do not. These checks also keep the value within the limit given to
    // ParseDecimal, whose result is used below without a test.
    if (rest[0] != '_' || rest.size() < 2 || rest.size() > 7 || !Digits(rest, 1, rest.size() - 1) ||
        rest[1] == '0')
      return std::nullopt;
    number = static_cast<long>(*ParseDecimal(rest.substr(1), 999'999));
  }
  // The stamp has a fixed width with leading zeros, so comparing it as text compares times. The
  // number is kept as a number because as text "10" would sort before "9".
  return std::make_pair(stamp, number);
}

// Whether a file name is "<any nick>_<stamp>[_n].mrv".
bool NamedAsInterrupted(std::string_view name) {
  constexpr std::size_t kStampAndExtension = 1 + 19 + 4;
  // A nick may itself hold underscores, so every one is tried as the end of the nick. In
  // "ab_cd_2024-03-07_09-05-03.mrv" the cut at 2 fails and the cut at 5 fits. Starting at 1 rules
  // out an empty nick, and the bound leaves room for the shortest possible rest, 24 characters.
  for (std::size_t cut = 1; cut + kStampAndExtension <= name.size(); ++cut)
    if (name[cut] == '_' && StampOf(name, name.substr(0, cut))) return true;
  return false;
}

// Version 2 keeps the game's secret; version 1 files are still read (their
// games are not offered: nothing proves them).
constexpr std::string_view kIdFileFirstLine = "morvane-interrupted 2";
constexpr std::string_view kIdFileFirstLineV1 = "morvane-interrupted 1";
constexpr std::size_t kGameSecretBytes = 32;
constexpr std::string_view kIdFileExtension = ".id";
// An id file is three short lines; anything much longer is not one.
constexpr std::size_t kMaxIdFileBytes = 4096;

}  // namespace

std::string WithExtension(std::string_view name, std::string_view extension) {
  const std::size_t separator = name.find_last_of("/\\");
  // Only the last part counts, so an extension in a folder's name does not stop it being added:
  // "old.mrv/game" becomes "old.mrv/game.mrv".
  const std::string_view fileName = separator == std::string_view::npos ? name : name.substr(separator + 1);
  if (fileName.find(extension) != std::string_view::npos) return std::string(name);
  return std::string(name) + std::string(extension);
}

// Different nicks can give the same result ("a b" and "a.b" both become "a_b"), so searches must
// compare nicks in this form, as NewestInterruptedGame does.
std::string FileNameNick(std::string_view nick) {
  std::string safe;
  for (std::size_t i = 0; i < nick.size();) {
    const auto c = static_cast<unsigned char>(nick[i]);
    std::size_t length = 1;
    if (IsAsciiSafe(c)) {
      if (safe.size() + 1 > kNickFileBytes) break;
      safe.push_back(static_cast<char>(c));
    } else if (const std::size_t wide = SafeUtf8Length(nick, i); wide > 0) {
      // Stops before a character that does not fit whole: with 39 bytes taken, a two-byte
      // character ends the name at 39 rather than being cut in half.
      if (safe.size() + wide > kNickFileBytes) break;
      safe.append(nick.substr(i, wide));
      length = wide;
    } else {
      if (safe.size() + 1 > kNickFileBytes) break;
      safe.push_back('_');
    }
    i += length;
  }
  return safe.empty() ? std::string("opponent") : safe;
}

std::string InterruptedGameFileName(std::string_view nick, const TFileStamp& stamp) {
  char time[32];
  // StampOf reads this back, so the zero padding matters, and a year needs to fit in four digits
  // to be recognized.
  std::snprintf(time, sizeof time, "%04d-%02d-%02d_%02d-%02d-%02d", static_cast<int>(stamp.year),
                static_cast<int>(stamp.month), static_cast<int>(stamp.day), static_cast<int>(stamp.hour),
                static_cast<int>(stamp.minute), static_cast<int>(stamp.second));
  return FileNameNick(nick) + "_" + time + std::string(kSavedGameExtension);
}

fs::path NewInterruptedGamePath(const fs::path& folder, std::string_view nick, const TFileStamp& stamp) {
  const std::string name = InterruptedGameFileName(nick, stamp);
  fs::path path = folder / name;
  std::error_code error;
  const std::string base = name.substr(0, name.size() - kSavedGameExtension.size());
  // Numbering starts at 2 because StampOf counts a name without a number as 1. An error makes
  // fs::exists return false, which ends the loop. The path is only chosen here, not created, so a
  // second call before the file is written gives the same one.
  for (int n = 2; fs::exists(path, error) && n < 1000; ++n)
    path = folder / (base + "_" + std::to_string(n) + std::string(kSavedGameExtension));
  return path;
}

std::optional<fs::path> NewestInterruptedGame(const fs::path& folder, std::string_view nick, bool withIds) {
  const std::string fileNick = FileNameNick(nick);
  std::optional<fs::path> newest;
  std::pair<std::string, long> newestKey;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A folder that does not exist yet ends here too and simply means that there is no game.
  if (error) return std::nullopt;
  for (const fs::directory_entry& entry : entries) {
    if (!entry.is_regular_file(error)) continue;
    const auto key = StampOf(entry.path().filename().string(), fileNick);
    // The name is tested first, so id files are read only for games of this nick. An id file that
    // cannot be parsed counts as none, and its game is still found by nick.
    if (!key || (!withIds && ReadInterruptedId(entry.path()))) continue;
    if (!newest || *key > newestKey) {
      newest = entry.path();
      newestKey = *key;
    }
  }
  return newest;
}

bool IsInterruptedGame(const fs::path& folder, const fs::path& file) {
  std::error_code error;
  // Resolves "..", relative paths and symbolic links, so that two spellings of one folder compare
  // equal. The file need not exist; only its place and name are judged.
  const fs::path parent = fs::weakly_canonical(file, error).parent_path();
  if (error) return false;
  const fs::path saves = fs::weakly_canonical(folder, error);
  if (error || parent != saves) return false;
  // Any nick: the name up to the stamp is the nick.
  return NamedAsInterrupted(file.filename().string());
}

bool RetireInterruptedGame(const fs::path& file) {
  std::error_code error;
  const fs::path resumed = file.parent_path() / kResumedFolder;
  fs::create_directories(resumed, error);
  if (error) return false;
  fs::path target = resumed / file.filename();
  // A game of the same name may have been resumed before, so "-2", "-3" and so on goes in before
  // the extension.
  const std::string stem = file.stem().string();
  for (int n = 2; fs::exists(target, error) && n < 1000; ++n)
    target = resumed / (stem + "-" + std::to_string(n) + file.extension().string());
  fs::rename(file, target, error);
  if (error) return false;
  // The id goes along, so that the game in "resumed" is still known by it;
  // an id file left behind names no game and is never offered.
  std::error_code idError;
  // The id file takes its name from `target`, with any "-2" in it, so the pair still matches. Its
  // errors stay out of the result because the game itself has already moved.
  if (fs::exists(InterruptedIdPath(file), idError))
    fs::rename(InterruptedIdPath(file), InterruptedIdPath(target), idError);
  return true;
}

namespace {

// "<mode> <limit> <own ms> <opponent ms>": plain decimal numbers in range.
std::optional<TKeptClocks> ParseKeptClocks(std::string_view text) {
  std::array<std::int64_t, 4> values{};
  constexpr std::array<std::int64_t, 4> kLimits{2, 7199, 7199000, 7199000};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t space = text.find(' ');
    const std::string_view field = text.substr(0, space);
    const std::optional<std::uint64_t> value = ParseDecimal(field, static_cast<std::uint64_t>(kLimits[i]));
    if (!value) return std::nullopt;
    values[i] = static_cast<std::int64_t>(*value);
    // The last field, and no other, must end without a space. "1 60 5000" fails at the third field
    // for want of a fourth, and "1 60 5000 4000 " fails at the fourth because of the trailing
    // space.
    if ((space == std::string_view::npos) != (i + 1 == values.size())) return std::nullopt;
    if (space != std::string_view::npos) text.remove_prefix(space + 1);
  }
  // The limits above only cap the values, so mode 0 has to be refused separately.
  if (values[0] == 0) return std::nullopt;
  return TKeptClocks{static_cast<int>(values[0]), static_cast<int>(values[1]), values[2], values[3]};
}

}  // namespace

// ParseInterruptedId takes the text back only if the secret is there, because the first line
// written is that of version 2.
std::string FormatInterruptedId(const TInterruptedId& id) {
  std::string text = std::string(kIdFileFirstLine) + "\nid " + id.id + "\ninterrupted " +
                     std::to_string(id.interruptedAt) + "\n";
  if (!id.secret.empty()) text += "secret " + ToHex(id.secret) + "\n";
  if (id.clocks)
    text += "clock " + std::to_string(id.clocks->mode) + " " + std::to_string(id.clocks->limitSeconds) + " " +
            std::to_string(id.clocks->ownMs) + " " + std::to_string(id.clocks->opponentMs) + "\n";
  return text;
}

std::optional<TInterruptedId> ParseInterruptedId(std::string_view text) {
  if (text.size() > kMaxIdFileBytes) return std::nullopt;
  std::optional<std::string> id;
  std::optional<std::int64_t> at;
  // Stays empty after a clock line that cannot be read, so a later one still gets its chance; once
  // one has been read, further ones are ignored.
  std::optional<TKeptClocks> clocks;
  std::optional<std::vector<std::uint8_t>> secret;
  bool first = true;
  bool version2 = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends in '\n'
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kIdFileFirstLine && line != kIdFileFirstLineV1) return std::nullopt;
      version2 = line == kIdFileFirstLine;
      first = false;
      continue;
    }
    const std::size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (word == "id") {
      // A second id refuses the whole file instead of replacing the first; the time and the secret
      // are treated alike.
      if (id || !IsGameId(value)) return std::nullopt;
      id = std::string(value);
    } else if (word == "interrupted") {
      // The limit is that of the signed type, so the cast below cannot overflow.
      const auto seconds = ParseDecimal(value, std::numeric_limits<std::int64_t>::max());
      if (at || !seconds) return std::nullopt;
      at = static_cast<std::int64_t>(*seconds);
    } else if (word == "secret" && version2) {
      // 64 lowercase hex digits, once.
      if (secret) return std::nullopt;
      secret = FromHex(value, kGameSecretBytes);
      if (!secret) return std::nullopt;
    } else if (word == "clock" && !clocks) {
      // A clock line this program cannot read leaves the game untimed;
      // the game itself is still known by its id.
      clocks = ParseKeptClocks(value);
    }
  }
  // `first` is still true only for an empty text. A version 1 file passes without a secret and
  // yields an empty one, even if it has a "secret" line, since that word is read only in version
  // 2.
  if (first || !id || !at || (version2 && !secret)) return std::nullopt;
  return TInterruptedId{*id, *at, clocks, secret ? std::move(*secret) : std::vector<std::uint8_t>()};
}

fs::path InterruptedIdPath(const fs::path& game) {
  fs::path path = game;
  // Appends to the name itself, where "/=" would add a folder level and replace_extension would
  // drop ".mrv". As the result ends in ".id", the folder searches do not take it for a game.
  path += std::string(kIdFileExtension);
  return path;
}

bool WriteInterruptedId(const fs::path& game, const TInterruptedId& id) {
  // The game's secret proves the game to its opponent: only the player reads it.
  return WriteFileAtomically(InterruptedIdPath(game), FormatInterruptedId(id), true, TFileSync::No);
}

std::optional<TInterruptedId> ReadInterruptedId(const fs::path& game) {
  const fs::path path = InterruptedIdPath(game);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  // Looks at the size first so that a huge file is never loaded; ParseInterruptedId checks the
  // length again for texts from elsewhere.
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > kMaxIdFileBytes) return std::nullopt;
  // Binary mode keeps the bytes as they are, so a file with "\r\n" line ends fails at its first
  // line on every platform.
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return ParseInterruptedId(text);
}

std::vector<TInterruptedGame> InterruptedGamesWithIds(const fs::path& folder) {
  std::vector<TInterruptedGame> games;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return games;
  for (const fs::directory_entry& entry : entries) {
    if (!entry.is_regular_file(error) || !NamedAsInterrupted(entry.path().filename().string())) continue;
    if (std::optional<TInterruptedId> id = ReadInterruptedId(entry.path()))
      games.push_back({entry.path(), std::move(*id)});
  }
  // A directory is listed in no particular order. Equal times fall back to the file name as text,
  // where "_" sorts above ".", so "..._2.mrv" comes ahead of the same name without a number.
  std::sort(games.begin(), games.end(), [](const TInterruptedGame& a, const TInterruptedGame& b) {
    if (a.id.interruptedAt != b.id.interruptedAt) return a.id.interruptedAt > b.id.interruptedAt;
    return a.file.filename() > b.file.filename();
  });
  return games;
}

bool RemoveInterruptedGame(const fs::path& file) {
  // The game goes first: an id file without its game is never offered,
  // while a game without its id file would be offered by nick.
  std::error_code error;
  fs::remove(file, error);
  // Removing a file that is already gone is no error, so this goes on to clear away its id file
  // and returns true.
  if (error || fs::exists(file, error)) return false;
  fs::remove(InterruptedIdPath(file), error);
  return true;
}

std::vector<std::string> OwnOfferTags(std::span<const TInterruptedId> own, char ownRole,
                                      std::span<const std::uint8_t> linkSecret) {
  std::vector<std::string> tags;
  // Takes each game as given, in order, without testing for an empty secret; the caller passes
  // only games that have one.
  for (const TInterruptedId& game : own) tags.push_back(OfferTag(game.secret, ownRole, linkSecret));
  return PaddedOfferTags(std::move(tags));
}

std::optional<TGameId> SharedInterruptedGame(std::span<const TInterruptedId> own,
                                             std::span<const std::string> peerTags, char ownRole,
                                             std::span<const std::uint8_t> linkSecret) {
  // A tag depends on the role of the side that sends it, so the peer's list has to be searched for
  // the tag the peer would compute, not for our own. Any role other than 'H' is taken as the
  // joiner.
  const char peerRole = ownRole == 'H' ? 'J' : 'H';
  const auto listedByPeer = [&](const TInterruptedId& game) {
    return !game.secret.empty() && HasTag(peerTags, OfferTag(game.secret, peerRole, linkSecret));
  };
  // Both sides take the first game in the host's list that the joiner's
  // names too: the host in its own order, the joiner in the order of the
  // host's tags.
  if (ownRole == 'H') {
    for (const TInterruptedId& game : own)
      if (listedByPeer(game)) return game.id;
    return std::nullopt;
  }
  // The host's tags form the outer loop, so their order decides and not that of `own`. If the host
  // lists A, B, C and the joiner holds C, B, the host skips A and takes B; the joiner finds
  // nothing for A's tag and then also takes B.
  for (const std::string& tag : peerTags)
    for (const TInterruptedId& game : own)
      if (listedByPeer(game) && OfferTag(game.secret, peerRole, linkSecret) == tag) return game.id;
  return std::nullopt;
}

std::string SuggestedFileName(std::string_view firstNick, std::string_view secondNick, std::string_view date,
                              std::string_view extension) {
  std::string name = FileNameNick(firstNick) + "-" + FileNameNick(secondNick);
  // The length is tested first, which makes the two index accesses valid. Only digits and dots get
  // through, so the date cannot bring a path separator into the name; whether the calendar has
  // such a day is not checked.
  const bool isDate =
      date.size() == 10 && date[4] == '.' && date[7] == '.' &&
      std::all_of(date.begin(), date.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  if (isDate) {
    std::string dashed(date);
    std::replace(dashed.begin(), dashed.end(), '.', '-');
    name += "-" + dashed;
  }
  return name + std::string(extension);
}

std::filesystem::path FileDialogFolder(const std::filesystem::path& lastUsed,
                                       const std::filesystem::path& documents,
                                       const std::filesystem::path& fallback) {
  std::error_code error;
  // The order of the list is the order of preference. A folder that has been deleted or cannot be
  // examined is passed over, while `fallback` is returned without a check.
  for (const std::filesystem::path* folder : {&lastUsed, &documents})
    if (!folder->empty() && std::filesystem::is_directory(*folder, error)) return *folder;
  return fallback;
}
