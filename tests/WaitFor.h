// The tests' one wait: looks at a condition until it holds or a limit has
// passed, and tells which. A test waits for what it expects to happen (a
// message arrived, a state reached, a signal fired), never for a fixed time.
//
// In a program with Qt (the window and widget tests) the wait runs the event
// loop meanwhile, sleeping only while nothing happens; a short beat wakes it
// to look again at a condition that another thread makes true (a worker
// that has connected). Without Qt (the library tests) the condition is made
// true by other threads, and the wait looks again every millisecond.
#pragma once

#include <chrono>
#include <functional>

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#else
#include <thread>
#endif

namespace test_wait {

inline constexpr std::chrono::milliseconds kDefaultLimit{5000};

// True once `done` holds; false when it still does not after `limit`.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kDefaultLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
#ifdef QT_CORE_LIB
  QTimer beat;
  beat.start(1);
#endif
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
#ifdef QT_CORE_LIB
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Objects deleted later go now: no event loop of a lower level runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
  }
  return true;
}

}  // namespace test_wait
