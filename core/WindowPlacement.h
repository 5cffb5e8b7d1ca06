// Where the main window goes at start: the place kept in the settings file,
// brought onto a screen that is there now, or, on a first start, the
// designed size centred on the primary screen. Plain rectangles in the
// screen's coordinates, so that the decision is tested without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct TWindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const TWindowRect&, const TWindowRect&) = default;
};

struct TWindowSize {
  int32_t width = 0;
  int32_t height = 0;
};

// What the settings file kept of the window: the top-left corner of its
// frame and the size of its inside; any of them may be missing.
struct TKeptPlace {
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  std::optional<int32_t> width;
  std::optional<int32_t> height;
};

// The window's inside: its size and the position of its frame. `screens`
// are the available areas of the screens (without panels), the primary
// first; `frame` is what the frame adds to the inside's width and height. A
// kept size is taken as it is (at least `minimum`), a missing one is
// `designed`. Without a kept corner the window goes on the primary screen;
// with one, on the screen it overlaps most or, overlapping none, on the
// nearest one. There it is shrunk to the screen (never below `minimum`) and
// lies wholly on it: a kept coordinate moved in as little as it takes, a
// missing one centring the window.
TWindowRect PlaceWindow(const TKeptPlace& kept, std::span<const TWindowRect> screens, TWindowSize designed,
                        TWindowSize minimum, TWindowSize frame);
