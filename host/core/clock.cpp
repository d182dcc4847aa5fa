#include "host/core/clock.h"

#include <algorithm>
#include <thread>

namespace host {

namespace {

class SteadyClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  void sleep_until(time_point until, const std::atomic<bool>& stopping) const override {
    // Short naps, so that a stop is seen within one.
    constexpr auto kNap = std::chrono::milliseconds(20);
    for (auto at = now(); !stopping && at < until; at = now())
      std::this_thread::sleep_for(std::min<duration>(kNap, until - at));
  }
};

}  // namespace

const Clock& steady_clock() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace host
