#include "host/live/pictures.h"

#include <algorithm>
#include <cmath>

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

Pictures::Pictures(Renderer& renderer, size_t windows, size_t places)
    : renderer_(renderer),
      gauge_layers_(places),
      versions_(places),
      scales_(windows, 1),
      shown_(windows, false),
      window_count_(windows) {}

// Each shown window's gauges' pictures are brought up to date (only where
// something in them changed); a picture that came out the same as the last
// one is not sent again, and one that changed in part goes out as a patch of
// the pieces that changed (a page that has the picture before draws them in
// place), the whole picture being encoded only for a page that needs it. A
// window no page shows costs nothing: its layers keep what they last drew,
// and the first update a page shows it again draws what changed since.
void Pictures::draw(const PlacedPanel& panel) {
  rescale_windows(panel.windows());
  for (const PlacedGauge& place : panel.places()) {
    const size_t id = size_t(place.id);
    Gauge* gauge = panel.gauge(id);
    if (gauge == nullptr || !shown_[size_t(place.window)]) continue;
    const double scale = scales_[size_t(place.window)];
    PictureVersion& shown = versions_[id];
    try {
      if (gauge_layers_[id] == nullptr) {
        const Placement& p = panel.placement(id);
        const PlacedScale placed = placed_scale(p, renderer_.background_size(*gauge));
        const Geometry at = geometry(p, renderer_.drawn_size(*gauge), placed, scale);
        gauge_layers_[id] = std::make_unique<GaugeLayer>(renderer_, *gauge, at.width, at.height, at.x, at.y,
                                                         placed.x * scale, placed.y * scale);
        shown.scale = scale;
        shown.left = at.left;
        shown.top = at.top;
      }
      const std::vector<PixelBox>& drawn = gauge_layers_[id]->update();
      ++work_.layer_updates;
      if (drawn.empty()) continue;
      cairo_surface_t* surface = gauge_layers_[id]->image();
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
      auto patch = patch_between(*before, pixels, stride, drawn, &packed_pixels_);
      ++work_.patches;
      if (patch == nullptr) continue;
      shown.picture =
          std::make_shared<const GaugePicture>(pixels, width, height, stride, before, patch.get());
      shown.patch = std::move(patch);
      ++shown.version;
    } catch (const std::exception&) {
      // A gauge that drew at the start does not fail later; should it, its
      // last picture stays.
    }
  }
  if (overlays_wanted_) draw_overlays(panel);
}

// Each window drawn at the largest scale its pages ask for; a window whose
// scale changes is drawn anew, and its pages get whole pictures. While no
// page asks for a scale a window stays at its own, so a page that comes back
// finds its layers ready to bring up to date.
void Pictures::rescale_windows(const std::vector<WindowInfo>& windows) {
  std::vector<double> wanted(windows.size(), 0);
  shown_.assign(windows.size(), false);
  {
    std::lock_guard lock(views_mutex_);
    for (const auto& [id, view] : views_) {
      wanted[size_t(view.window)] = std::max(wanted[size_t(view.window)], view.scale);
      shown_[size_t(view.window)] = true;
    }
    views_known_ = last_view_;
  }
  for (size_t w = 0; w < windows.size(); ++w) {
    if (wanted[w] == 0) continue;
    const double most = windows[w].gauge >= 0 ? kMaxGaugeScale : kMaxDrawnScale;
    const double scale = drawn_scale(windows[w].pixels, wanted[w], most);
    if (scale == scales_[w]) continue;
    scales_[w] = scale;
    for (const int id : windows[w].places) forget_picture(size_t(id));
  }
}

// The overlays of the gauges of each window a page shows, as their
// pictures: each drawn again only where its gauge or scale changed, and
// kept as it was while no page shows its window.
void Pictures::draw_overlays(const PlacedPanel& panel) {
  for (const PlacedGauge& place : panel.places()) {
    const size_t id = size_t(place.id);
    const WindowInfo& window = panel.windows()[size_t(place.window)];
    if (!shown_[size_t(place.window)]) continue;
    overlays_.update(id, renderer_, panel.gauge(id), panel.placement(id), {window.width, window.height},
                     scales_[size_t(place.window)]);
  }
}

void Pictures::forget_picture(size_t id) {
  gauge_layers_[id].reset();
  versions_[id].picture.reset();
  versions_[id].patch.reset();
}

uint64_t Pictures::watch(int window, double scale) {
  if (window < 0 || size_t(window) >= window_count_ || !(scale >= 0) || !std::isfinite(scale)) return 0;
  std::lock_guard lock(views_mutex_);
  views_[++last_view_] = {window, scale};
  return last_view_;
}

void Pictures::forget(uint64_t view) {
  std::lock_guard lock(views_mutex_);
  views_.erase(view);
}

}  // namespace host::live
