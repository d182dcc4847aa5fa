#include "host/live/clicks.h"

#include <algorithm>
#include <cmath>

namespace host::live {

namespace {

// Repeat rectangles: the first repeat a third of a second after the press,
// then every second update (9 a second at 18 updates per second). The trim
// switches' spring-back (10 clock counts) outlasts the interval, so a held
// switch stays deflected.
constexpr uint64_t kFirstRepeatAfter = 6;
constexpr uint64_t kRepeatEvery = 2;
// A hold that hears nothing from its page for this long ends by itself (the
// page sends "hold" every quarter of a second while the button is down).
constexpr double kHoldTimeoutSeconds = 1.5;

}  // namespace

void Clicks::mouse(Host& host, Renderer& renderer, const PanelWindow& window, const Command& c,
                   uint64_t frame) {
  auto held =
      std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.pointer == c.pointer; });
  if (c.action == MouseAction::kRelease) {
    if (held != holds_.end()) holds_.erase(held);
    return;
  }
  const auto timeout = uint64_t(std::ceil(kHoldTimeoutSeconds * rate_));
  if (c.action == MouseAction::kHold) {
    if (held != holds_.end()) held->expires = frame + timeout;
    return;
  }
  if (held != holds_.end()) holds_.erase(held);  // a new press replaces a hold that lost its release
  // The top-most gauge in drawing order with a child rectangle at the point.
  const auto hit = hit_panel(host, renderer, window, c.x, c.y);
  if (!hit) return;
  host.click_at(*hit->gauge, hit->x, hit->y);
  if ((hit->gauge->children[size_t(hit->rect - 1)]->mouse_flags & kMouseRepeat) != 0)
    holds_.push_back({c.pointer, hit->gauge, hit->x, hit->y, frame + kFirstRepeatAfter, frame + timeout});
}

void Clicks::end_holds(const Gauge& gauge) {
  std::erase_if(holds_, [&](const Hold& h) { return h.gauge == &gauge; });
}

void Clicks::repeat(Host& host, uint64_t frame) {
  std::erase_if(holds_, [&](const Hold& h) { return frame >= h.expires; });
  for (Hold& h : holds_) {
    if (frame < h.next_repeat) continue;
    host.click_at(*h.gauge, h.x, h.y);
    h.next_repeat = frame + kRepeatEvery;
  }
}

}  // namespace host::live
