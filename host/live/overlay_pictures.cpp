#include "host/live/overlay_pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/drawing/overlay.h"
#include "host/drawing/png_writer.h"

namespace host::live {

namespace {

bool same_gauge(const std::weak_ptr<const char>& kept, const Gauge& gauge) {
  const std::shared_ptr<const char>& now = gauge.identity.token();
  return !kept.expired() && !kept.owner_before(now) && !now.owner_before(kept);
}

// The overlay of `gauge` placed by `p`, on a picture round its marks and
// labels, cut to the window drawn at `scale`; null when nothing of it lies
// in the window.
std::shared_ptr<OverlayPicture> draw(Renderer& renderer, Gauge& gauge, const Placement& p, Size window,
                                     double scale) {
  const OverlayArea area = overlay_area(renderer, gauge);
  const PlacedScale placed = placed_scale(p, renderer.background_size(gauge));
  const double reach = kOverlayLabelReach;
  // Cut to the window, whatever the definition's boxes hold.
  const double window_width = std::ceil(window.width * scale),
               window_height = std::ceil(window.height * scale);
  auto within = [](double value, double most) { return int(std::clamp(value, 0.0, most)); };
  const int left = within(std::floor((p.x + area.left * placed.x) * scale) - reach, window_width);
  const int top = within(std::floor((p.y + area.top * placed.y) * scale) - reach, window_height);
  const int right = within(std::ceil((p.x + area.right * placed.x) * scale) + reach, window_width);
  const int bottom = within(std::ceil((p.y + area.bottom * placed.y) * scale) + reach, window_height);
  if (right <= left || bottom <= top) return nullptr;
  auto overlay = std::make_shared<OverlayPicture>();
  overlay->scale = scale;
  overlay->left = left, overlay->top = top, overlay->width = right - left, overlay->height = bottom - top;
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, overlay->width, overlay->height),
      cairo_surface_destroy);
  {
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    cairo_translate(cr.get(), p.x * scale - left, p.y * scale - top);
    cairo_scale(cr.get(), placed.x * scale, placed.y * scale);
    draw_overlay(cr.get(), renderer, gauge);
  }
  cairo_surface_flush(surface.get());
  overlay->png = encode_png(surface.get());
  return overlay;
}

}  // namespace

void OverlayPictures::update(size_t id, Renderer& renderer, Gauge* gauge, const Placement& p, Size window,
                             double scale) {
  if (id >= drawn_.size()) drawn_.resize(id + 1), pictures_.resize(id + 1);
  Drawn& drawn = drawn_[id];
  if (gauge == nullptr) {
    drawn = {};
    pictures_[id] = nullptr;
    return;
  }
  if (drawn.scale == scale && same_gauge(drawn.gauge, *gauge)) return;
  drawn = {gauge->identity.token(), scale};
  std::shared_ptr<OverlayPicture> overlay;
  try {
    overlay = draw(renderer, *gauge, p, window, scale);
  } catch (const std::exception&) {
    // A gauge that cannot be drawn is left out of the panel; so is its overlay.
  }
  if (overlay) overlay->version = ++version_;
  pictures_[id] = std::move(overlay);
}

}  // namespace host::live
