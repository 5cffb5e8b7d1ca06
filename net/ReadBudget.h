// How much a connected peer may make this side read: a few hundred reads and
// some hundreds of kilobytes a second, far beyond what chat, moves and
// typing notices take. A peer that sends more (a flood of records or typing
// notices) is read on the dispatcher's beat alone until the second is over;
// what waits meanwhile stays in the socket, and the system slows the sender.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class TReadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kReadsPerSecond = 200;
  static constexpr std::uint64_t kBytesPerSecond = 256 * 1024;

  // Whether a read as soon as bytes arrive is still within the budget.
  bool Allows(Clock::time_point now) {
    Roll(now);
    return reads_ < kReadsPerSecond && bytes_ < kBytesPerSecond;
  }
  // A read took `bytes`.
  void Took(std::uint64_t bytes, Clock::time_point now) {
    Roll(now);
    ++reads_;
    bytes_ += bytes;
  }

 private:
  void Roll(Clock::time_point now) {
    if (now - since_ < std::chrono::seconds(1) && now >= since_) return;
    since_ = now;
    reads_ = 0;
    bytes_ = 0;
  }

  Clock::time_point since_{};
  std::size_t reads_ = 0;
  std::uint64_t bytes_ = 0;
};
