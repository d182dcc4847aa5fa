// The time the server's deadlines are measured on: the steady clock, or one
// a test hands in so that a deadline passes without waiting for it.
#pragma once

#include <chrono>
#include <functional>

namespace host::live {

using ServerTime = std::chrono::steady_clock::time_point;
using ServerClock = std::function<ServerTime()>;

inline ServerTime steady_now() { return std::chrono::steady_clock::now(); }

}  // namespace host::live
