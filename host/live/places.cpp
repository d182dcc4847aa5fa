// The panel's places: every module of every window loaded once, in panel
// order, and each placement made a placed gauge of its window, with its
// size, tooltip, click rectangles in window pixels and knobs, or the reason
// its place stays empty.
#include <algorithm>
#include <cmath>

#include "host/live/session_parts.h"
#include "support/text/cp1252.h"

namespace host::live {

// The placed gauge's size, tooltip and rectangles in window pixels for
// `gauge` placed by `p`; throws RenderError when it cannot be drawn.
void Session::measure_place(PlacedGauge& place, const Placement& p, Gauge& gauge, PictureBudget& budget) {
  const Size size = placed_size(drawing_->renderer, p, gauge, budget);
  const PlacedScale scale = placed_scale(p, drawing_->renderer.background_size(gauge));
  place.width = size.width;
  place.height = size.height;
  place.tooltip = gauge.tooltip ? cp1252_to_utf8(gauge.tooltip) : "";
  place.rects.clear();
  for (const MouseRect* r : gauge.children) {
    place.rects.push_back(
        {int(std::lround(p.x + r->box.x * scale.x)), int(std::lround(p.y + r->box.y * scale.y)),
         int(std::lround(r->box.width * scale.x)), int(std::lround(r->box.height * scale.y)), r->cursor,
         r->mouse_flags, r->event_id});
  }
  place.knobs = find_knobs(gauge.children);
}

// What a window's drawing holds at scale 1: its own pixels, or its placed
// gauges' together where they overlap to more.
double Session::drawn_pixels(const WindowInfo& window) const {
  double placed_pixels = 0;
  for (const int id : window.places)
    placed_pixels += double(places_[size_t(id)].width) * places_[size_t(id)].height;
  return std::max(double(window.width) * window.height, placed_pixels);
}

void Session::place_gauges() {
  std::map<std::string, std::string> load_problems =
      load_windows(*host_, layout_, layout_.windows, &problems_);
  PictureBudget budget;  // for every window's placed gauges together
  for (size_t w = 0; w < layout_.windows.size(); ++w) {
    const PanelWindow& window = layout_.windows[w];
    WindowInfo info{int(w), window.title, window.width, window.height, {}, {}};
    std::copy(window.background, window.background + 3, info.background);
    int right = 1, bottom = 1;
    for (const Placement& p : window.gauges) {
      PlacedGauge place;
      place.id = int(places_.size());
      place.window = int(w);
      place.module = p.module;
      place.x = p.x;
      place.y = p.y;
      Gauge* gauge = host_->gauge_named(p.module);
      if (gauge == nullptr) {
        place.problem = p.module + " is not built or cannot be loaded: " + load_problems[p.module];
      } else {
        try {
          measure_place(place, p, *gauge, budget);
        } catch (const RenderError& e) {
          place.problem = std::string("cannot be drawn: ") + e.what();
          problems_.push_back(layout_.file + ":" + std::to_string(p.line) + ": " + p.module +
                              " left out: " + e.what());
          gauge = nullptr;
        }
      }
      right = std::max(right, p.x + place.width);
      bottom = std::max(bottom, p.y + place.height);
      info.places.push_back(place.id);
      places_.push_back(std::move(place));
      place_gauges_.push_back(gauge);
      placements_.push_back(p);
    }
    if (info.width == 0) info.width = right;
    if (info.height == 0) info.height = bottom;
    check_window(layout_.file, window, info.width, info.height);
    info.pixels = drawn_pixels(info);
    windows_.push_back(std::move(info));
  }
  drawing_->gauge_layers.resize(places_.size());
  drawing_->versions.assign(places_.size(), {});
  drawing_->scales.assign(windows_.size(), 1);
  drawing_->shown.assign(windows_.size(), false);
}

}  // namespace host::live
