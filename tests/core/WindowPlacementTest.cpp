/*
 * Checks where a window opens, given the place kept from the last run, if any, and the screens
 * present now. Each case passes through PlaceWindow with the same designed size, minimum and
 * frame. Sizes are without the frame, but fitting and centring count it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/WindowPlacement.h"

namespace {

// A 1366 x 768 laptop screen with a 40-pixel panel at the bottom, and a
// 1920 x 1080 screen to its right whose top edge lies 100 pixels higher.
const TWindowRect kLaptop{0, 0, 1366, 728};
// The negative top edge catches code that takes 0 as the top of every screen.
const TWindowRect kWide{1366, -100, 1920, 1080};
constexpr TWindowSize kDesigned{896, 542};
constexpr TWindowSize kMinimum{762, 461};
// Added to the window's size when fitting: 896 x 542 takes up 898 x 572. Centred on the laptop
// that gives x = (1366 - 898) / 2 = 234 and y = (728 - 572) / 2 = 78.
constexpr TWindowSize kFrame{2, 30};

// A kept corner without a kept size, as a file of an older version has it.
TKeptPlace Corner(std::optional<int32_t> x, std::optional<int32_t> y) {
  return {x, y, std::nullopt, std::nullopt};
}

TEST(WindowPlacement, KeptPlacesComeOntoAScreen) {
  // The first screen listed is the primary and takes windows with no kept place; otherwise list
  // order doesn't matter. A window at 1300, 1200 wide, has only 66 pixels on the laptop, so it
  // moves to the wide screen's edge at 1366.
  const struct {
    const char* name;
    TKeptPlace kept;
    std::vector<TWindowRect> screens;
    TWindowRect expected;
  } cases[] = {
      {"first start: designed size, centred", {}, {kLaptop}, {234, 78, 896, 542}},
      {"first start on the primary of two", {}, {kWide, kLaptop}, {1877, 154, 896, 542}},
      {"first start on a small screen: shrunk, centred", {}, {{0, 0, 800, 600}}, {0, 14, 798, 542}},
      {"kept place fully on the screen stays", {300, 40, 1000, 600}, {kLaptop}, {300, 40, 1000, 600}},
      {"only x kept: y centred", Corner(300, std::nullopt), {kLaptop}, {300, 78, 896, 542}},
      {"kept on a wider screen: moved in at the right", Corner(1200, 139), {kLaptop}, {468, 139, 896, 542}},
      {"far right of every screen: nearest one", Corner(9000, 200), {kLaptop, kWide}, {2388, 200, 896, 542}},
      {"above every screen: moved down", Corner(100, -900), {kLaptop, kWide}, {100, 0, 896, 542}},
      {"left of every screen", Corner(-3000, 50), {kWide, kLaptop}, {0, 50, 896, 542}},
      {"mostly on the second screen stays there",
       {1300, 0, 1200, 800},
       {kLaptop, kWide},
       {1366, 0, 1200, 800}},
      {"kept size larger than the screen: shrunk to it", {10, 10, 2000, 1200}, {kLaptop}, {0, 0, 1364, 698}},
      {"kept size below the minimum: the minimum", {10, 10, 100, 100}, {kLaptop}, {10, 10, 762, 461}},
      {"screen below the minimum: the minimum at its corner",
       Corner(50, 50),
       {{0, 0, 640, 480}},
       {0, 0, 762, 461}},
      {"no screen: kept as it is", {-20, 30, 900, 560}, {}, {-20, 30, 900, 560}},
  };
  for (const auto& c : cases) {
    const TWindowRect r = PlaceWindow(c.kept, c.screens, kDesigned, kMinimum, kFrame);
    EXPECT_EQ(r, c.expected) << c.name << ": got " << r.x << ", " << r.y << " " << r.width << " x "
                             << r.height;
  }
}

}  // namespace
