// The gauges' pictures at the scales the pages ask for: each drawn again
// where it changed, and handed out whole or as a patch.
#include <algorithm>
#include <cmath>

#include "host/live/session_parts.h"

namespace host::live {

namespace {

// Where a gauge's picture lies in its window drawn at `scale`: the whole
// pixels round the placed gauge, so that the picture's pixels are the
// window's own and a page showing the window at that scale shows each one
// on one pixel of its screen.
struct Geometry {
  int left, top, width, height;
  double x, y;  // the gauge's top left corner in the picture
};

Geometry geometry(const Placement& p, Size size, PlacedScale placed, double scale) {
  const double left = std::floor(p.x * scale), top = std::floor(p.y * scale);
  const double right = std::ceil((p.x + size.width * placed.x) * scale);
  const double bottom = std::ceil((p.y + size.height * placed.y) * scale);
  return {int(left), int(top), int(right - left), int(bottom - top), p.x * scale - left, p.y * scale - top};
}

}  // namespace

double drawn_scale(double pixels, double wanted, double most) {
  const double scale =
      std::min(std::clamp(wanted, kMinDrawnScale, most), std::sqrt(kMaxPanelPixels / std::max(1.0, pixels)));
  return std::max(scale, kMinDrawnScale);
}

// Each shown window's gauges' pictures are brought up to date (only where
// something in them changed); a picture that came out the same as the last
// one is not sent again, and one that changed in part goes out as a patch of
// the pieces that changed (a page that has the picture before draws them in
// place), the whole picture being encoded only for a page that needs it. A
// window no page shows costs nothing: its layers keep what they last drew,
// and the first update a page shows it again draws what changed since.
void Session::draw_pictures(Snapshot& next) {
  Drawing& d = *drawing_;
  rescale_windows();
  next.views = d.views;
  for (const PlacedGauge& place : places_) {
    const size_t id = size_t(place.id);
    Gauge* gauge = place_gauges_[id];
    if (gauge == nullptr || !d.shown[size_t(place.window)]) continue;
    const double scale = d.scales[size_t(place.window)];
    PictureVersion& shown = d.versions[id];
    try {
      if (d.gauge_layers[id] == nullptr) {
        const PlacedScale placed = placed_scale(placements_[id], d.renderer.background_size(*gauge));
        const Geometry at = geometry(placements_[id], d.renderer.drawn_size(*gauge), placed, scale);
        d.gauge_layers[id] = std::make_unique<GaugeLayer>(d.renderer, *gauge, at.width, at.height, at.x, at.y,
                                                          placed.x * scale, placed.y * scale);
        shown.scale = scale;
        shown.left = at.left;
        shown.top = at.top;
      }
      const std::vector<PixelBox>& drawn = d.gauge_layers[id]->update();
      ++work_.layer_updates;
      if (drawn.empty()) continue;
      cairo_surface_t* surface = d.gauge_layers[id]->image();
      unsigned char* pixels = cairo_image_surface_get_data(surface);
      const int width = cairo_image_surface_get_width(surface),
                height = cairo_image_surface_get_height(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const GaugePicture* before = shown.picture.get();
      if (before == nullptr) {
        ++shown.version;
        shown.picture = std::make_shared<const GaugePicture>(pixels, width, height, stride);
        shown.patch = nullptr;
        ++work_.pictures;
        continue;
      }
      auto patch = patch_between(*before, pixels, stride, drawn, &d.packed_pixels);
      ++work_.patches;
      if (patch == nullptr) continue;
      int from = height, to = 0;
      for (const PixelBox& box : drawn) from = std::min(from, box.y), to = std::max(to, box.y + box.height);
      shown.patch = std::move(patch);
      shown.picture = std::make_shared<const GaugePicture>(pixels, width, height, stride, before, from, to);
      ++shown.version;
    } catch (const std::exception&) {
      // A gauge that drew at the start does not fail later; should it, its
      // last picture stays.
    }
  }
  next.pictures = d.versions;
}

// Each window drawn at the largest scale its pages ask for; a window whose
// scale changes is drawn anew, and its pages get whole pictures. While no
// page asks for a scale a window stays at its own, so a page that comes back
// finds its layers ready to bring up to date.
void Session::rescale_windows() {
  Drawing& d = *drawing_;
  std::vector<double> wanted(windows_.size(), 0);
  d.shown.assign(windows_.size(), false);
  {
    std::lock_guard lock(views_mutex_);
    for (const auto& [id, view] : views_) {
      wanted[size_t(view.window)] = std::max(wanted[size_t(view.window)], view.scale);
      d.shown[size_t(view.window)] = true;
    }
    d.views = last_view_;
  }
  for (size_t w = 0; w < windows_.size(); ++w) {
    if (wanted[w] == 0) continue;
    const double most = windows_[w].gauge >= 0 ? kMaxGaugeScale : kMaxDrawnScale;
    const double scale = drawn_scale(windows_[w].pixels, wanted[w], most);
    if (scale == d.scales[w]) continue;
    d.scales[w] = scale;
    for (const int id : windows_[w].places) forget_picture(size_t(id));
  }
}

// The placed gauge is drawn anew at the next update, and its pages get the whole picture.
void Session::forget_picture(size_t id) {
  drawing_->gauge_layers[id].reset();
  drawing_->versions[id].picture.reset();
  drawing_->versions[id].patch.reset();
}

uint64_t Session::watch(int window, double scale) {
  if (window < 0 || size_t(window) >= windows_.size() || !(scale >= 0) || !std::isfinite(scale)) return 0;
  std::lock_guard lock(views_mutex_);
  views_[++last_view_] = {window, scale};
  return last_view_;
}

void Session::forget(uint64_t view) {
  std::lock_guard lock(views_mutex_);
  views_.erase(view);
}

}  // namespace host::live
