// The port mapper's life without a router: its end never waits for its
// thread, and the thread still finishes what it was doing.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/PortMapper.h"

namespace {

// The mapper's thread is held inside its log (the answer "no protocol to
// ask") while the mapper is destroyed: a destructor that waited for the
// thread would never return here.
TEST(PortMapper, DestructionLeavesTheBusyThreadToFinishOnItsOwn) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<std::string> lines;
  TPortMapper::TOptions options;
  options.natPmp = options.upnp = false;
  auto mapper = std::make_unique<TPortMapper>(
      [&, first = true](std::string_view category, std::string_view detail) mutable {
        if (std::exchange(first, false)) {
          entered.set_value();
          released.wait();
        }
        std::lock_guard lock(mutex);
        lines.push_back(std::string(category) + " " + std::string(detail));
      },
      options);
  mapper->Map(7000);
  entered.get_future().wait();
  mapper.reset();
  release.set_value();
  TPortMapper::FinishRemovals();
  std::lock_guard lock(mutex);
  EXPECT_EQ(lines, std::vector<std::string>{"portmap failed: no protocol to ask"});
}

}  // namespace
