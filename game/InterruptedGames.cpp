// Keeping, offering and retiring interrupted games.
#include "game/InterruptedGames.h"

#include <system_error>
#include <utility>

#include "core/FileWrite.h"

namespace fs = std::filesystem;

void TInterruptedGames::ForgetKept() {
  kept_.clear();
  keptId_.clear();
  keptSecret_.clear();
  keptContent_.clear();
  keptIdWritten_.reset();
}

TInterruptedGames::TFollowed TInterruptedGames::Follow(TMatchState state, const TRunning& running,
                                                       bool resumes, std::string_view opponentNick,
                                                       const TFileStamp& now) {
  TFollowed followed;
  const bool runs = state == TMatchState::Running;
  followed.withdrawOffer = runs || state == TMatchState::NotConnected;
  if (state == TMatchState::NotConnected) listed_.clear();
  if (!kept_.empty()) {
    // The id goes with a game that ends or is replaced by a load.
    const bool replaced = runs && running.id != keptId_;
    if (!runs && state == TMatchState::NotConnected) {
      // The connection went without the game being saved on the way: the
      // kept file is the interrupted game.
      followed.log.push_back("kept " + kept_.filename().string());
    } else if ((!runs || replaced) && RemoveInterruptedGame(kept_)) {
      // The game ended as games end, or another one took its place: it is
      // no interrupted game.
      followed.log.push_back("ended " + kept_.filename().string());
    }
    if (!runs || replaced) {
      endedId_ = keptId_;
      ForgetKept();
    }
  }
  if (!runs) return followed;
  if (kept_.empty()) {
    // A game is kept from its start on a link where the peer resumes games;
    // once kept, it goes on being kept whatever the link does meanwhile.
    if (!resumes || running.id.empty() || running.id == endedId_) return followed;
    std::error_code error;
    fs::create_directories(folder_, error);
    kept_ = NewInterruptedGamePath(folder_, opponentNick, now);
    keptId_ = running.id;
  }
  // A restored link gives the game a new secret.
  keptSecret_ = running.secret;
  followed.writeSoon = true;
  return followed;
}

TInterruptedGames::TWrite TInterruptedGames::WriteKept(const std::string& content,
                                                       const std::optional<TKeptClocks>& clocks,
                                                       std::int64_t secondsSince1970) {
  if (kept_.empty()) return TWrite::Unchanged;
  const TInterruptedId idNow{keptId_, 0, clocks, keptSecret_};
  const bool idChanged = !keptIdWritten_ || !(*keptIdWritten_ == idNow);
  const bool gameChanged = content != keptContent_;
  if (!gameChanged && !idChanged) return TWrite::Unchanged;
  if (gameChanged) {
    // Whole or not at all, and quick enough for every half-move.
    if (!WriteFileAtomically(kept_, content, false, TFileSync::No)) return TWrite::Failed;
    keptContent_ = content;
  }
  if (idChanged) {
    if (!WriteInterruptedId(kept_, {keptId_, secondsSince1970, clocks, keptSecret_})) return TWrite::Failed;
    keptIdWritten_ = idNow;
  }
  return TWrite::Written;
}

TInterruptedGames::TFinalSave TInterruptedGames::EndWithLink(const TRunning& running,
                                                             std::string_view opponentNick,
                                                             const TFileStamp& now) {
  std::error_code error;
  fs::create_directories(folder_, error);
  TFinalSave save;
  if (!kept_.empty()) {
    // A game kept while it ran is written once more in its own file.
    save = {kept_, keptId_, keptSecret_};
  } else {
    save.file = NewInterruptedGamePath(folder_, opponentNick, now);
    // Any other game with an id gets its id file too, unless it was kept
    // once and has ended.
    if (!running.id.empty() && running.id != endedId_) {
      save.id = running.id;
      save.secret = running.secret;
    }
  }
  ForgetKept();
  if (!save.id.empty()) endedId_ = save.id;
  return save;
}

std::vector<std::string> TInterruptedGames::OwnTags(char ownRole, std::span<const std::uint8_t> linkSecret) {
  listed_.clear();
  for (const TInterruptedGame& game : InterruptedGamesWithIds(folder_)) {
    // The running game's own file is no interrupted game, and a game whose
    // file keeps no secret (an older one) is proven to nobody.
    if (game.file == kept_ || game.id.secret.empty()) continue;
    listed_.push_back(game.id);
    if (listed_.size() == kMaxOfferedIds) break;
  }
  return OwnOfferTags(listed_, ownRole, linkSecret);
}

std::optional<fs::path> TInterruptedGames::SharedWithPeer(std::span<const std::string> peerTags, char ownRole,
                                                          std::span<const std::uint8_t> linkSecret) const {
  // The rule runs on the list this side sent, as the peer's does.
  const std::optional<TGameId> shared = SharedInterruptedGame(listed_, peerTags, ownRole, linkSecret);
  if (!shared) return std::nullopt;
  for (const TInterruptedGame& game : InterruptedGamesWithIds(folder_))
    if (game.id.id == *shared && game.file != kept_) return game.file;
  return std::nullopt;
}

std::optional<fs::path> TInterruptedGames::ByNick(std::string_view nick) const {
  return NewestInterruptedGame(folder_, nick, false);
}

std::vector<fs::path> TInterruptedGames::RetireLoadedByPeer(std::string_view tag, char peerRole,
                                                            std::span<const std::uint8_t> linkSecret) {
  std::vector<fs::path> retired;
  if (tag.empty()) return retired;
  for (const TInterruptedGame& game : InterruptedGamesWithIds(folder_)) {
    if (game.file == kept_ || game.id.secret.empty()) continue;
    if (LoadTag(game.id.secret, peerRole, linkSecret) != tag) continue;
    if (RetireInterruptedGame(game.file)) retired.push_back(game.file);
  }
  return retired;
}
