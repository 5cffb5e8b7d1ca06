// TClockPanel: the move clocks beside the board, as the match drives them.
//
// The clocks themselves (TClocks) keep the time left against a monotonic
// clock; the panel gives them the time, shows their four labels and runs its
// timer as a single shot armed for the next moment a label changes or a
// clock runs out, so a late tick (a busy machine, a modal box, the pause
// after an own move) never makes a clock run slow. What a tick decides goes
// to the match through the hooks, which sends the message and passes the
// move or ends the game.
//
// The window places the labels and hands them over; from then on only the
// panel writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/Clocks.h"
#include "game/Match.h"
#include "game/SaveFiles.h"

class QLabel;
class QTimer;
class QWidget;

class TClockPanel : public TMatchClocks {
 public:
  // The labels the panel shows the clocks in: the players' nicks above
  // their clocks (mode 2), the own (or the move) clock and the opponent's.
  struct TLabels {
    QLabel* ownNick = nullptr;
    QLabel* own = nullptr;
    QLabel* opponentNick = nullptr;
    QLabel* opponent = nullptr;
  };
  // What the panel needs of the window and the match.
  struct THooks {
    std::function<void()> gameStarted;  // a game of the match starts (with or without a limit)
    std::function<void()> gameStopped;  // the match stopped the clocks: the game is over or replaced
    std::function<bool()> ownKingInCheck;
    std::function<bool()> moveBeingShown;                        // an opponent's move is still being shown
    std::function<void(TClockAction)> act;                       // a clock ran out: the match acts on it
    std::function<std::pair<std::string, std::string>()> nicks;  // own and opponent's, for mode 2
    std::function<void(std::string_view detail)> log;            // a line of the diagnostic log
  };

  // The timer becomes a child of `owner`.
  TClockPanel(QWidget* owner, TLabels labels, THooks hooks);

  const TLabels labels;
  // Single shot, armed for the next change (its interval 1000 ms until then).
  QTimer* const timer;
  // The monotonic time in milliseconds the clocks are measured against;
  // unset: the steady clock. Tests put a clock of their own here.
  std::function<int64_t()> time;
  int64_t Now() const;
  const TClocks& Clocks() const { return clocks_; }

  // ---- The clocks as the match drives them ----
  void Start(uint8_t mode, int limitSeconds, bool ownTurn) override;
  void Stop(bool hideLabels) override;
  void OwnMoveMade() override;
  void OpponentMoveArrived() override;
  void OpponentReported(uint16_t seconds) override;
  uint16_t OwnSecondsLeft() override;

  // ---- Kept and restored clocks ----
  // The clocks as an interrupted game keeps them (the own first, each cut to
  // 0 .. the longest limit); nothing without a limit.
  std::optional<TKeptClocks> Kept() const;
  // A kept game goes on timed: the clocks of its limit from the times left
  // that `kept` gives (the own first), the local player moving when
  // `ownTurn`.
  void StartKept(const TKeptClocks& kept, bool ownTurn);
  // The link was lost: the clocks stop as they stood `msSinceHeard` ago,
  // when the opponent was last heard, and the labels show that.
  void Freeze(int64_t msSinceHeard);
  // The link is restored: the clocks run again from these times left.
  void Continue(int64_t ownMs, int64_t opponentMs, bool ownTurn);
  // The connection is over: labels hidden, nicks cleared, the timer still.
  void Clear();
  // The timer's tick: rewrites the labels and hands a time-out to the match.
  // (Tests call it at a time of their own.)
  void Tick();

 private:
  void Run(uint8_t mode, int limitSeconds, bool ownTurn, std::optional<TKeptClocks> from);
  void ArmTimer();
  void ShowLabels(TClockLabelsChanged changed);
  void HideLabels();

  THooks hooks_;
  TClocks clocks_;
};
