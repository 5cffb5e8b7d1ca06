// The board area of the main window: the canvas that shows the menu
// background before start-up and the board after it, the move list panel
// beside the board, and the check and review notices under it. It takes the
// clicks on the board and on the move list, animates the moves, pauses after
// an own move, and hands the own move on through its hooks; whether a move
// may be made and what follows it are the match's business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <span>

#include <Qt>

#include "app/WindowServices.h"
#include "rules/Board.h"
#include "view/BoardClicks.h"
#include "view/BoardCursor.h"
#include "view/GameFacts.h"

class QLabel;
class QWidget;
class TBoardView;
class TImage;
class TMoveList;

// Where own moves and the end of the board's animations go (the match, the
// message pump).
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
  // The pause after an own move's animation has ended (the match sends the
  // remaining time here in a game with one limit for all moves). The move
  // list is brought up to date right after.
  std::function<void()> ownMovePauseOver;
  // Every animation and pause of the board has ended: messages that waited
  // may be handled now.
  std::function<void()> idle;
  // The keyboard's cursor showed or stepped to another square.
  std::function<void()> cursorMoved;
};

// The pause after an own move, in milliseconds.
inline constexpr int kOwnMovePause = 200;

// What the board area asks of the window it sits in.
class TBoardHost : public virtual TWindowServices {
 public:
  virtual ~TBoardHost() = default;
  virtual void PlaySound(const std::string& file) = 0;
  // A lost link is being restored: the game waits and the board takes no
  // click.
  virtual bool Reconnecting() const = 0;
  // The own-move notice shows: a click may pick and move a piece.
  virtual bool OwnMoveShown() const = 0;
  // Whether a game runs and threats are forbidden.
  virtual TGameFacts SettingsGame() const = 0;
  // The position on the board changed back to the current one: the move
  // list follows (`toFirstRow` as the match's MoveListChanged).
  virtual void MoveListChanged(bool toFirstRow) = 0;
  // A connection stands: the board, not the menu background, is shown.
  virtual bool ConnectionStands() const = 0;
  // The board's promotion piece changed: the opponent's program, which
  // promotes this player's pawns, is told.
  virtual void PromotionChanged(uint8_t piece) = 0;
};

class TBoardPanel {
 public:
  TBoardPanel(QWidget& window, TBoardHost& host);
  ~TBoardPanel();

  TImage* boardImage;     // the board area: menu background, later the board
  TImage* moveListImage;  // the move list panel
  QLabel* checkLabel;     // the check notice, beside the own-move notice
  QLabel* reviewLabel;    // shown while an earlier position is on the board
  TBoardHooks hooks;

  // Start-up: the board view over the canvas with its piece pictures (a
  // missing picture halts start-up); then, once the window has made the
  // board object over it, the move list panel.
  TBoardView& MakeView();
  void MakeMoveList(TBoard& board);
  // Null before start-up and after Close.
  TBoardView* View() const { return view_.get(); }
  TMoveList* MoveList() const { return moveList_.get(); }
  // Before the board object goes: the move list panel goes first.
  void Close();

  // Clicks on `images` (the menu's) are swallowed while the board is busy,
  // so that no command cuts into an animation.
  void HoldBackWhileBusy(std::span<TImage* const> images);
  // A move animation or a pause of the board runs: clicks on the board and
  // the menu are ignored and received messages are to wait.
  bool Busy() const;
  // Shows an opponent's move that has not been applied yet: animated when
  // animation is on, then the move sound when move sounds are on, then
  // `done` (right away from inside the call when animation is off).
  void ShowMove(TSquare from, TSquare to, uint8_t castling, std::function<void()> done);
  // Waits in the event loop with the board busy, then calls `done`.
  void Pause(int milliseconds, std::function<void()> done);
  // The check notice the board view hands on: shown beside the own-move
  // notice, with the chat sound; it goes with the own move.
  void ShowCheckNotice(std::string_view text);
  // The menu background, where the board is drawn from start-up on.
  void DrawMenuBackground();
  // A move the player typed ("Nf3", "e7e8q"), made as clicks would make it.
  // Empty when it was made; otherwise the message that says why not.
  std::string PlayTypedMove(std::string_view text);
  // The keyboard's cursor (shown while the board has the keyboard).
  TSquare CursorSquare() const { return cursor_.Square(); }
  // Draws the canvas and the move list panel again, after their size or the
  // screen changed: the menu background or the position last painted, with
  // its highlights. An animation running meanwhile draws its own frames and
  // the board after them.
  void Redraw();

 private:
  // A click on the board, or Enter, Space or Escape on the cursor's square:
  // selects, deselects or makes the own move, which is then handed to the
  // hooks, animated, sounded, paused after and entered in the move list.
  // `press` makes the click once the board takes one.
  void BoardMouseDown(Qt::MouseButtons buttons, int x, int y);
  void Press(const std::function<TBoardClick()>& press);
  void PlayOwnMove(const TBoardClick& move);
  // The board's keys: the arrows step the cursor, Enter or Space press its
  // square, Escape drops the selection. True when the key was taken.
  bool BoardKey(int key);
  // The cursor shows from the first key on, or when the board got the
  // keyboard by Tab, until the board loses it.
  void ShowCursor(bool shown);
  // The cursor showed, went or stepped: the hook and the diagnostic log
  // are told.
  void CursorMoved();
  // Animates a move from the event loop and calls `done` after the final
  // frame (at once when nothing can be animated). `back` 1: the move has been
  // applied already, 0: not yet; `castling` 1 short, 2 long, else 0.
  void AnimateMove(uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow, int32_t back,
                   uint8_t castling, std::function<void()> done);
  void PlayMoveSound();
  // Passes the animator's end of work on to hooks.idle.
  void WatchIdle();
  // Leaves the review of an earlier position: the board and the move list
  // show the current position (the final one of a finished game).
  void ReturnToCurrentPosition();
  // The review notice follows each painting of the board.
  void Painted(int32_t ply);
  // The move list panel: review clicks, hover, paging. A click that puts an
  // earlier position on the board shows reviewLabel until the board shows
  // the current position again (a click on the board, a move arriving).
  void MoveListMouseDown(int x, int y);

  QWidget& window_;
  TBoardHost& host_;
  TBoard* board_ = nullptr;
  TBoardCursor cursor_;
  std::unique_ptr<TBoardView> view_;
  std::unique_ptr<TMoveList> moveList_;
  // What the canvas shows: the menu background, or the position of the
  // half-move last painted (-1 the live one; none before the first).
  bool menuBackground_ = false;
  std::optional<int32_t> paintedPly_;
};
