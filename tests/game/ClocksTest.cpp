// The move clocks driven by injected time: both kinds of limit, the actions
// at zero, the "cas" correction, the label texts, and late or irregular
// ticks that must not make a clock run slow.
#include "game/Clocks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Seconds a fresh clock of `limit` seconds shows `ms` after it started.
std::string Shown(int limit, int64_t ms) {
  const int64_t left = int64_t{limit} * 1000 - ms;
  return TClocks::Format(left <= 0 ? 0 : static_cast<int>((left + 999) / 1000));
}

TEST(ClocksTest, FormatsMinutesAndSecondsWithTwoDigitsEach) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"},   {5, "00:05"},   {59, "00:59"},  {60, "01:00"},    {90, "01:30"},
               {300, "05:00"}, {599, "09:59"}, {600, "10:00"}, {7199, "119:59"}, {-4, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(TClocks::Format(c.seconds), c.text) << c.seconds;
}

TEST(ClocksTest, NoLimitRunsNothingAndShowsNothing) {
  TClocks clocks;
  clocks.Start(0, 300, true, 0);
  EXPECT_FALSE(clocks.Running());
  EXPECT_EQ(clocks.OwnLabel(), "");
  EXPECT_EQ(clocks.OpponentLabel(), "");
  const TClockTick tick = clocks.Tick(500000, false);
  EXPECT_EQ(tick.action, TClockAction::None);
  EXPECT_FALSE(tick.labels.Any());
  EXPECT_FALSE(clocks.MsUntilNextChange(500000).has_value());
}

TEST(ClocksTest, LimitsBeyondTheWireAreCut) {
  TClocks clocks;
  clocks.Start(2, 20000, true, 0);
  EXPECT_EQ(clocks.OwnLabel(), "119:59");
  EXPECT_EQ(clocks.OpponentLabel(), "119:59");
  clocks.Start(1, -5, true, 0);
  EXPECT_EQ(clocks.OwnLabel(), "00:00");
}

// Mode 1, 0:30 a move: the label counts 00:30 down to 00:00 once a second,
// and the move passes at the following tick, 31 s after the move began.
TEST(ClocksTest, MoveLimitCountsDownThenPassesTheMove) {
  TClocks clocks;
  clocks.Start(1, 30, true, 0);
  EXPECT_EQ(clocks.OwnLabel(), "00:30");
  EXPECT_EQ(clocks.OpponentLabel(), "");
  for (int second = 1; second <= 30; ++second) {
    const TClockTick tick = clocks.Tick(second * 1000, false);
    ASSERT_EQ(tick.action, TClockAction::None) << second;
    EXPECT_TRUE(tick.labels.own);
    EXPECT_FALSE(tick.labels.opponent);
    EXPECT_EQ(clocks.OwnLabel(), Shown(30, second * 1000));
  }
  EXPECT_EQ(clocks.OwnLabel(), "00:00");
  EXPECT_EQ(clocks.Tick(30999, false).action, TClockAction::None);

  const TClockTick pass = clocks.Tick(31000, false);
  EXPECT_EQ(pass.action, TClockAction::PassMove);
  EXPECT_TRUE(pass.labels.own);
  EXPECT_EQ(clocks.OwnLabel(), "00:30");  // the opponent's move starts at once
  EXPECT_FALSE(clocks.OwnTurn());
  EXPECT_TRUE(clocks.Running());
  EXPECT_EQ(ClockActionMessage(pass.action, true), TGameMessage{TMsgMovePassed{}});
}

