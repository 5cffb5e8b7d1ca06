#include "core/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

int64_t Overlap(int32_t begin1, int32_t length1, int32_t begin2, int32_t length2) {
  const int64_t begin = std::max<int64_t>(begin1, begin2);
  const int64_t end = std::min<int64_t>(int64_t{begin1} + length1, int64_t{begin2} + length2);
  return std::max<int64_t>(0, end - begin);
}

// How far apart two spans lie along one axis (0 when they touch or overlap).
int64_t Gap(int32_t begin1, int32_t length1, int32_t begin2, int32_t length2) {
  if (int64_t{begin1} + length1 <= begin2) return int64_t{begin2} - begin1 - length1;
  if (int64_t{begin2} + length2 <= begin1) return int64_t{begin1} - begin2 - length2;
  return 0;
}

// The screen the outer rectangle overlaps most; with no overlap, the nearest.
const TWindowRect& ScreenFor(const TWindowRect& outer, std::span<const TWindowRect> screens) {
  const TWindowRect* best = &screens.front();
  int64_t bestArea = -1;
  int64_t bestGap = INT64_MAX;
  for (const TWindowRect& screen : screens) {
    const int64_t area = Overlap(outer.x, outer.width, screen.x, screen.width) *
                         Overlap(outer.y, outer.height, screen.y, screen.height);
    const int64_t gap = Gap(outer.x, outer.width, screen.x, screen.width) +
                        Gap(outer.y, outer.height, screen.y, screen.height);
    if (area > bestArea || (area == 0 && bestArea == 0 && gap < bestGap)) {
      best = &screen;
      bestArea = area;
      bestGap = gap;
    }
  }
  return *best;
}

// The start of a span of `length` moved into [begin, begin + room) as little
// as it takes; a span longer than the room starts where the room does.
int32_t MoveInto(int32_t start, int32_t length, int32_t begin, int32_t room) {
  const int64_t last = int64_t{begin} + room - length;
  return static_cast<int32_t>(std::max<int64_t>(begin, std::min<int64_t>(start, last)));
}

}  // namespace

TWindowRect PlaceWindow(const TKeptPlace& kept, std::span<const TWindowRect> screens, TWindowSize designed,
                        TWindowSize minimum, TWindowSize frame) {
  TWindowRect inside{0, 0, std::max(kept.width.value_or(designed.width), minimum.width),
                     std::max(kept.height.value_or(designed.height), minimum.height)};
  if (screens.empty()) {
    inside.x = kept.x.value_or(0);
    inside.y = kept.y.value_or(0);
    return inside;
  }
  const auto centred = [](int32_t begin, int32_t room, int32_t length) {
    return static_cast<int32_t>(begin + (int64_t{room} - length) / 2);
  };
  const auto outer = [&] {
    return TWindowRect{inside.x, inside.y, inside.width + frame.width, inside.height + frame.height};
  };
  // The screen: the primary one on a first start, else the one the kept
  // place shows the window on (a missing corner centred on the primary).
  const TWindowRect& primary = screens.front();
  inside.x = kept.x.value_or(centred(primary.x, primary.width, inside.width + frame.width));
  inside.y = kept.y.value_or(centred(primary.y, primary.height, inside.height + frame.height));
  const TWindowRect& screen = kept.x || kept.y ? ScreenFor(outer(), screens) : primary;

  inside.width = std::max(std::min(inside.width, screen.width - frame.width), minimum.width);
  inside.height = std::max(std::min(inside.height, screen.height - frame.height), minimum.height);
  const TWindowRect fitted = outer();
  inside.x = kept.x ? MoveInto(fitted.x, fitted.width, screen.x, screen.width)
                    : std::max(screen.x, centred(screen.x, screen.width, fitted.width));
  inside.y = kept.y ? MoveInto(fitted.y, fitted.height, screen.y, screen.height)
                    : std::max(screen.y, centred(screen.y, screen.height, fitted.height));
  return inside;
}
