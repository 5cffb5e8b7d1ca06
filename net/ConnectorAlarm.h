// When a waiting server has dropped so many connectors without a player
// that its player should hear of it: someone may be probing the port, or
// stopping the upgrade of the links that come.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

class TConnectorAlarm {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kAlarmCount = 4;  // more than a few
  static constexpr std::chrono::seconds kWindow{60};

  // Counts `dropped` connectors at `now`. Returns how many were dropped in
  // the last minute when that is kAlarmCount or more and the player has not
  // been told within the last minute; 0 otherwise.
  std::size_t Add(std::size_t dropped, Clock::time_point now) {
    for (std::size_t i = 0; i < dropped; ++i) times_.push_back(now);
    while (!times_.empty() && now - times_.front() >= kWindow) times_.pop_front();
    if (times_.size() < kAlarmCount || (told_ && now - *told_ < kWindow)) return 0;
    told_ = now;
    return times_.size();
  }

 private:
  std::deque<Clock::time_point> times_;
  std::optional<Clock::time_point> told_;
};
