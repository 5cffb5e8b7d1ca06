// The check of a typed time limit: what each kind of limit takes, and what it
// refuses (with the field at fault) instead of changing it.
#include "game/TimeLimit.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeLimitTest, TakesWhatIsInRangeAndRefusesTheRest) {
  constexpr TLimitFault kMinutes = TLimitFault::Minutes;
  constexpr TLimitFault kSeconds = TLimitFault::Seconds;
  constexpr TLimitFault kRange = TLimitFault::Range;
  const struct {
    uint8_t mode;
    const char* minutes;
    const char* seconds;
    TLimitCheck check;
  } cases[] = {
      // Every move: 0:30 to 119:59.
      {1, "0", "30", {TTimeLimit{0, 30}}},
      {1, "0", "29", {std::nullopt, kRange}},
      {1, "0", "10", {std::nullopt, kRange}},
      {1, "0", "0", {std::nullopt, kRange}},
      {1, "1", "0", {TTimeLimit{1, 0}}},
      {1, "1", "", {TTimeLimit{1, 0}}},  // an empty field is 0
      {1, "", "45", {TTimeLimit{0, 45}}},
      {1, " 2 ", "07", {TTimeLimit{2, 7}}},
      {1, "119", "59", {TTimeLimit{119, 59}}},
      {1, "120", "0", {std::nullopt, kMinutes}},
      {1, "200", "10", {std::nullopt, kMinutes}},
      {1, "5", "60", {std::nullopt, kSeconds}},
      {1, "5", "75", {std::nullopt, kSeconds}},
      {1, "-5", "40", {std::nullopt, kMinutes}},
      {1, "+3", "0", {std::nullopt, kMinutes}},
      {1, "1", "x", {std::nullopt, kSeconds}},
      {1, "1 0", "0", {std::nullopt, kMinutes}},
      {1, "1000", "0", {std::nullopt, kMinutes}},
      // All moves: 5:00 to 119:59.
      {2, "5", "0", {TTimeLimit{5, 0}}},
      {2, "4", "59", {std::nullopt, kRange}},
      {2, "1", "0", {std::nullopt, kRange}},  // a minute for the whole game is no game limit
      {2, "3", "30", {std::nullopt, kRange}},
      {2, "", "", {std::nullopt, kRange}},
      {2, "10", "", {TTimeLimit{10, 0}}},
      {2, "119", "59", {TTimeLimit{119, 59}}},
      {2, "200", "0", {std::nullopt, kMinutes}},
      {2, "10", "75", {std::nullopt, kSeconds}},
      {2, "10", "-1", {std::nullopt, kSeconds}},
      {2, "abc", "0", {std::nullopt, kMinutes}},
      // Minutes are looked at first.
      {2, "x", "x", {std::nullopt, kMinutes}},
      // No limit: nothing to check.
      {0, "3", "7", {}},
      {0, "x", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckTimeLimit(c.mode, c.minutes, c.seconds), c.check)
        << "mode " << int{c.mode} << ", \"" << c.minutes << "\" : \"" << c.seconds << "\"";
  }
}

TEST(TimeLimitTest, RangesAndDurationsAsShown) {
  EXPECT_EQ(LimitRangeText(1), "0:30 \u2013 119:59");
  EXPECT_EQ(LimitRangeText(2), "5:00 \u2013 119:59");
  const struct {
    int seconds;
    const char* text;
  } durations[] = {{30, "30 s"}, {600, "10 min"}, {90, "1 min 30 s"}, {7199, "119 min 59 s"}};
  for (const auto& d : durations) EXPECT_EQ(LimitDurationText(d.seconds), d.text) << d.seconds;
}

}  // namespace
