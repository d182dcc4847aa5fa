// The session's side of replacing a module while the panel flies (panel
// serve --watch): a module file replaced in the gauges folder is swapped in
// at the next update, its layers measured and drawn again, and the pages and
// the log told.
#include <algorithm>

#include "live.h"
#include "render.h"

namespace host::live {

namespace {

constexpr size_t kNoticesKept = 20;

}  // namespace

LayerInfo Session::layer(int id) const {
  std::lock_guard lock(layers_mutex_);
  return layers_.at(size_t(id));
}

uint64_t Session::layout_version() const {
  std::lock_guard lock(layers_mutex_);
  return layout_version_;
}

void Session::reload_changed() {
  for (const std::string& path : watch_->changed(ModuleWatch::Clock::now())) {
    for (const auto& gauge : host_->gauges()) {
      if (gauge->path == path) reload(*gauge);
    }
  }
}

void Session::reload(Gauge& gauge) {
  const std::string name = gauge.name;
  std::vector<size_t> placed;  // its layers
  for (size_t id = 0; id < layers_.size(); ++id) {
    if (layer_gauges_[id] == &gauge) placed.push_back(id);
  }
  // Each of its layers measured for the new version, among the other layers
  // as they stand: a version that cannot be drawn is refused like a broken file.
  std::vector<LayerInfo> measured;
  auto measure = [&](Gauge& next) {
    measured.clear();
    PictureBudget budget;
    for (size_t id = 0; id < layers_.size(); ++id) {
      if (std::find(placed.begin(), placed.end(), id) == placed.end())
        budget.take(layers_[id].width, layers_[id].height);
    }
    for (const size_t id : placed) {
      LayerInfo layer = layers_[id];
      try {
        measure_layer(layer, placements_[id], next, budget);
      } catch (const RenderError& e) {
        throw LoadError(gauge.path + ": cannot be drawn: " + e.what());
      }
      measured.push_back(std::move(layer));
    }
  };
  // A knob held on it lets go first: no repeat reaches the old version or the new.
  let_go(gauge);
  try {
    host_->reload(gauge, measure);
  } catch (const std::exception& e) {
    tell(name, false, std::string(e.what()) + "; the running " + name + " stays");
    return;
  }
  {
    std::lock_guard lock(layers_mutex_);
    for (size_t i = 0; i < placed.size(); ++i) layers_[placed[i]] = std::move(measured[i]);
    ++layout_version_;
  }
  for (const size_t id : placed) {
    forget_picture(id);
    WindowInfo& window = windows_[size_t(layers_[id].window)];
    double layer_pixels = 0;
    for (const int other : window.layers)
      layer_pixels += double(layers_[size_t(other)].width) * layers_[size_t(other)].height;
    window.pixels = std::max(double(window.width) * window.height, layer_pixels);
  }
  tell(name, true, name + " reloaded from " + gauge.path);
}

void Session::tell(const std::string& module, bool reloaded, const std::string& message) {
  notices_.push_back({++notice_sequence_, module, reloaded, message});
  if (notices_.size() > kNoticesKept) notices_.erase(notices_.begin());
  if (log_ != nullptr) *log_ << "panel: " << message << std::endl;
}

}  // namespace host::live
