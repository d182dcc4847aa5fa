// The session's side of replacing a module while the panel flies (panel
// serve --watch): a module file replaced in the gauges folder is read and
// copied on the preparer's thread, swapped in at the first update after,
// its placed gauges measured and drawn again, and the pages and the log told.
#include <algorithm>

#include "host/live/session_parts.h"

namespace host::live {

namespace {

constexpr size_t kNoticesKept = 20;

}  // namespace

PlacedGauge Session::place(int id) const {
  std::lock_guard lock(places_mutex_);
  return places_.at(size_t(id));
}

uint64_t Session::layout_version() const {
  std::lock_guard lock(places_mutex_);
  return layout_version_;
}

void Session::reload_changed() {
  for (const std::string& path : watch_->changed(ModuleWatch::Clock::now())) preparer_->prepare(path);
  for (ModulePreparer::Done& done : preparer_->take_done()) {
    // Each module is loaded once, so one gauge has the file.
    const auto& gauges = host_->gauges();
    const auto gauge =
        std::find_if(gauges.begin(), gauges.end(), [&](const auto& g) { return g->path == done.path; });
    if (gauge == gauges.end()) continue;
    if (!done.error.empty())
      post_notice((*gauge)->name, false, done.error + "; the running " + (*gauge)->name + " stays");
    else
      reload(**gauge, std::move(done.module));
  }
}

void Session::reload(Gauge& gauge, PreparedModule prepared) {
  const std::string name = gauge.name;
  std::vector<size_t> placed;  // where it is placed
  for (size_t id = 0; id < places_.size(); ++id) {
    if (place_gauges_[id] == &gauge) placed.push_back(id);
  }
  // Each of its places measured for the new version, among the other placed
  // gauges as they stand: a version that cannot be drawn is refused like a
  // broken file.
  std::vector<PlacedGauge> measured;
  auto measure = [&](Gauge& next) {
    measured.clear();
    // The layout's places share the panel's budget; a gauge's own window
    // holds it alone.
    PictureBudget budget;
    auto own_window = [&](size_t id) { return size_t(places_[id].window) >= layout_windows_; };
    for (size_t id = 0; id < places_.size(); ++id) {
      if (!own_window(id) && std::find(placed.begin(), placed.end(), id) == placed.end())
        budget.take(places_[id].width, places_[id].height);
    }
    for (const size_t id : placed) {
      PlacedGauge place = places_[id];
      PictureBudget alone;
      try {
        measure_place(place, placements_[id], next, own_window(id) ? alone : budget);
      } catch (const RenderError& e) {
        throw LoadError(gauge.path + ": cannot be drawn: " + e.what());
      }
      measured.push_back(std::move(place));
    }
  };
  // A knob held on it lets go first: no repeat reaches the old version or the new.
  end_holds(gauge);
  try {
    host_->reload(gauge, std::move(prepared), measure);
  } catch (const std::exception& e) {
    post_notice(name, false, std::string(e.what()) + "; the running " + name + " stays");
    return;
  }
  {
    std::lock_guard lock(places_mutex_);
    for (size_t i = 0; i < placed.size(); ++i) places_[placed[i]] = std::move(measured[i]);
    ++layout_version_;
  }
  for (const size_t id : placed) {
    forget_picture(id);
    WindowInfo& window = windows_[size_t(places_[id].window)];
    window.pixels = drawn_pixels(window);
  }
  post_notice(name, true, name + " reloaded from " + gauge.path);
}

void Session::post_notice(const std::string& module, bool reloaded, const std::string& message) {
  notices_.push_back({++notice_sequence_, module, reloaded, message});
  if (notices_.size() > kNoticesKept) notices_.erase(notices_.begin());
  if (log_ != nullptr) *log_ << "panel: " << message << std::endl;
}

}  // namespace host::live
