// What the pages hand in: clicks, held buttons and the bar's commands,
// queued by any thread and carried out by the cycle thread at the start of
// the next update.
#include <algorithm>
#include <cmath>

#include "host/live/session_parts.h"

namespace host::live {

namespace {

// Repeat rectangles: the first repeat a third of a second after the press,
// then every second update (9 a second at 18 updates per second), so that a
// single click on a knob moves it one step and a held one keeps turning. The
// trim switches' spring-back (10 clock counts) outlasts the interval, so a
// held switch stays deflected.
constexpr uint64_t kFirstRepeatAfter = 6;
constexpr uint64_t kRepeatEvery = 2;
// A hold that hears nothing from its page for this long ends by itself (the
// page sends "hold" every quarter of a second while the button is down).
constexpr double kHoldTimeoutSeconds = 1.5;
// A flood of clicks waits for the next update; past this many, clicks are dropped.
constexpr size_t kCommandsQueued = 256;

}  // namespace

void Session::take_commands() {
  std::vector<Command> commands;
  {
    std::lock_guard lock(commands_mutex_);
    commands.swap(commands_);
  }
  for (const Command& c : commands) {
    switch (c.kind) {
      case Command::kMouse: click(c); break;
      case Command::kPause: paused_ = c.flag; break;
      case Command::kRestart:
        source_->restart(*host_);
        disconnect_alert_.reset();  // the autopilot starts afresh with the flight, unheard
        break;
      case Command::kPower: power_ = c.flag; break;
      case Command::kSpeed: speed_ = c.number; break;
      case Command::kKeyEvent: host_->on_key_event(c.event, c.value); break;
    }
  }
}

void Session::click(const Command& c) {
  auto held =
      std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.pointer == c.pointer; });
  if (c.action == MouseAction::kRelease) {
    if (held != holds_.end()) holds_.erase(held);
    return;
  }
  const auto timeout = uint64_t(std::ceil(kHoldTimeoutSeconds * rate_));
  if (c.action == MouseAction::kHold) {
    if (held != holds_.end()) held->expires = frame_ + timeout;
    return;
  }
  if (held != holds_.end()) holds_.erase(held);  // a new press replaces a hold that lost its release
  // The top-most gauge in drawing order with a child rectangle at the point.
  const auto hit = hit_panel(*host_, drawing_->renderer, layout_.windows[size_t(c.window)], c.x, c.y);
  if (!hit) return;
  host_->click_at(*hit->gauge, hit->x, hit->y);
  if ((hit->gauge->children[size_t(hit->rect - 1)]->mouse_flags & kMouseRepeat) != 0)
    holds_.push_back({c.pointer, hit->gauge, hit->x, hit->y, frame_ + kFirstRepeatAfter, frame_ + timeout});
}

void Session::end_holds(const Gauge& gauge) {
  std::erase_if(holds_, [&](const Hold& h) { return h.gauge == &gauge; });
}

void Session::repeat_holds() {
  std::erase_if(holds_, [&](const Hold& h) { return frame_ >= h.expires; });
  for (Hold& h : holds_) {
    if (frame_ < h.next_repeat) continue;
    host_->click_at(*h.gauge, h.x, h.y);
    h.next_repeat = frame_ + kRepeatEvery;
  }
}

bool Session::mouse(int window, double x, double y, MouseAction action, int pointer) {
  if (window < 0 || size_t(window) >= windows_.size() || !std::isfinite(x) || !std::isfinite(y)) return false;
  std::lock_guard lock(commands_mutex_);
  if (commands_.size() >= kCommandsQueued) return true;
  Command c{Command::kMouse};
  c.window = window;
  c.x = x;
  c.y = y;
  c.action = action;
  c.pointer = pointer;
  commands_.push_back(c);
  return true;
}

void Session::pause(bool paused) {
  std::lock_guard lock(commands_mutex_);
  Command c{Command::kPause};
  c.flag = paused;
  commands_.push_back(c);
}

void Session::key_event(uint32_t id, int32_t value) {
  std::lock_guard lock(commands_mutex_);
  if (commands_.size() >= kCommandsQueued) return;  // as a flood of clicks
  Command c{Command::kKeyEvent};
  c.event = id;
  c.value = value;
  commands_.push_back(c);
}

void Session::restart() {
  std::lock_guard lock(commands_mutex_);
  commands_.push_back(Command{Command::kRestart});
}

void Session::power(bool on) {
  std::lock_guard lock(commands_mutex_);
  Command c{Command::kPower};
  c.flag = on;
  commands_.push_back(c);
}

bool Session::speed(double factor) {
  if (!(factor >= 0.1 && factor <= 64)) return false;
  std::lock_guard lock(commands_mutex_);
  Command c{Command::kSpeed};
  c.number = factor;
  commands_.push_back(c);
  return true;
}

}  // namespace host::live