// On the opponent's turn a move clock at zero waits for the opponent's
// message, however long; the message starts the own move at the limit.
TEST(ClocksTest, MoveLimitOnTheOpponentsTurnWaitsForItsMessage) {
  TClocks clocks;
  clocks.Start(1, 30, false, 0);
  for (int64_t t = 1000; t <= 120000; t += 1000) {
    ASSERT_EQ(clocks.Tick(t, true).action, TClockAction::None) << t;
  }
  EXPECT_EQ(clocks.OwnLabel(), "00:00");
  EXPECT_FALSE(clocks.MsUntilNextChange(120000).has_value());

  EXPECT_TRUE(clocks.OpponentMoveArrived(120500).own);
  EXPECT_EQ(clocks.OwnLabel(), "00:30");
  EXPECT_TRUE(clocks.OwnTurn());
  EXPECT_EQ(clocks.Tick(121500, false).action, TClockAction::None);
  EXPECT_EQ(clocks.OwnLabel(), "00:29");
}

TEST(ClocksTest, MoveLimitInCheckLosesAndStops) {
  TClocks clocks;
  clocks.Start(1, 30, true, 0);
  clocks.Tick(30000, true);
  const TClockTick lost = clocks.Tick(31000, true);
  EXPECT_EQ(lost.action, TClockAction::LoseInCheck);
  EXPECT_FALSE(clocks.Running());
  EXPECT_EQ(clocks.OwnLabel(), "00:00");  // the label keeps the time that ran out
  EXPECT_EQ(ClockActionMessage(lost.action, true), TGameMessage{TMsgTimeLostInCheck{}});

  // Nothing acts on the ended game.
  EXPECT_EQ(clocks.Tick(62000, false).action, TClockAction::None);
  EXPECT_FALSE(clocks.OwnMoveMade(63000).Any());
  EXPECT_FALSE(clocks.OpponentMoveArrived(64000).Any());
  EXPECT_EQ(clocks.Tick(200000, false).action, TClockAction::None);
  EXPECT_EQ(clocks.OwnLabel(), "00:00");
}

// Each move starts the move clock afresh at the limit, on both turns.
TEST(ClocksTest, MoveLimitStartsAgainWithEveryMove) {
  TClocks clocks;
  clocks.Start(1, 90, true, 0);
  clocks.Tick(20000, false);
  EXPECT_EQ(clocks.OwnLabel(), "01:10");
  EXPECT_TRUE(clocks.OwnMoveMade(20400).own);
  EXPECT_EQ(clocks.OwnLabel(), "01:30");
  clocks.Tick(85400, false);
  EXPECT_EQ(clocks.OwnLabel(), "00:25");
  clocks.OpponentMoveArrived(85450);
  EXPECT_EQ(clocks.OwnLabel(), "01:30");
  // The own move gets the whole limit again, counted from its arrival.
  EXPECT_EQ(clocks.Tick(85450 + 91000 - 1, false).action, TClockAction::None);
  EXPECT_EQ(clocks.Tick(85450 + 91000, false).action, TClockAction::PassMove);
}

// A timer that comes late, early or not at all for a while (a busy machine,
// a modal box, the pause after an own move) changes when the labels are
// rewritten, never the time they show or when the move passes.
TEST(ClocksTest, IrregularTicksDoNotMakeTheClockRunSlow) {
  const std::vector<int> schedules[] = {
      {1100},                          // a timer that is always 10 % late
      {900},                           // one that is early
      {1000, 1000, 200, 20000, 1000},  // a modal box held open for 20 s
      {2500, 300, 1700},
  };
  for (const auto& steps : schedules) {
    TClocks clocks;
    clocks.Start(1, 30, true, 0);
    int64_t t = 0;
    int64_t previous = 0;
    int64_t passedAt = -1;
    for (size_t i = 0; passedAt < 0; ++i) {
      previous = t;
      t += steps[i % steps.size()];
      const TClockTick tick = clocks.Tick(t, false);
      if (tick.action == TClockAction::PassMove) {
        passedAt = t;
      } else {
        ASSERT_EQ(clocks.OwnLabel(), Shown(30, t)) << t;
      }
    }
    // The move passes at the first tick at or after 31 s: never a tick late.
    EXPECT_GE(passedAt, 31000);
    EXPECT_LT(previous, 31000);
    EXPECT_EQ(clocks.Tick(passedAt + 5000, false).action, TClockAction::None);
    EXPECT_EQ(clocks.OwnLabel(), "00:25");
  }
}

