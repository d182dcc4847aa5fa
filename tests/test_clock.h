// A clock that stands still until the test moves it: what the code under
// test measures its timeouts on, so that a test reaches a two-second limit
// by moving the clock past it instead of waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/core/clock.h"

namespace host_test {

class TestClock final : public host::Clock {
 public:
  time_point now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_until(time_point until, const std::atomic<bool>& stopping) const override {
    std::unique_lock lock(mutex_);
    // The stop flag is no part of this clock: it is looked at between short waits.
    while (!stopping && now_ < until) moved_.wait_for(lock, std::chrono::milliseconds(5));
  }
  // Moves the clock on and wakes whoever sleeps on it.
  void advance(duration by) {
    {
      std::lock_guard lock(mutex_);
      now_ += by;
    }
    moved_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable moved_;
  time_point now_{std::chrono::hours(1)};
};

// Polls `done` every two milliseconds of real time, moving `clock` on by
// `step` before each poll, for at most five seconds of real time (so the
// clock runs about `step` / 2 ms times faster than real time while the
// test waits on it). True once `done` held.
template <typename F>
bool eventually_on(TestClock& clock, F done, TestClock::duration step = std::chrono::milliseconds(20)) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    clock.advance(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace host_test
