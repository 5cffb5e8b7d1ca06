// The interrupted games of a player's folder ("saves/") and the rules for
// keeping, offering and retiring them, whatever window shows them.
//
// KEEPING. Between two copies of Morvane that resume games, a game with an
// id is kept in the folder from its start on, so that a killed program still
// has it: Follow() is told every change of the match and says when the kept
// game is to be written (a moment later, off the road of a move); WriteKept()
// writes only what changed (the game after a half-move, its id file when the
// id, the secret or the clocks are new). A game that ends as games end takes
// its file along; a game whose link goes leaves it behind as an interrupted
// game (EndWithLink() says where it is saved whole).
//
// OFFERING. A game with an id is offered only to a peer whose list names it
// as only a holder of its secret can (OwnTags() / SharedWithPeer(), see
// game/SaveFiles.h); by nick only games without an id are offered, since
// anybody can take a nick.
//
// RETIRING. A game that is resumed moves to "saves/resumed/": the own copy
// when it is loaded here, the copy a peer's load names (RetireLoadedByPeer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/Match.h"
#include "game/Resume.h"
#include "game/SaveFiles.h"

class TInterruptedGames {
 public:
  // The running game as the link knows it: its id and secret ("" and empty
  // when it has none).
  struct TRunning {
    TGameId id;
    std::vector<std::uint8_t> secret;
  };
  struct TFollowed {
    bool writeSoon = false;  // the kept game is to be written a moment later
    bool withdrawOffer = false;
    std::vector<std::string> log;  // lines for the diagnostic log
  };
  enum class TWrite : std::uint8_t { Unchanged, Written, Failed };
  // Where a game that ends with its link is saved, and under which id.
  struct TFinalSave {
    std::filesystem::path file;
    TGameId id;
    std::vector<std::uint8_t> secret;
  };

  TInterruptedGames() = default;
  explicit TInterruptedGames(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& Folder() const { return folder_; }
  void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

  // The match is now in `state`. `resumes`: the peer resumes games.
  TFollowed Follow(TMatchState state, const TRunning& running, bool resumes, std::string_view opponentNick,
                   const TFileStamp& now);
  // Writes the kept game whose saved-game file is `content` (with `clocks`
  // for a timed game), at `secondsSince1970`, as far as it changed.
  TWrite WriteKept(const std::string& content, const std::optional<TKeptClocks>& clocks,
                   std::int64_t secondsSince1970);
  // The running game's link has gone: the file to save it in whole (the kept
  // one, or a new one) and the id it is saved under. The game is kept no
  // more; its id is not kept again unless the game is resumed.
  TFinalSave EndWithLink(const TRunning& running, std::string_view opponentNick, const TFileStamp& now);

  // The own games for "O" as the side `ownRole` names them on the link of
  // `linkSecret` (remembered for SharedWithPeer).
  std::vector<std::string> OwnTags(char ownRole, std::span<const std::uint8_t> linkSecret);
  // The own game the peer's list names too, as both sides choose it.
  std::optional<std::filesystem::path> SharedWithPeer(std::span<const std::string> peerTags, char ownRole,
                                                      std::span<const std::uint8_t> linkSecret) const;
  // The newest game with `nick` that has no id.
  std::optional<std::filesystem::path> ByNick(std::string_view nick) const;
  // Retires the own copy of the game a peer's load names by `tag`; the
  // retired files.
  std::vector<std::filesystem::path> RetireLoadedByPeer(std::string_view tag, char peerRole,
                                                        std::span<const std::uint8_t> linkSecret);
  bool Keeps() const { return !kept_.empty(); }
  const std::filesystem::path& KeptFile() const { return kept_; }

 private:
  void ForgetKept();

  std::filesystem::path folder_;
  std::filesystem::path kept_;
  TGameId keptId_;
  std::vector<std::uint8_t> keptSecret_;
  std::string keptContent_;
  // What the kept game's id file says (its time aside), as written last.
  std::optional<TInterruptedId> keptIdWritten_;
  // The id of the game kept last: a game is not kept under it again unless
  // it is resumed (a new game does not take the old game's file).
  TGameId endedId_;
  // The own list as given for "O".
  std::vector<TInterruptedId> listed_;
};