TEST(ClocksTest, RandomTickIntervalsKeepTheLabelsExact) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> interval(1, 2400);
  TClocks clocks;
  clocks.Start(2, 300, true, 0);
  int64_t t = 0;
  while (true) {
    t += interval(random);
    const TClockTick tick = clocks.Tick(t, false);
    if (tick.action != TClockAction::None) {
      EXPECT_EQ(tick.action, TClockAction::LoseOnTime);
      EXPECT_GE(t, 301000);
      break;
    }
    ASSERT_EQ(clocks.OwnLabel(), Shown(300, t)) << t;
    ASSERT_EQ(clocks.OpponentLabel(), "05:00");
  }
}

// A caller that arms a single-shot timer for MsUntilNextChange gets one
// wake-up per shown second and the time-out exactly on time.
TEST(ClocksTest, NextChangeSchedulesOneWakeUpPerSecond) {
  TClocks clocks;
  clocks.Start(1, 30, true, 250);
  int64_t t = 250;
  int wakeUps = 0;
  while (true) {
    const auto wait = clocks.MsUntilNextChange(t);
    ASSERT_TRUE(wait.has_value());
    ASSERT_GT(*wait, 0);
    t += *wait;
    ++wakeUps;
    const TClockTick tick = clocks.Tick(t, false);
    if (tick.action == TClockAction::PassMove) break;
    ASSERT_TRUE(tick.labels.own) << t;
  }
  EXPECT_EQ(wakeUps, 31);
  EXPECT_EQ(t, 250 + 31000);
  // Mid-second, the wait is the rest of the second.
  EXPECT_EQ(clocks.MsUntilNextChange(t + 400), 600);
}

// Mode 2, 5:00 each: only the clock of the player to move runs; "cas" puts
// the opponent's clock at the opponent's own count.
TEST(ClocksTest, GameLimitRunsTheClockOfThePlayerToMove) {
  TClocks clocks;
  clocks.Start(2, 300, true, 0);
  EXPECT_EQ(clocks.OwnLabel(), "05:00");
  EXPECT_EQ(clocks.OpponentLabel(), "05:00");

  const TClockTick first = clocks.Tick(1000, false);
  EXPECT_TRUE(first.labels.own);
  EXPECT_FALSE(first.labels.opponent);
  clocks.Tick(10000, false);
  EXPECT_EQ(clocks.OwnLabel(), "04:50");
  clocks.OwnMoveMade(10400);
  EXPECT_EQ(clocks.OwnSecondsLeft(10400), 290);  // what "cas" carries
  EXPECT_EQ(clocks.OwnSecondsLeft(60000), 290);  // stopped on the opponent's turn

  clocks.Tick(25400, false);
  EXPECT_EQ(clocks.OwnLabel(), "04:50");
  EXPECT_EQ(clocks.OpponentLabel(), "04:45");
  clocks.OpponentMoveArrived(30000);
  EXPECT_EQ(clocks.OpponentLabel(), "04:41");  // 19.6 s used, shown rounded up

  // The opponent counted 4:38 on its side: its count wins.
  const TClockLabelsChanged corrected = clocks.OpponentClockReceived(278, 30200);
  EXPECT_TRUE(corrected.opponent);
  EXPECT_FALSE(corrected.own);
  EXPECT_EQ(clocks.OpponentLabel(), "04:38");
  EXPECT_EQ(clocks.OpponentSecondsLeft(90000), 278);  // not running on the own turn

  // The own clock goes on from where it stopped.
  clocks.Tick(35400, false);
  EXPECT_EQ(clocks.OwnLabel(), "04:45");
}

