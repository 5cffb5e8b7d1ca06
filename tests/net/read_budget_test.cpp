// The budget of reads a peer may cause: within it every read goes at once;
// beyond it nothing until the second is over, whichever limit was reached.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "net/ReadBudget.h"

namespace {

using namespace std::chrono_literals;
using Clock = TReadBudget::Clock;

TEST(ReadBudget, AFloodWaitsForTheNextSecond) {
  const struct {
    const char* what;
    std::size_t reads;
    std::uint64_t bytesEach;
    bool allowedAfter;
  } cases[] = {
      {"a lively game and chat", 50, 200, true},
      {"many small records (typing notices)", TReadBudget::kReadsPerSecond, 40, false},
      {"a few reads of the largest records", 4, TReadBudget::kBytesPerSecond / 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TReadBudget budget;
    const Clock::time_point start{100s};
    for (std::size_t i = 0; i < c.reads; ++i) {
      EXPECT_TRUE(budget.Allows(start + 1ms * i));
      budget.Took(c.bytesEach, start + 1ms * i);
    }
    EXPECT_EQ(budget.Allows(start + 999ms), c.allowedAfter);
    // The next second starts afresh.
    EXPECT_TRUE(budget.Allows(start + 1s + 1ms));
  }
}

}  // namespace
