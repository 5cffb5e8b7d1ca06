// What the main window's board interaction hands on to the rest of the
// program: the match and the message dispatcher connect here.
#pragma once

#include <functional>

#include "rules/Board.h"

struct TBoardHooks {
  // Whether the match expects a move of the local player now (TMatch's
  // CanMoveNow). When it says no, the board takes no click, like when one of
  // the board's own conditions fails. Unset: no further condition.
  std::function<bool()> canMoveNow;
  // An own move has just been applied to the board by a click (`from` and
  // `to` in board coordinates, `result` as MakeOwnMove returned it). Called
  // before the animation starts: the match sends the move and ends the local
  // turn here.
  std::function<void(TSquare from, TSquare to, TMoveResult result)> ownMoveMade;
  // The 200 ms pause after an own move's animation has ended (the match sends
  // the remaining time here in a game with one limit for all moves). The move
  // list is brought up to date right after.
  std::function<void()> ownMovePauseOver;
  // Every animation and pause of the board has ended: messages that waited
  // may be handled now.
  std::function<void()> idle;
};

// The pause after an own move, in milliseconds.
inline constexpr int kOwnMovePause = 200;