TEST(ClocksTest, GameLimitOwnTimeOutLosesOnTime) {
  for (const bool ownWhite : {true, false}) {
    TClocks clocks;
    clocks.Start(2, 300, ownWhite, 0);
    if (!ownWhite) {
      clocks.Tick(40000, false);
      clocks.OpponentMoveArrived(40000);
    }
    const int64_t out = (ownWhite ? 0 : 40000) + 301000;
    EXPECT_EQ(clocks.Tick(out - 1, false).action, TClockAction::None);
    EXPECT_EQ(clocks.OwnLabel(), "00:00");
    const TClockTick lost = clocks.Tick(out, true);
    EXPECT_EQ(lost.action, TClockAction::LoseOnTime);
    EXPECT_FALSE(clocks.Running());
    EXPECT_EQ(ClockActionMessage(lost.action, ownWhite), TGameMessage{TMsgTimeLost{ownWhite}});
    EXPECT_EQ(clocks.Tick(out + 1000, false).action, TClockAction::None);
  }
}

// When the opponent's clock reaches zero here, nothing is decided: the
// opponent's program decides. The clocks keep running, so when the turn
// comes back the own clock counts on.
TEST(ClocksTest, GameLimitOpponentAtZeroWaitsAndTheOwnClockStillRuns) {
  TClocks clocks;
  clocks.Start(2, 300, false, 0);
  for (int64_t t = 1000; t <= 400000; t += 1000) {
    ASSERT_EQ(clocks.Tick(t, false).action, TClockAction::None) << t;
  }
  EXPECT_EQ(clocks.OpponentLabel(), "00:00");
  EXPECT_EQ(clocks.OwnLabel(), "05:00");
  EXPECT_TRUE(clocks.Running());
  EXPECT_FALSE(clocks.MsUntilNextChange(400000).has_value());

  // The opponent's move arrives after all (its own clock said otherwise).
  clocks.OpponentMoveArrived(400100);
  EXPECT_EQ(clocks.OpponentClockReceived(12, 400300).opponent, true);
  EXPECT_EQ(clocks.OpponentLabel(), "00:12");
  EXPECT_EQ(clocks.MsUntilNextChange(400100), 1000);
  clocks.Tick(401100, false);
  EXPECT_EQ(clocks.OwnLabel(), "04:59");
}

TEST(ClocksTest, ClockMessageIsIgnoredWithoutAGameLimit) {
  TClocks clocks;
  clocks.Start(1, 60, true, 0);
  EXPECT_FALSE(clocks.OpponentClockReceived(100, 10).Any());
  EXPECT_EQ(clocks.OpponentLabel(), "");
}

// Every way out of a game (an end, a disconnect, a load) stops the clocks:
// the values freeze, the labels keep their texts, no tick acts, until the
// next game starts them afresh.
TEST(ClocksTest, StopFreezesUntilTheNextStart) {
  TClocks clocks;
  clocks.Start(2, 300, true, 0);
  clocks.Tick(12000, false);
  clocks.Stop(12600);
  EXPECT_FALSE(clocks.Running());
  EXPECT_EQ(clocks.OwnSecondsLeft(999999), 288);
  for (int64_t t = 13000; t < 700000; t += 1000) {
    const TClockTick tick = clocks.Tick(t, false);
    ASSERT_EQ(tick.action, TClockAction::None);
    ASSERT_FALSE(tick.labels.Any());
  }
  EXPECT_EQ(clocks.OwnLabel(), "04:48");
  EXPECT_FALSE(clocks.OwnMoveMade(700000).Any());
  EXPECT_FALSE(clocks.MsUntilNextChange(700000).has_value());

  // A late "cas" after the end still brings the opponent's label in step.
  EXPECT_TRUE(clocks.OpponentClockReceived(299, 700100).opponent);
  EXPECT_EQ(clocks.OpponentLabel(), "04:59");
  EXPECT_EQ(clocks.OwnLabel(), "04:48");

  clocks.Start(1, 45, false, 800000);
  EXPECT_TRUE(clocks.Running());
  EXPECT_EQ(clocks.OwnLabel(), "00:45");
  EXPECT_EQ(clocks.OpponentLabel(), "");
}

