// What the board's views ask of the game flow (the match) before they draw:
// the board object holds the position, not who has started a game or the
// game's terms.
#pragma once

struct TGameFacts {
  bool running = false;           // both players have started the game
  bool threatsForbidden = false;  // the game forbids the threats display
};
