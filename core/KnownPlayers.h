// The players whose link code this player once confirmed: each one's
// identity key (net/Identity.h) with the nick it had as its label.
//
// The file ("known-players.txt" in the working folder) is text, one line
// each, written whole through a temporary file:
//   morvane-known-players 1
//   <64 lowercase hex digits of the 32-byte key> <label>
// The label is the rest of the line: one line of text without control
// characters, at most 20 bytes. Empty lines are allowed. A file that breaks
// these rules is refused whole and renamed aside, never overwritten.
//
// What a link is worth to the player follows from it (AssessLink): a peer
// whose key is known is "verified" and needs no code; a known nick behind an
// unknown key, or on a link that is not protected at all, is a warning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kKnownPlayersFileName = "known-players.txt";
inline constexpr std::size_t kKnownKeyBytes = 32;
inline constexpr std::size_t kKnownLabelBytes = 20;

struct TKnownPlayer {
  std::vector<std::uint8_t> key;
  std::string label;
  friend bool operator==(const TKnownPlayer&, const TKnownPlayer&) = default;
};

class TKnownPlayers {
 public:
  // The file's text; nothing when it is not one.
  static std::optional<TKnownPlayers> Parse(std::string_view text);
  std::string Text() const;

  // The player with this key, if any.
  const TKnownPlayer* FindKey(std::span<const std::uint8_t> key) const;
  // Whether some known player has this label.
  bool KnowsLabel(std::string_view label) const;
  // Remembers `key` under `label` (cleaned to one short line); a key already
  // known gets the new label. False for a key of the wrong size or an empty
  // label.
  bool Add(std::span<const std::uint8_t> key, std::string_view label);
  const std::vector<TKnownPlayer>& Players() const { return players_; }

 private:
  std::vector<TKnownPlayer> players_;
};

enum class TKnownPlayersOutcome : std::uint8_t {
  Loaded,      // read (or there was no file yet: nobody known)
  Damaged,     // refused: renamed to `setAside`, nobody known until the next confirmation
  Unreadable,  // there, but neither readable nor movable: left alone
};

struct TKnownPlayersFile {
  TKnownPlayers players;
  TKnownPlayersOutcome outcome = TKnownPlayersOutcome::Loaded;
  std::filesystem::path setAside;
};

TKnownPlayersFile LoadKnownPlayers(const std::filesystem::path& path);
// Writes the whole list atomically, readable by the player alone.
bool SaveKnownPlayers(const std::filesystem::path& path, const TKnownPlayers& players);

// What the player may trust of one link.
enum class TLinkTrust : std::uint8_t {
  Secure,        // sealed, the peer's key not known yet: compare the code once
  Verified,      // sealed, and the peer's key is one the player confirmed
  NotProtected,  // the envelope alone: readable and changeable on the way
  // Warnings: someone may sit between the players.
  UnknownKey,   // the nick of a known player behind a key that is not his
  Unprotected,  // the nick of a known player on a link that is not protected
};

struct TTrustView {
  TLinkTrust trust = TLinkTrust::NotProtected;
  // Verified: the label the player gave; the warnings: the nick they name.
  std::string label;
  bool Warning() const { return trust == TLinkTrust::UnknownKey || trust == TLinkTrust::Unprotected; }
};

// `peerKey` is the peer's identity key on a sealed link, empty otherwise.
TTrustView AssessLink(std::span<const std::uint8_t> peerKey, std::string_view nick,
                      const TKnownPlayers& known);