// A lost link: each side notices it only after 4 s of silence, and its
// clocks go back to when it last heard the other. The labels show the frozen
// values at once, the same on both sides here, and the game goes on from them
// (the larger time left of the two sides, as a restored link decides) without
// a label jumping back.
TEST(ClocksTest, ALostLinkFreezesTheLabelsWhereThePeerWasLastHeard) {
  for (const uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int{mode});
    TClocks white;
    TClocks black;
    white.Start(mode, 300, true, 0);
    black.Start(mode, 300, false, 0);
    for (int64_t t = 1000; t <= 13800; t += 1000) {
      white.Tick(t, false);
      black.Tick(t, false);
    }
    // White last heard Black at 9.3 s and notices at 13.3 s; Black last
    // heard White at 9.8 s and notices at 13.8 s.
    EXPECT_EQ(white.OwnLabel(), "04:47");
    EXPECT_TRUE(white.Freeze(9300, 13300).own);
    EXPECT_TRUE(black.Freeze(9800, 13800).Any());
    const std::string& blacksCount = mode == 1 ? black.OwnLabel() : black.OpponentLabel();
    EXPECT_EQ(white.OwnLabel(), "04:51");
    EXPECT_EQ(blacksCount, "04:51");
    EXPECT_EQ(white.OwnMsLeft(99000), 290700);
    // Nothing runs while the link is down.
    EXPECT_FALSE(white.Tick(60000, false).labels.Any());
    EXPECT_FALSE(white.MsUntilNextChange(60000).has_value());

    // The game goes on from the larger of the two counts of White's clock.
    const int64_t whiteLeft =
        std::max(white.OwnMsLeft(70000), mode == 1 ? black.OwnMsLeft(70000) : black.OpponentMsLeft(70000));
    white.Continue(whiteLeft, 300000, true, 70000);
    black.Continue(mode == 1 ? whiteLeft : 300000, whiteLeft, false, 70000);
    EXPECT_EQ(white.OwnLabel(), "04:51");
    EXPECT_EQ(blacksCount, "04:51");
    EXPECT_EQ(white.Tick(71000, false).labels.own, true);
    EXPECT_EQ(white.OwnLabel(), "04:50");
  }
  // Stopped clocks have nothing to freeze.
  TClocks stopped;
  stopped.Start(2, 300, true, 0);
  stopped.Stop(5000);
  EXPECT_FALSE(stopped.Freeze(1000, 6000).Any());
  EXPECT_EQ(stopped.OwnSecondsLeft(6000), 295);
}

// Two programs' clocks, with messages that take 80 ms on the wire and "cas"
// 200 ms after each move: each side's own clock and the other side's count
// of it never differ by more than a second.
TEST(ClocksTest, TwoSidesShowTheSameGameClocksWithinASecond) {
  TClocks white;
  TClocks black;
  white.Start(2, 300, true, 0);
  black.Start(2, 300, false, 40);  // the start request reached Black later
  const int64_t wire = 80;
  int64_t t = 0;
  bool whiteToMove = true;
  const int thinking[] = {4200, 11800, 900, 27350, 15010, 3333, 60000, 45500};
  for (const int think : thinking) {
    TClocks& mover = whiteToMove ? white : black;
    TClocks& other = whiteToMove ? black : white;
    for (int64_t step = 0; step < think; step += 700) {
      t += 700;
      white.Tick(t, false);
      black.Tick(t, false);
      ASSERT_LE(std::abs(mover.OwnSecondsLeft(t) - other.OpponentSecondsLeft(t)), 1) << t;
    }
    mover.OwnMoveMade(t);
    other.OpponentMoveArrived(t + wire);
    other.OpponentClockReceived(mover.OwnSecondsLeft(t + 200), t + 200 + wire);
    t += 200 + wire;
    EXPECT_EQ(other.OpponentLabel(), mover.OwnLabel());
    whiteToMove = !whiteToMove;
  }
}

}  // namespace
