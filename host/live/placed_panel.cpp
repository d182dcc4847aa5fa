// The panel's places, measured at the start and again for a module swapped in.
#include "host/live/placed_panel.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "support/text/cp1252.h"

namespace host::live {

PlacedPanel::PlacedPanel(Host& host, Layout layout, Renderer& renderer)
    : renderer_(renderer), layout_(std::move(layout)) {
  place_gauges(host);
}

PlacedGauge PlacedPanel::place(int id) const {
  std::lock_guard lock(mutex_);
  return places_.at(size_t(id));
}

uint64_t PlacedPanel::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

bool PlacedPanel::has_module(const std::string& module) const {
  std::lock_guard lock(mutex_);
  for (size_t id = 0; id < places_.size(); ++id) {
    if (places_[id].module == module && gauges_[id] != nullptr) return true;
  }
  return false;
}

std::vector<size_t> PlacedPanel::places_of(const Gauge& gauge) const {
  std::vector<size_t> placed;
  for (size_t id = 0; id < places_.size(); ++id) {
    if (gauges_[id] == &gauge) placed.push_back(id);
  }
  return placed;
}

std::vector<PlacedGauge> PlacedPanel::measured(const std::vector<size_t>& ids, Gauge& next) const {
  PictureBudget budget;
  auto own_window = [&](size_t id) { return size_t(places_[id].window) >= layout_windows_; };
  for (size_t id = 0; id < places_.size(); ++id) {
    if (!own_window(id) && std::find(ids.begin(), ids.end(), id) == ids.end())
      budget.take(places_[id].width, places_[id].height);
  }
  std::vector<PlacedGauge> measured;
  for (const size_t id : ids) {
    PlacedGauge place = places_[id];
    PictureBudget alone;
    measure(place, placements_[id], next, own_window(id) ? alone : budget);
    measured.push_back(std::move(place));
  }
  return measured;
}

void PlacedPanel::replace(const std::vector<size_t>& ids, std::vector<PlacedGauge> measured) {
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < ids.size(); ++i) places_[ids[i]] = std::move(measured[i]);
    ++version_;
  }
  for (const size_t id : ids) {
    WindowInfo& window = windows_[size_t(places_[id].window)];
    window.pixels = drawn_pixels(window);
  }
}

// The placed gauge's size, tooltip and rectangles in window pixels for
// `gauge` placed by `p`; throws RenderError when it cannot be drawn.
void PlacedPanel::measure(PlacedGauge& place, const Placement& p, Gauge& gauge, PictureBudget& budget) const {
  const Size size = placed_size(renderer_, p, gauge, budget);
  const PlacedScale scale = placed_scale(p, renderer_.background_size(gauge));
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
double PlacedPanel::drawn_pixels(const WindowInfo& window) const {
  double placed_pixels = 0;
  for (const int id : window.places)
    placed_pixels += double(places_[size_t(id)].width) * places_[size_t(id)].height;
  return std::max(double(window.width) * window.height, placed_pixels);
}

void PlacedPanel::place_gauges(Host& host) {
  std::map<std::string, std::string> load_problems = load_windows(host, layout_, layout_.windows, &problems_);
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
      Gauge* gauge = host.gauge_named(p.module);
      if (gauge == nullptr) {
        place.problem = p.module + " is not built or cannot be loaded: " + load_problems[p.module];
      } else {
        try {
          measure(place, p, *gauge, budget);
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
      gauges_.push_back(gauge);
      placements_.push_back(p);
    }
    if (info.width == 0) info.width = right;
    if (info.height == 0) info.height = bottom;
    check_window(layout_.file, window, info.width, info.height);
    info.pixels = drawn_pixels(info);
    info.address = w == 0 ? "/" : "/window/" + std::to_string(w);
    windows_.push_back(std::move(info));
  }
  layout_windows_ = windows_.size();
  for (size_t id = 0, placed = places_.size(); id < placed; ++id) add_gauge_window(id);
}

// Placed gauge `id`'s own window: the gauge alone at its placed size, its
// corner at the window's, over its layout window's background. Its place
// is a copy of the gauge's, so that clicks, knobs, reloads and pictures go
// as on any window; the gauge is drawn for it only once a page shows it.
void PlacedPanel::add_gauge_window(size_t id) {
  const PlacedGauge of = places_[id];
  const size_t index = windows_.size();
  const WindowInfo& from = windows_[size_t(of.window)];
  // How many windows place the module, and which placement of it in its window this is.
  std::set<int> placed_in;
  int copy = 0;
  for (size_t other = 0; other < layout_windows_; ++other) {
    for (const int place : windows_[other].places) {
      if (places_[size_t(place)].module != of.module) continue;
      placed_in.insert(int(other));
      if (int(other) == of.window && size_t(place) <= id) ++copy;
    }
  }
  // An empty place shows why, in a box of its own size.
  const int width = of.problem.empty() ? of.width : 480, height = of.problem.empty() ? of.height : 160;

  PanelWindow window;
  window.section = layout_.windows[size_t(of.window)].section;
  window.title = of.module;
  window.width = width;
  window.height = height;
  std::copy(from.background, from.background + 3, window.background);
  Placement p = placements_[id];
  p.x = p.y = 0;
  window.gauges = {p};
  layout_.windows.push_back(window);

  WindowInfo info{int(index), of.module, width, height, {}, {int(places_.size())}};
  std::copy(from.background, from.background + 3, info.background);
  info.gauge = int(id);
  info.from_window = of.window;
  info.copy = copy;
  info.address = "/gauge/" + of.module;
  if (placed_in.size() > 1 || copy > 1) info.address += "?window=" + std::to_string(of.window);
  if (copy > 1) info.address += "&copy=" + std::to_string(copy);

  PlacedGauge alone = of;
  alone.id = int(places_.size());
  alone.window = int(index);
  alone.x = alone.y = 0;
  for (RectInfo& r : alone.rects) r.x -= of.x, r.y -= of.y;
  places_.push_back(std::move(alone));
  gauges_.push_back(gauges_[id]);
  placements_.push_back(p);
  info.pixels = drawn_pixels(info);
  windows_.push_back(std::move(info));
}

}  // namespace host::live
