/*
 * Keeps a list of keys with their labels, stores it as text and rates a peer's link by it.
 * LoadKnownPlayers gives the file's content to Parse, which accepts all of it or nothing, and
 * SaveKnownPlayers writes what Text produces in the same format. Parse and Add both keep every key
 * unique and of the fixed length, while one label may stand under several keys. AssessLink only
 * reads the list.
 */
#include "core/KnownPlayers.h"

#include "core/FileWrite.h"
#include "core/Hex.h"
#include "core/Utf8.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "morvane-known-players 1";

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // This form of std::equal compares the lengths too, so keys of different sizes are unequal and
  // neither is read past its end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::optional<TKnownPlayers> TKnownPlayers::Parse(std::string_view text) {
  TKnownPlayers out;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a line break still counts. Only '\n' ends a line, so a header followed
    // by '\r' is refused.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (first) {
      if (line != kHeader) return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto key = FromHex(line.substr(0, space), kKnownKeyBytes);
    // Only the first space separates; later ones belong to the label.
    const std::string_view label = line.substr(space + 1);
    // A label written by us is already clean: anything else was changed.
    if (!key || label.empty() || CleanLineText(label, kKnownLabelBytes) != label) return std::nullopt;
    // A repeated key refuses the whole text, since FindKey would only ever reach the first entry.
    if (out.FindKey(*key) != nullptr) return std::nullopt;
    out.players_.push_back({*key, std::string(label)});
  }
  // Only an empty text gets here without a header; the header alone is a valid, empty list.
  if (first) return std::nullopt;
  return out;
}

std::string TKnownPlayers::Text() const {
  std::string text(kHeader);
  text += '\n';
  for (const TKnownPlayer& player : players_) {
    text += ToHex(player.key);
    text += ' ';
    text += player.label;
    text += '\n';
  }
  return text;
}

const TKnownPlayer* TKnownPlayers::FindKey(std::span<const std::uint8_t> key) const {
  const auto found = std::find_if(players_.begin(), players_.end(),
                                  [&](const TKnownPlayer& p) { return SameBytes(p.key, key); });
  // Points into players_, so a later Add may leave the pointer dangling.
  return found == players_.end() ? nullptr : &*found;
}

bool TKnownPlayers::KnowsLabel(std::string_view label) const {
  return std::any_of(players_.begin(), players_.end(),
                     [&](const TKnownPlayer& p) { return p.label == label; });
}

bool TKnownPlayers::Add(std::span<const std::uint8_t> key, std::string_view label) {
  std::string clean = CleanLineText(label, kKnownLabelBytes);
  if (key.size() != kKnownKeyBytes || clean.empty()) return false;
  for (TKnownPlayer& player : players_) {
    if (SameBytes(player.key, key)) {
      // A key already listed takes the new label in place, so adding it again renames the player
      // and makes no second entry.
      player.label = std::move(clean);
      return true;
    }
  }
  players_.push_back({std::vector<std::uint8_t>(key.begin(), key.end()), std::move(clean)});
  return true;
}

TKnownPlayersFile LoadKnownPlayers(const fs::path& path) {
  TKnownPlayersFile result;
  std::error_code error;
  // A file that does not exist is no damage: the default result goes back and nothing is moved.
  if (!fs::exists(path, error)) return result;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // The copy reads the stream's buffer directly, so this tests in effect whether the file could be
  // opened. An empty file passes, and Parse then refuses it for want of a header.
  if (file) {
    if (std::optional<TKnownPlayers> players = TKnownPlayers::Parse(text.str())) {
      result.players = std::move(*players);
      return result;
    }
  }
  // Kept aside, never lost: the player can look at it or put it back.
  result.setAside = SetFileAside(path);
  result.outcome = result.setAside.empty() ? TKnownPlayersOutcome::Unreadable : TKnownPlayersOutcome::Damaged;
  return result;
}

bool SaveKnownPlayers(const fs::path& path, const TKnownPlayers& players) {
  return WriteFileAtomically(path, players.Text(), true);
}

TTrustView AssessLink(std::span<const std::uint8_t> peerKey, std::string_view nick,
                      const TKnownPlayers& known) {
  if (peerKey.empty()) {
    if (known.KnowsLabel(nick)) return {TLinkTrust::Unprotected, std::string(nick)};
    return {TLinkTrust::NotProtected, {}};
  }
  // The key decides before the nick does: a listed key shows its stored label, even when the peer
  // now uses another nick.
  if (const TKnownPlayer* player = known.FindKey(peerKey)) return {TLinkTrust::Verified, player->label};
  // A listed label with an unlisted key is told apart from a stranger, whose nick and key are both
  // new and who gets the last result.
  if (known.KnowsLabel(nick)) return {TLinkTrust::UnknownKey, std::string(nick)};
  return {TLinkTrust::Secure, {}};
}
