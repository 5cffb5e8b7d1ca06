// The chat line of a start request, on both sides: the player who asked is
// told whom, the player asked is told who, and wherever the request carries
// them (the server's request does: the limit, the colours, the threats ban)
// the terms of the game from the reader's side, as in
// "Ján wants to start a game: 10 min each, you play Black."
// The client's request carries only its promotion piece, so its lines name
// no terms.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The terms of a game as the server's start request fixes them, seen from
// the player who reads the line.
struct TStartTerms {
  uint8_t timeMode = 0;       // 0 none, 1 every move, 2 all moves
  uint16_t limitSeconds = 0;  // with a limit
  bool readerWhite = false;   // the reader plays white
  bool threatsForbidden = false;
  friend bool operator==(const TStartTerms&, const TStartTerms&) = default;
};

struct TStartNotice {
  bool sent = false;  // our own request went out; otherwise the opponent's came in
  std::string opponentNick;
  std::optional<TStartTerms> terms;
  friend bool operator==(const TStartNotice&, const TStartNotice&) = default;
};

// The line of `notice`, its words taken from the stored texts by `text`.
std::string StartNoticeText(const TStartNotice& notice,
                            const std::function<std::string(std::string_view key)>& text);
