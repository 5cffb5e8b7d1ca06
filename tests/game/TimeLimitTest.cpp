// The corrections of a typed time limit under each kind of limit.
#include "game/TimeLimit.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeLimitTest, CorrectsTheTypedLimitForItsKind) {
  const struct {
    uint8_t mode;
    const char* minutes;
    const char* seconds;
    std::optional<TTimeLimit> limit;
  } cases[] = {
      // Every move: at least 0:30.
      {1, "0", "10", TTimeLimit{0, 30}},
      {1, "0", "45", TTimeLimit{0, 45}},
      {1, "0", "75", TTimeLimit{0, 59}},
      {1, "0", "30", TTimeLimit{0, 30}},
      {1, "0", "29", TTimeLimit{0, 30}},
      {1, "1", "0", TTimeLimit{1, 0}},
      {1, "1", "", TTimeLimit{1, 0}},
      {1, "1", "x", TTimeLimit{1, 0}},
      {1, "2", "-5", TTimeLimit{2, 0}},
      {1, "200", "10", TTimeLimit{119, 10}},
      {1, "120", "59", TTimeLimit{119, 59}},
      {1, "-5", "10", TTimeLimit{0, 30}},  // negative minutes count as 0
      {1, "-5", "40", TTimeLimit{0, 40}},
      {1, "", "40", TTimeLimit{0, 40}},
      {1, "", "", TTimeLimit{0, 30}},
      {1, "+3", "07", TTimeLimit{3, 7}},
      // All moves: at least 5:00.
      {2, "3", "30", TTimeLimit{5, 0}},
      {2, "5", "0", TTimeLimit{5, 0}},
      {2, "200", "0", TTimeLimit{119, 0}},
      {2, "10", "75", TTimeLimit{10, 59}},
      {2, "10", "", TTimeLimit{10, 0}},
      {2, "10", "-1", TTimeLimit{10, 0}},
      {2, "", "30", TTimeLimit{5, 0}},
      {2, "-7", "30", TTimeLimit{5, 0}},
      {2, "1 ", "30", TTimeLimit{5, 0}},
      // No limit: nothing corrected, only numbers in range taken.
      {0, "3", "7", TTimeLimit{3, 7}},
      {0, "0", "0", TTimeLimit{0, 0}},
      {0, "200", "0", std::nullopt},
      {0, "5", "", std::nullopt},
      {0, "-1", "0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckTimeLimit(c.mode, c.minutes, c.seconds), c.limit)
        << "mode " << int{c.mode} << ", \"" << c.minutes << "\" : \"" << c.seconds << "\"";
  }
}

}  // namespace
