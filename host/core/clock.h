// The time that the host's timeouts are measured on: the steady clock, or a
// clock of a test's own that moves only when the test moves it, so that a
// test of a two-second limit need not wait two seconds. Whoever takes a
// Clock reads the time and waits on it through this interface alone.
#pragma once

#include <atomic>
#include <chrono>

namespace host {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  virtual time_point now() const = 0;
  // Returns once now() has reached `until`, or sooner once `stopping` is
  // set; the flag is looked at every few milliseconds of real time.
  virtual void sleep_until(time_point until, const std::atomic<bool>& stopping) const = 0;

  void sleep_for(duration length, const std::atomic<bool>& stopping) const {
    sleep_until(now() + length, stopping);
  }
};

// std::chrono::steady_clock, one for the process.
const Clock& steady_clock();

}  // namespace host
